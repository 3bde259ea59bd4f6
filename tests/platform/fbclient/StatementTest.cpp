// Statements on a real embedded database: metadata before execution, values of
// every type through named parameters, typed columns, fetching on demand, errors
// with the server's text and SQL code, and transactions side by side.

#include "platform/fbclient/Statement.h"

#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Transaction.h"
#include "tests/dbsupport/TestDatabase.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <string>

#include <cmath>

namespace {

// Each test takes a prepared database and two running transactions, write_ and read_, and drives
// statements through the same path: SetSQL, named parameters, Prepare or ExecQuery, then Next
// before a value is read. The database belongs to the whole suite, so rows one test commits are
// there for the next one. Tests that change rows therefore roll back or put the old value back. A
// failed step is expected as an EDatabaseError, and the transaction stays usable after it.
const QStringList ReadCommitted{"read_committed", "rec_version", "nowait"};
// The extra "write" decides whether a transaction may change rows:
// TransactionsRunSideBySideWithTheirParameters expects an update through the list without it to be
// refused.
const QStringList ReadCommittedWrite{"read_committed", "rec_version", "nowait", "write"};

// A table with a column of every type the library reads and writes.
const char* TypesScript = R"(
create table TYPEN (
  NR  integer not null primary key,
  I   integer,
  S   smallint,
  F   double precision,
  N   numeric(9,2),
  T   varchar(40),
  C   char(10),
  D   date,
  M   blob sub_type text,
  B   blob sub_type 0
);
)";

// Fixture for all statement tests. The transactions are members, so each test gets fresh ones,
// while the database behind them is static and lives from the first test to the last.
class StatementTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists. The script adds the TYPEN table, which
    // the round trip test fills and empties again.
    static void SetUpTestSuite() { database_ = new TestDatabase(QString::fromUtf8(TypesScript)); }
    static void TearDownTestSuite()
    {
        // By now the fixture objects of all tests are gone, and with them the transactions that
        // point into this database.
        delete database_;
        database_ = nullptr;
    }

    // Both transactions are already active when a test body starts. A test that ends one of them
    // must start it again before it runs another statement there.
    void SetUp() override
    {
        write_.StartTransaction();
        read_.StartTransaction();
    }

    fb::Database& Db() { return database_->Db(); }
    // The initializer dereferences database_ while the fixture is being constructed. That works
    // because SetUpTestSuite has run before; starting the transaction is left to SetUp.
    fb::Transaction write_{&database_->Db(), ReadCommittedWrite};
    fb::Transaction read_{&database_->Db(), ReadCommitted};

    static TestDatabase* database_;
};

TestDatabase* StatementTest::database_ = nullptr;

// Expected description of one result column. subType is compared for blobs only, so the value in
// the other rows of the table has no effect.
struct ColumnCase {
    const char* alias;
    const char* name;
    const char* relation;
    fb::ColumnType type;
    int scale;
    int length;
    int subType;
};

