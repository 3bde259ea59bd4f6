// The host objects of db/ answer the statements the library sends, exactly as
// written there: the lock procedure's codes, the numbering definitions, the window
// sizes, the index metadata and the text functions of the lookup filter.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/dbsupport/TestDatabase.h"

#include "basis/DateTime.h"

#include <gtest/gtest.h>

namespace {

// Like the parameters for reading, but with write access, which taking locks and updating KVRDEF
// need.
const QStringList WriteParams{"read_committed", "rec_version", "nowait", "write"};

// GoogleTest builds a new fixture object for each test, so no test sees the locks or updates of
// another one through these members. The transaction is already running when a test body starts,
// and the bodies can execute statements at once.
class HostObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { tr_.StartTransaction(); }
    TestDatabase db_;
    // Must stay below db_: members are initialised in the order of their declaration and destroyed
    // in reverse, so the transaction gets an existing database and goes before it does.
    fb::Transaction tr_{&db_.Db(), WriteParams};
};

// One call of the lock procedure with its expected answer. The fields up to flag are what is sent,
// the last three what must come back, and what only labels the step in a failure message.
struct LockStep {
    const char* what;
    const char* datei;
    const char* referenz;
    const char* bediener;
    const char* rechner;
    const char* flag;
    int errCode;
    const char* holder;   // ABediener expected ("" = NULL)
    const char* computer; // ARechner expected
};

TEST_F(HostObjectsTest, LockProcedureGivesTheCodesOfRecordLocking)
{
    // The steps build on each other, so their order matters. ANNA takes record 17 (code 0), BERT
    // is refused with 3 and told the holder, and ANNA's release gives 0 once and then 4 because
    // nothing is left to release. The first step writes the table name in lower case and the
    // second in upper case, and both must mean the same lock. For $BEDIENER$ a login from a second
    // computer answers 1 instead of 3.
    const LockStep steps[] = {
        {"take", "kunden", "17", "ANNA", "PC1", "1", 0, "ANNA", "PC1"},
        {"taken by another operator", "KUNDEN", "17", "BERT", "PC2", "1", 3, "ANNA", "PC1"},
        {"same operator elsewhere", "KUNDEN", "17", "ANNA", "PC9", "1", 3, "ANNA", "PC1"},
        {"again by the holder", "KUNDEN", "17", "ANNA", "PC1", "1", 0, "ANNA", "PC1"},
        {"other record", "KUNDEN", "18", "BERT", "PC2", "1", 0, "BERT", "PC2"},
        {"release of a lock held by another", "KUNDEN", "17", "BERT", "PC2", "0", 4, "", ""},
        {"release", "KUNDEN", "17", "ANNA", "PC1", "0", 0, "", ""},
        {"release twice", "KUNDEN", "17", "ANNA", "PC1", "0", 4, "", ""},
        {"login", "$BEDIENER$", "ANNA", "ANNA", "PC1", "1", 0, "ANNA", "PC1"},
        {"login on another computer", "$BEDIENER$", "ANNA", "ANNA", "PC2", "1", 1, "ANNA", "PC1"},
        {"login again on the same computer", "$BEDIENER$", "ANNA", "ANNA", "PC1", "1", 0, "ANNA", "PC1"},
        {"no operator", "KUNDEN", "19", "", "PC1", "1", 2, "", ""},
        {"unknown flag", "KUNDEN", "19", "ANNA", "PC1", "7", 5, "", ""},
    };
    // A fixed time keeps the test independent of the clock.
    const TDateTime start = EncodeDate(2024, 5, 6) + EncodeTime(8, 0, 0);
    fb::Statement st(&db_.Db(), &tr_);
    for (const LockStep& s : steps) {
        SCOPED_TRACE(s.what);
        // The statement as the table sends it; the literal flag stands in the text.
        st.SetSQL(QStringLiteral("Select * from KVR_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"%1\") ")
                      .arg(QString::fromUtf8(s.flag)));
        // The parameters are set again in each step because the flag is part of the text, which is
        // therefore new each time. The double quotes around the flag make a string only in dialect
        // 1.
        st.SetParamString("Datei", QString::fromUtf8(s.datei));
        st.SetParamString("Referenz", QString::fromUtf8(s.referenz));
        st.SetParamString("Bediener", QString::fromUtf8(s.bediener));
        st.SetParamString("Rechner", QString::fromUtf8(s.rechner));
        st.SetParamDateTime("Datum", start);
        st.ExecQuery();
        // A refusal is an answer row too, not an empty result or an error.
        ASSERT_TRUE(st.Next());
        EXPECT_EQ(st.AsInteger("ErrCode"), s.errCode);
        EXPECT_EQ(st.AsString("ABediener"), QString::fromUtf8(s.holder));
        EXPECT_EQ(st.AsString("ARechner"), QString::fromUtf8(s.computer));
        // ADatum has to be null exactly in the steps where no holder is expected, which an empty
        // holder text marks. ABediener and ARechner read as empty strings in these steps.
        EXPECT_EQ(st.IsNull("ADatum"), *s.holder == '\0');
        EXPECT_FALSE(st.Next());
        // Makes the step's lock permanent but keeps the transaction active, so the next step can
        // execute without another StartTransaction.
        tr_.CommitRetaining();
    }

    // Run as EXECUTE PROCEDURE, the first answer row is there at once.
    st.SetSQL(QStringLiteral("execute procedure KVR_LOCK20 ('KUNDEN', '18', 'BERT', 'PC2', null, '1')"));
    st.ExecQuery();
    // No cursor is open after EXECUTE PROCEDURE, so the values are read without calling Next. BERT
    // on PC2 still holds record 18 from the steps above, which makes this a repeated lock by the
    // holder with code 0. The null date is accepted as well.
    EXPECT_FALSE(st.Open());
    EXPECT_EQ(st.AsInteger("ERRCODE"), 0);
    EXPECT_EQ(st.AsString("ARECHNER"), QStringLiteral("PC2"));

    // Logging out clears every lock of the operator.
    st.SetSQL(QStringLiteral("Delete from Locking where Bediener = :Bediener "));
    st.SetParamString("Bediener", QStringLiteral("BERT"));
    st.ExecQuery();
    // Record 18 is BERT's only remaining lock. ANNA's login row is still in the table and must not
    // be counted.
    EXPECT_EQ(st.RowsAffected(), 1);
}