// Kind and columns must be known after Prepare alone, with no cursor opened.
TEST_F(StatementTest, PrepareDescribesTheResultWithoutExecuting)
{
    fb::Statement st(&Db(), &read_);
    st.SetSQL(QStringLiteral("select KDNR, NAME, PLZ, UMSATZ, RABATT, BONITAET, KUNDESEIT, BEMERKUNG, "
                             "NAME as KURZ, count(*) over () as ANZAHL, RDB$DB_KEY as DB_KEY from KUNDEN"));
    st.Prepare();
    EXPECT_FALSE(st.Open());
    EXPECT_EQ(st.Kind(), fb::StatementKind::Select);
    // A scale of -2 means the stored integer counts hundredths: 1250 stands for 12.50. KURZ keeps
    // NAME as its column name beside the alias, and a computed column such as ANZAHL has an empty
    // relation.
    const ColumnCase expected[] = {
        {"KDNR", "KDNR", "KUNDEN", fb::ColumnType::Integer, 0, 4, 0},
        {"NAME", "NAME", "KUNDEN", fb::ColumnType::VarChar, 0, 40, 0},
        {"PLZ", "PLZ", "KUNDEN", fb::ColumnType::Char, 0, 5, 0},
        {"UMSATZ", "UMSATZ", "KUNDEN", fb::ColumnType::Double, 0, 8, 0},
        {"RABATT", "RABATT", "KUNDEN", fb::ColumnType::SmallInt, -2, 2, 1},
        {"BONITAET", "BONITAET", "KUNDEN", fb::ColumnType::SmallInt, 0, 2, 0},
        {"KUNDESEIT", "KUNDESEIT", "KUNDEN", fb::ColumnType::Timestamp, 0, 8, 0},
        {"BEMERKUNG", "BEMERKUNG", "KUNDEN", fb::ColumnType::Blob, 0, 8, 1},
        {"KURZ", "NAME", "KUNDEN", fb::ColumnType::VarChar, 0, 40, 0},
        {"ANZAHL", "COUNT", "", fb::ColumnType::Integer, 0, 4, 0},
        {"DB_KEY", "DB_KEY", "", fb::ColumnType::Char, 0, 8, 0},
    };
    // Must be an ASSERT: the loop below runs to ColumnCount() and would read past the end of
    // expected if the statement had more columns.
    ASSERT_EQ(st.ColumnCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < st.ColumnCount(); ++i) {
        const fb::ColumnInfo& c = st.Column(i);
        const ColumnCase& e = expected[i];
        EXPECT_EQ(c.alias, QString::fromUtf8(e.alias)) << i;
        EXPECT_EQ(c.name, QString::fromUtf8(e.name)) << i;
        EXPECT_EQ(c.relation, QString::fromUtf8(e.relation)) << e.alias;
        EXPECT_EQ(c.type, e.type) << e.alias;
        EXPECT_EQ(c.scale, e.scale) << e.alias;
        EXPECT_EQ(c.length, e.length) << e.alias;
        if (e.type == fb::ColumnType::Blob) {
            EXPECT_EQ(c.subType, e.subType) << e.alias;
        }
    }
    // The lookup ignores case and counts from zero, so "kurz" finds the ninth column.
    EXPECT_EQ(st.ColumnIndex(QStringLiteral("kurz")), 8);
    EXPECT_EQ(st.ColumnIndex(QStringLiteral("COUNT")), 9); // by column name when no alias matches
    // An unknown name gives -1 here, whereas reading a value by an unknown name throws.
    EXPECT_EQ(st.ColumnIndex(QStringLiteral("FEHLT")), -1);

    // Preparing a write changes nothing.
    fb::Statement del(&Db(), &write_);
    del.SetSQL(QStringLiteral("delete from KUNDEN"));
    del.Prepare();
    EXPECT_EQ(del.Kind(), fb::StatementKind::Delete);
    EXPECT_EQ(del.ColumnCount(), 0);
    fb::Statement count(&Db(), &read_);
    count.SetSQL(QStringLiteral("select count(*) from KUNDEN"));
    count.ExecQuery();
    ASSERT_TRUE(count.Next());
    EXPECT_EQ(count.AsInteger(0), 3000);
}

// One row per case: values go in through parameters and come back typed.
struct RoundTrip {
    // Shown by SCOPED_TRACE, so a failure inside one of the lambdas can be told apart.
    const char* what;
    // Gets the insert statement with all parameters cleared except NR.
    std::function<void(fb::Statement&)> bind;
    // Gets the select statement standing on the row that bind has just filled.
    std::function<void(const fb::Statement&)> check;
};