TEST_F(HostObjectsTest, NumberingDefinitionAndWindowSizesAnswerTheirStatements)
{
    fb::Statement st(&db_.Db(), &tr_);
    st.SetSQL(QStringLiteral("Select f2,w1,w2,w3,w4 from KVRDEF where Satzart = \"TI\" and Ind1 = \"KUNDEN\""));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    QStringList row;
    // The values are compared as text in the order of the select list, so the fourth entry, 3000,
    // is W3, the value the update below replaces.
    for (int i = 0; i < st.ColumnCount(); ++i)
        row << st.AsString(i);
    EXPECT_EQ(row, (QStringList{"KDNR", "1", "999999", "3000", "1"}));

    st.SetSQL(QStringLiteral("Update KVRDEF set W3 = \"3001\" where Satzart = \"TI\" and Ind1 = \"KUNDEN\""));
    st.ExecQuery();
    // Exactly one row may match, otherwise the update would change the number of more than one
    // definition.
    EXPECT_EQ(st.RowsAffected(), 1);

    st.SetSQL(QStringLiteral("Select PROGRAMM,BEDIENERNR,Bildschirm from Usertable "
                             "where Programm=:Prog and Upper(BEDIENERNR)=:Bedname"));
    st.SetParamString("Prog", QStringLiteral("zaDuruvadev"));
    // The statement puts only the column into upper case, so the caller has to pass the name in
    // upper case already.
    st.SetParamString("Bedname", QStringLiteral("DEMO"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsString("Bildschirm"), QStringLiteral("Kunden.GBTN=100,80,640,420"));
}

// The index metadata read for the unique key: the primary key is the one ascending
// unique index, the navigation keys have descending indexes beside it, and the
// lookup columns have expression indexes on their upper case (no segments).
TEST_F(HostObjectsTest, IndexMetadataShowsTheKeyAndTheDescendingIndexes)
{
    fb::Statement st(&db_.Db(), &tr_);
    // The left join keeps indexes that have no segment rows. With an inner join the expression
    // indexes would be missing from the result.
    st.SetSQL(QStringLiteral(
        "select a.RDB$Index_Name Indexname, a.RDB$Unique_Flag Flag,  b.RDB$Field_Name Fieldname, "
        "b.RDB$Field_Position, a.RDB$Index_Type Typ1 from RDB$Indices a  left join RDB$Index_Segments b on "
        "(a.RDB$Index_Name = b.RDB$Index_Name) where RDB$Relation_Name = \"KUNDEN\" "
        " order by a.RDB$Unique_Flag, a.RDB$Index_Name,  b.RDB$Field_Position "));
    st.ExecQuery();
    QStringList rows;
    // There is one row for each index segment, so an index on two columns appears twice. A missing
    // field name becomes an empty text, which leaves the two blanks in "KUNDEN_NAME_UPPER 0  0".
    while (st.Next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(st.AsString("Indexname"), st.AsString("Flag"), st.AsString("Fieldname"),
                         QString::number(st.AsInteger("Typ1")));
    // The last number is the index type, 1 for descending and 0 for ascending. The unique flag is
    // the first sort key, so the primary key comes last in spite of its name.
    EXPECT_EQ(rows, (QStringList{"KUNDEN_KDNR_DESC 0 KDNR 1", "KUNDEN_NAME 0 NAME 0", "KUNDEN_NAME 0 KDNR 0",
                                 "KUNDEN_NAME_DESC 0 NAME 1", "KUNDEN_NAME_DESC 0 KDNR 1", "KUNDEN_NAME_UPPER 0  0",
                                 "KUNDEN_ORT_UPPER 0  0", "KUNDEN_VORNAME_UPPER 0  0", "PK_KUNDEN 1 KDNR 0"}));
}

TEST_F(HostObjectsTest, TextFunctionsOfTheLookupFilter)
{
    fb::Statement st(&db_.Db(), &tr_);
    st.SetSQL(QStringLiteral("select FloatToStr(:F), DateTimeToStr(:D) from RDB$DATABASE"));
    // The expected texts fix the format: a decimal comma, no decimals for whole numbers, and no
    // time part at midnight. Fractions of a second are cut off and not rounded, so 59.9 seconds
    // give 00:00:59. NULL gives an empty text.
    const struct {
        QVariant number;
        QVariant date;
        const char* numberText;
        const char* dateText;
    } cases[] = {
        {1234.5, EncodeDate(2023, 12, 31) + EncodeTime(13, 45, 10), "1234,5", "31.12.2023 13:45:10"},
        {-3.0, EncodeDate(2024, 2, 1), "-3", "01.02.2024"},
        {0.1, EncodeDate(2024, 2, 1) + EncodeTime(0, 0, 59, 900), "0,1", "01.02.2024 00:00:59"},
        {1e20, EncodeDate(1, 1, 1), "1e+20", "01.01.0001"},
        {QVariant(), QVariant(), "", ""},
    };
    for (const auto& c : cases) {
        st.SetParam("F", c.number);
        if (c.date.isValid())
            st.SetParamDateTime("D", c.date.toDouble());
        else
            st.SetParamNull("D");
        // The same statement runs again with new values, although only one row of the previous
        // result was fetched and its end was never reached.
        st.ExecQuery();
        ASSERT_TRUE(st.Next());
        EXPECT_EQ(st.AsString(0), QString::fromUtf8(c.numberText)) << c.numberText;
        EXPECT_EQ(st.AsString(1), QString::fromUtf8(c.dateText)) << c.dateText;
    }

    // The shape of the lookup grid's word filter runs on the demo data.
    st.SetSQL(QStringLiteral("select count(*) from KUNDEN where (upper(NAME) like \"%MEIER%\" or upper(ORT) like "
                             "\"%MEIER%\") and (upper(FloatToStr(UMSATZ)) like \"%,5%\" or "
                             "upper(DateTimeToStr(KUNDESEIT)) like \"%.1995%\")"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    // count(*) returns a row even when nothing matches, so only the value shows that the filter
    // works. The pattern ",5" needs the decimal comma and ".1995" the date format checked above.
    // The exact number is left open because it depends on the demo data.
    EXPECT_GT(st.AsInteger(0), 0);
}

} // namespace