// One insert and one select serve all cases and are executed again with new values, so this also
// covers the reuse of a prepared statement.
TEST_F(StatementTest, ValuesOfEveryTypeTravelAsParameters)
{
    const QString umlauts = QStringLiteral("Grüße aus Köln \"Dom\" l'été ½");
    // A leap day with half a second: the value must keep the 500 ms, while its text form below
    // ends at the whole second.
    const TDateTime stamp = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 500);
    // Before day zero the time counts away from it: 01.01.1800 12:00.
    const TDateTime old = EncodeDate(1800, 1, 1) - EncodeTime(12, 0, 0);
    // 7 and 256 have no common factor, so the bytes run through all 256 values, zero included,
    // before they repeat. A value cut at a zero byte or converted as text would not compare equal.
    const QByteArray binary = [] {
        QByteArray b;
        for (int i = 0; i < 100000; ++i) // more than one blob segment
            b.append(static_cast<char>(i * 7 % 256));
        return b;
    }();
    // 70004 characters, more than the 65535 bytes one blob segment can hold. The different ending
    // shows that the last piece arrived too.
    const QString longText = QString(70000, QLatin1Char('x')) + QStringLiteral("ende");

    const RoundTrip cases[] = {
        {"typed setters",
         [&](fb::Statement& s) {
             s.SetParamInteger("I", -123456);
             s.SetParamInteger("S", 32000);
             s.SetParamFloat("F", 1234.5678);
             // numeric(9,2) keeps 99.99 as the integer 9999 with scale -2. Reading has to apply
             // the scale, and the text form uses a decimal comma: "99,99".
             s.SetParamFloat("N", 99.99);
             s.SetParamString("T", umlauts.left(40));
             // The column is char(10), so the server pads "ab" with eight blanks; the check below
             // expects them to be trimmed.
             s.SetParamString("C", "ab");
             s.SetParamDateTime("D", stamp);
             s.SetParamString("M", longText);
             s.SetParamBlob("B", binary);
         },
         [&](const fb::Statement& s) {
             EXPECT_EQ(s.Value("I"), QVariant(-123456));
             EXPECT_EQ(s.Value("S"), QVariant(32000));
             EXPECT_DOUBLE_EQ(s.AsFloat("F"), 1234.5678);
             EXPECT_DOUBLE_EQ(s.Value("N").toDouble(), 99.99);
             EXPECT_EQ(s.AsString("N"), QStringLiteral("99,99"));
             EXPECT_EQ(s.AsString("T"), umlauts.left(40));
             EXPECT_EQ(s.AsString("C"), QStringLiteral("ab"));
             // The values are days: 1e-9 is about 0.09 ms, just below the tenth of a millisecond
             // in which Firebird counts time.
             EXPECT_NEAR(s.AsDateTime("D"), stamp, 1e-9);
             EXPECT_EQ(s.AsString("D"), QStringLiteral("29.02.2024 13:45:10"));
             EXPECT_EQ(s.Value("D").metaType().id(), QMetaType::Double); // a TDateTime, as data sets keep it
             EXPECT_EQ(s.AsString("M"), longText);
             EXPECT_EQ(s.AsBlob("B"), binary);
         }},
        {"variants",
         [&](fb::Statement& s) {
             s.SetParam("I", QVariant(qlonglong(7)));
             // There is no boolean column here: true is stored in the smallint as 1.
             s.SetParam("S", QVariant(true));
             s.SetParam("F", QVariant(0.1));
             s.SetParam("N", QVariant(QStringLiteral("12.5"))); // text into a number: the server converts
             s.SetParam("T", QVariant(42));                     // a number into a text
             s.SetParam("C", QVariant(QString()));              // an empty text is not NULL
             s.SetParam("D", QVariant(QDate(1999, 12, 31)));
             s.SetParam("M", QVariant(QStringLiteral("Memo mit Zeilen\r\nzwei")));
             // The length is given because the first byte is zero; without it the array would end
             // before its first byte.
             s.SetParam("B", QVariant(QByteArray("\0\1\2", 3)));
         },
         [&](const fb::Statement& s) {
             EXPECT_EQ(s.AsInteger("I"), 7);
             EXPECT_EQ(s.AsInteger("S"), 1);
             EXPECT_DOUBLE_EQ(s.AsFloat("F"), 0.1);
             EXPECT_DOUBLE_EQ(s.AsFloat("N"), 12.5);
             EXPECT_EQ(s.AsString("T"), QStringLiteral("42"));
             EXPECT_FALSE(s.IsNull("C"));
             EXPECT_EQ(s.AsString("C"), QString());
             EXPECT_EQ(s.AsString("D"), QStringLiteral("31.12.1999"));
             EXPECT_EQ(s.AsString("M"), QStringLiteral("Memo mit Zeilen\r\nzwei"));
             EXPECT_EQ(s.AsBlob("B"), QByteArray("\0\1\2", 3));
         }},
        {"nulls and unset parameters",
         [&](fb::Statement& s) {
             // NULL is reached in three ways: SetParamNull, an invalid QVariant, and a parameter
             // never set, as for S, N, T, C, M and B.
             s.SetParamNull("I");
             s.SetParam("F", QVariant());
             s.SetParamDateTime("D", old); // a date before day zero keeps its time
         },
         [&](const fb::Statement& s) {
             // D is left out because this case sets it.
             for (const char* column : {"I", "S", "F", "N", "T", "C", "M", "B"}) {
                 EXPECT_TRUE(s.IsNull(column)) << column;
                 EXPECT_FALSE(s.Value(column).isValid()) << column;
             }
             // The typed getters turn NULL into zero or an empty text, so only IsNull or an
             // invalid Value tells NULL from a real 0.
             EXPECT_EQ(s.AsInteger("I"), 0);
             EXPECT_EQ(s.AsString("T"), QString());
             EXPECT_NEAR(s.AsDateTime("D"), old, 1e-9);
             EXPECT_EQ(s.AsString("D"), QStringLiteral("01.01.1800 12:00:00"));
         }},
    };

    fb::Statement insert(&Db(), &write_);
    insert.SetSQL(QStringLiteral("insert into TYPEN (NR, I, S, F, N, T, C, D, M, B) "
                                 "values (:NR, :I, :S, :F, :N, :T, :C, :D, :M, :B)"));
    // Uses the transaction of the insert: the rows are never committed, and read_ would not see
    // them.
    fb::Statement select(&Db(), &write_);
    select.SetSQL(QStringLiteral("select * from TYPEN where NR = :nr"));
    int nr = 0;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        // Values stay with a statement after it ran. Without this the third case would send the
        // texts and blobs of the second instead of NULL.
        insert.ClearParams();
        // Parameter names ignore case: "nr" sets :NR here, and "NR" sets :nr of the select below.
        insert.SetParamInteger("nr", ++nr);
        c.bind(insert);
        insert.ExecQuery();
        EXPECT_EQ(insert.RowsAffected(), 1);
        select.SetParamInteger("NR", nr);
        select.ExecQuery();
        ASSERT_TRUE(select.Next());
        c.check(select);
        // The key is unique, so a second row would mean the new NR did not reach the select.
        EXPECT_FALSE(select.Next());
    }
    // Leaves TYPEN empty for the other tests of the suite.
    write_.Rollback();
}

TEST_F(StatementTest, CharValuesLoseTrailingBlanksUnlessAsked)
{
    fb::Statement st(&Db(), &read_);
    st.SetSQL(QStringLiteral("select PLZ, LAND, ORT from KUNDEN where ORT = :ORT"));
    st.SetParamString("ORT", QStringLiteral("Zürich"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.Value(0), QVariant(QStringLiteral("8001")));
    EXPECT_EQ(st.AsString("LAND"), QStringLiteral("CH"));
    EXPECT_EQ(st.AsString("ORT"), QStringLiteral("Zürich"));
    // Takes effect on the row already fetched: blanks are cut when a value is read, not when the
    // row arrives. PLZ then shows its full five characters.
    st.SetTrimChars(false);
    EXPECT_EQ(st.AsString(0), QStringLiteral("8001 "));
    EXPECT_EQ(st.AsString("LAND"), QStringLiteral("CH "));
}

TEST_F(StatementTest, RowsAreFetchedOnDemand)
{
    fb::Statement st(&Db(), &read_);
    st.SetSQL(QStringLiteral("select KDNR from KUNDEN where KDNR between :VON and :BIS order by KDNR"));
    st.SetParamInteger("VON", 10);
    st.SetParamInteger("BIS", 12);
    st.ExecQuery();
    EXPECT_TRUE(st.Open());
    // ExecQuery only opens the cursor. The first Next makes a row current, even for a query that
    // yields a single row.
    EXPECT_THROW(st.Value(0), EDatabaseError); // executed, nothing fetched yet
    QList<qint64> got;
    while (st.Next())
        got << st.AsInteger(0);
    EXPECT_EQ(got, (QList<qint64>{10, 11, 12}));
    EXPECT_TRUE(st.Eof());
    // Asking again at the end is allowed and stays false. After Close the same call throws.
    EXPECT_FALSE(st.Next());

    // New values, the same prepared statement.
    EXPECT_TRUE(st.Prepared());
    // Both values are replaced and ExecQuery runs again without Close or Prepare; the cursor that
    // reached its end does not stand in the way.
    st.SetParamInteger("VON", 2999);
    st.SetParamInteger("BIS", 5000);
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsInteger(0), 2999);
    st.Close();
    EXPECT_FALSE(st.Open());
    // A closed statement is an error, not an empty result, so a loop over Next cannot mistake one
    // for the other.
    EXPECT_THROW(st.Next(), EDatabaseError);

    // The same text keeps the statement and its values; a new text forgets both.
    st.SetSQL(st.SQL());
    EXPECT_TRUE(st.Prepared());
    EXPECT_TRUE(st.ParamIsSet("VON"));
    // :VON occurs in both texts, yet its value is gone: after a new text each parameter has to be
    // set again.
    st.SetSQL(QStringLiteral("select KDNR from KUNDEN where KDNR = :VON"));
    EXPECT_FALSE(st.Prepared());
    EXPECT_FALSE(st.ParamIsSet("VON"));
}

struct ErrorCase {
    const char* sql;
    int sqlCode;
    const char* inMessage; // in the server's message
    const char* id;        // of our text: the step that failed
};

TEST_F(StatementTest, DatabaseErrorsCarryTheServersTextAndSqlCode)
{
    // A wrong word or an unknown name is found while preparing, fbclient_22. A duplicate key or a
    // missing value shows only when the row is written, fbclient_23.
    const ErrorCase cases[] = {
        {"insert into KUNDEN (KDNR, NAME) values (1, 'Doppelt')", -803, "PK_KUNDEN", "fbclient_23"},
        {"selct * from KUNDEN", -104, "selct", "fbclient_22"},
        {"select * from GIBTSNICHT", -204, "GIBTSNICHT", "fbclient_22"},
        {"select FEHLT from KUNDEN", -206, "FEHLT", "fbclient_22"},
        {"insert into KUNDEN (KDNR) values (9999)", -625, "NAME", "fbclient_23"}, // NOT NULL
    };
    for (const ErrorCase& c : cases) {
        fb::Statement st(&Db(), &write_);
        st.SetSQL(QString::fromUtf8(c.sql));
        try {
            // ExecQuery prepares the statement itself when that has not been done, so this one
            // call can fail in either step.
            st.ExecQuery();
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << c.sql << " succeeded";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlCode(), c.sqlCode) << c.sql << ": " << e.what();
            EXPECT_TRUE(e.serverMessage().contains(QString::fromUtf8(c.inMessage), Qt::CaseInsensitive))
                << c.sql << ": " << e.what();
            // Our own text says which step failed; the server's text stays apart.
            EXPECT_EQ(e.id(), QString::fromUtf8(c.id)) << c.sql;
            // The std::string makes this a comparison of text; two char pointers would be compared
            // by address.
            EXPECT_EQ(e.message(), c.id == std::string("fbclient_22")
                                       ? QStringLiteral("Die SQL-Anweisung kann nicht vorbereitet werden")
                                       : QStringLiteral("Die SQL-Anweisung kann nicht ausgeführt werden"));
            EXPECT_EQ(e.detail(), e.serverMessage());
        }
    }
    // The transaction survives a failed statement.
    EXPECT_TRUE(write_.Active());

    fb::Statement st(&Db(), &read_);
    st.SetSQL(QStringLiteral("select NAME from KUNDEN where KDNR = :KDNR"));
    // A name the statement does not have is refused when it is set, before anything runs.
    EXPECT_THROW(st.SetParamInteger("NR", 1), EDatabaseError);
    st.SetParamInteger("KDNR", 1);
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_THROW(st.Value("VORNAME"), EDatabaseError);
    // The statement has one column, so index 5 is out of range and must throw as an unknown name
    // does.
    EXPECT_THROW(st.Value(5), EDatabaseError);

    fb::Statement idle(&Db(), &read_);
    idle.SetSQL(QStringLiteral("select 1 from RDB$DATABASE"));
    read_.Commit();
    EXPECT_THROW(idle.ExecQuery(), EDatabaseError); // transaction not active
    fb::Statement empty(&Db(), &write_);
    // No text was ever set, which must end in the same exception type as a failure on the server.
    EXPECT_THROW(empty.ExecQuery(), EDatabaseError);
}

TEST_F(StatementTest, CommitClosesCursorsAndCommitRetainingKeepsThem)
{
    fb::Statement st(&Db(), &read_);
    st.SetSQL(QStringLiteral("select KDNR from KUNDEN order by KDNR"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    // The cursor stands on customer 1. That the next row is 2 shows that it kept its place and was
    // not opened again.
    read_.CommitRetaining();
    EXPECT_TRUE(read_.Active());
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsInteger(0), 2);
    read_.Commit();
    EXPECT_FALSE(read_.Active());
    EXPECT_FALSE(st.Open());
    EXPECT_TRUE(st.Prepared()); // a prepared statement outlives its transaction
    read_.StartTransaction();
    // The commit closed the cursor, so the result starts again at customer 1.
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsInteger(0), 1);
    EXPECT_THROW(read_.StartTransaction(), EDatabaseError); // already active
}

TEST_F(StatementTest, TransactionsRunSideBySideWithTheirParameters)
{
    // A read committed reader sees a write only once it is committed.
    fb::Statement update(&Db(), &write_);
    update.SetSQL(QStringLiteral("update KUNDEN set ORT = :ORT where KDNR = 5"));
    update.SetParamString("ORT", QStringLiteral("Neustadt"));
    update.ExecQuery();
    fb::Statement reader(&Db(), &read_);
    reader.SetSQL(QStringLiteral("select ORT from KUNDEN where KDNR = 5"));
    reader.ExecQuery();
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.AsString(0), QStringLiteral("Leipzig"));
    // Publishes the row but keeps write_ active, since the same update runs through it again
    // below.
    write_.CommitRetaining();
    // The reader has to run its query again: the cursor above delivered the old value. No new
    // transaction is needed, as read committed looks at what is committed now.
    reader.ExecQuery();
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.AsString(0), QStringLiteral("Neustadt"));

    // "nowait": a second writer of the same row fails at once.
    auto other = database_->NewConnection();
    // Declared after the connection and before the statement that uses it, so the three are
    // destroyed in reverse order.
    fb::Transaction otherWrite(other.get(), ReadCommittedWrite);
    otherWrite.StartTransaction();
    fb::Statement otherUpdate(other.get(), &otherWrite);
    otherUpdate.SetSQL(QStringLiteral("update KUNDEN set ORT = 'Woanders' where KDNR = 5"));
    update.SetParamString("ORT", QStringLiteral("Leipzig"));
    // Left uncommitted on purpose: the open change is what the second writer runs into. It also
    // puts back "Leipzig", which the commit below keeps for later tests.
    update.ExecQuery();
    try {
        otherUpdate.ExecQuery();
        ADD_FAILURE() << "a conflicting update did not fail";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlCode(), -913) << e.what(); // update conflict
    }
    write_.Commit();
    otherWrite.Rollback();

    // Without "write" the transaction only reads.
    fb::Statement refused(&Db(), &read_);
    // Sets the column to its own value. No data would change, and still it counts as a write.
    refused.SetSQL(QStringLiteral("update KUNDEN set ORT = ORT where KDNR = 5"));
    EXPECT_THROW(refused.ExecQuery(), EDatabaseError);

    // The constructor takes an unknown word without complaint; it is refused when the transaction
    // starts.
    fb::Transaction bad(&Db(), {QStringLiteral("schnell")});
    EXPECT_THROW(bad.StartTransaction(), EDatabaseError);
}

TEST_F(StatementTest, TheRowKeyFindsTheRowAgain)
{
    fb::Statement read(&Db(), &write_);
    read.SetSQL(QStringLiteral("select RDB$DB_KEY as DB_KEY, NAME from KUNDEN where KDNR = 77"));
    read.ExecQuery();
    ASSERT_TRUE(read.Next());
    const QString key = read.AsString(QStringLiteral("DB_KEY"));
    // The key is eight raw bytes carried as one character each. A shorter text would mean that
    // trimming or conversion lost one, and the update below would find no row.
    EXPECT_EQ(key.size(), 8);
    fb::Statement update(&Db(), &write_);
    update.SetSQL(QStringLiteral("update KUNDEN set VORNAME = :V where RDB$DB_KEY = :DB_KEY"));
    update.SetParamString("V", QStringLiteral("Über"));
    update.SetParamString("DB_KEY", key);
    update.ExecQuery();
    EXPECT_EQ(update.RowsAffected(), 1);
    // The same key as bytes instead of text must find the row too. V keeps its value from the
    // first run.
    update.SetParam("DB_KEY", read.AsBlob(QStringLiteral("DB_KEY")));
    update.ExecQuery();
    EXPECT_EQ(update.RowsAffected(), 1);
    write_.Rollback();
}

TEST_F(StatementTest, ConditionsAndClausesChangeTheStatementText)
{
    fb::Statement st(&Db(), &read_);
    const QString base = QStringLiteral("select KDNR, NAME from KUNDEN where ORT = :ORT order by KDNR");
    st.SetSQL(base);
    st.Conditions().Add(QStringLiteral("NEXTRECORD"), QStringLiteral("KDNR >  :P$O$KDNR"));
    // The last argument leaves FILTER switched off: it is in the list but does not appear in the
    // text below.
    st.Conditions().Add(QStringLiteral("FILTER"), QStringLiteral("NAME starting with 'M'"), false);
    // Adding a condition does not change the text; this call does. The old condition gets its own
    // brackets, so an "or" inside it could not reach over to the added one.
    st.ApplyConditions();
    EXPECT_TRUE(st.ConditionsApplied());
    EXPECT_EQ(st.SQL(), QStringLiteral("select KDNR, NAME from KUNDEN where (ORT = :ORT) and (KDNR >  :P$O$KDNR) "
                                       "order by KDNR"));
    st.SetParamString("ORT", QStringLiteral("Köln"));
    st.SetParamInteger("P$O$KDNR", 2000);
    // Called while the conditions are applied. Cancelling them later must restore the old where
    // clause but keep this new order.
    st.SetOrderClause(QStringLiteral("KDNR desc"));
    EXPECT_TRUE(st.ParamIsSet("ORT")); // the text changed, the values stay
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    const qint64 last = st.AsInteger(0);
    EXPECT_GT(last, 2900);

    st.CancelConditions();
    EXPECT_EQ(st.SQL(), QStringLiteral("select KDNR, NAME from KUNDEN where ORT = :ORT order by KDNR desc"));
    EXPECT_EQ(st.WhereClause(), QStringLiteral("ORT = :ORT"));
    EXPECT_EQ(st.OrderClause(), QStringLiteral("KDNR desc"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    // Sorted downwards, the highest number comes first with or without KDNR > 2000, so both runs
    // give the same row.
    EXPECT_EQ(st.AsInteger(0), last);

    // Written "Select" with a skip clause: the capital letter and the extra words before the
    // column must not disturb the statement. Skipping 1 and 2 leaves 3 first.
    st.SetSQL(QStringLiteral("Select skip 2 KDNR from KUNDEN order by KDNR"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsInteger(0), 3);
}

} // namespace
