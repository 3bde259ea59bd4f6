// Lookups and new-record numbering of the SQL table: the next key value, the rules of
// the numbering definitions in KVRDEF, the refusals, and Lookup in its modes.

#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "platform/fbclient/Transaction.h"

#include <gtest/gtest.h>

namespace {

using ds::FieldType;

TEST(NextKeyValue, CountsNumbersByStepAndTextsByTheirLastCharacter)
{
    struct Case {
        const char* value;
        FieldType type;
        int step;
        const char* expected;
    };
    // Text counts up at its last character and carries to the left: in "A9" the 9 becomes 0 and
    // the A becomes B, and "Z" or "zz" grow by one letter of the same case. With a "-" in the text
    // the result grows at its end, "12-" to "13-1" and "-9" to "-01". Text ignores the step, so
    // "Ab7" with step 5 gives "Ab8". Numbers add the step, take a step of 0 as 1 and an empty
    // value as 0, and fractions are read and written with a comma.
    const Case cases[] = {
        {"A9", FieldType::String, 1, "B0"},
        {"Z", FieldType::String, 1, "AA"},
        {"zz", FieldType::String, 1, "aaa"},
        {"99", FieldType::String, 1, "100"},
        {"12-", FieldType::String, 1, "13-1"},
        {"-9", FieldType::String, 1, "-01"},
        {"", FieldType::String, 1, "1"},
        {"Ab7", FieldType::String, 5, "Ab8"},
        {"41", FieldType::Integer, 1, "42"},
        {"41", FieldType::SmallInt, 10, "51"},
        {"41", FieldType::Word, 0, "42"},
        {"", FieldType::Integer, 3, "3"},
        {"1,5", FieldType::Float, 2, "3,5"},
        {"7", FieldType::Currency, 0, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TsCustomTable::NextKeyValue(QString::fromUtf8(c.value), c.type, c.step), QString::fromUtf8(c.expected));
    }
}

// The tests share one database with tables of their own, created on first use. Each test first
// clears what may be left in it, then writes its numbering definition and rows, and only then
// opens the table under test. Results are read back with separate statements, not through the
// table, so they show what was really written.
class TableNumbering : public ::testing::Test {
protected:
    static TestDatabase& NumberDb()
    {
        // The static object is built once, at the first call, and kept for all tests of the
        // fixture, so rows written by one test are still there when the next one starts.
        static TestDatabase db(QStringLiteral(R"(
CREATE TABLE T_NUM (NR INTEGER NOT NULL PRIMARY KEY, ART VARCHAR(4), NAME VARCHAR(20), ANGELEGT DATE);
CREATE TABLE T_TXT (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(20));
CREATE TABLE T_FREI (NR INTEGER);
)"));
        return db;
    }
    fb::Database& Db() { return NumberDb().Db(); }

    void SetUp() override
    {
        // Clearing before a test, not after it, also covers a test that ended early. From KVRDEF
        // only the definitions for the two numbered tables go; any others stay.
        for (const char* sql : {"delete from T_NUM", "delete from T_TXT", "delete from Locking",
                                "delete from KVRDEF where Ind1 in ('T_NUM', 'T_TXT')"})
            RunStatement(Db(), QString::fromUtf8(sql));
    }

    // The range and its state are stored as texts: W1 the lowest value, W2 the highest, W3 the
    // last one given, W4 the step. An empty high stands for no upper limit, an empty kind for a
    // definition that holds for the table without a record kind.
    void Define(const QString& table, const QString& kind, const QString& field, const QString& low,
                const QString& high, const QString& last, const QString& step)
    {
        // The second place has no quotes in the pattern, because it takes either the bare word
        // null or a kind that brings its own quotes. Passing all values to a single arg call
        // replaces the places in one pass, so a percent sign in a value is not taken for a place.
        RunStatement(Db(), QStringLiteral("insert into KVRDEF (Satzart, Ind1, Ind2, F2, W1, W2, W3, W4) values "
                                          "('TI', '%1', %2, '%3', '%4', '%5', '%6', '%7')")
                               .arg(table, kind.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + kind + QLatin1Char('\''),
                                    field, low, high, last, step));
    }
    // Only the key column is filled. The value is quoted for number columns too, and the database
    // converts it.
    void Rows(const QString& table, const QString& column, const QStringList& keys)
    {
        for (const QString& key : keys)
            RunStatement(Db(), QStringLiteral("insert into %1 (%2) values ('%3')").arg(table, column, key));
    }
    QVariant Value(const QString& sql) { return QueryValue(Db(), sql); }
    // The definition is found by its table alone, so this suits tests with a single definition per
    // table. The test with two record kinds asks with Ind2 itself.
    QString LastGiven(const QString& table)
    {
        return Value(QStringLiteral("select W3 from KVRDEF where Ind1 = '%1'").arg(table)).toString();
    }

    std::unique_ptr<TsTable> Table(const QString& name)
    {
        auto table = MakeTable(Db(), name);
        // With messages on, a numbered insert first asks the user. The tests that want the
        // question switch them on again after this.
        table->SetShowMessages(false);
        table->Open();
        return table;
    }
};

TEST_F(TableNumbering, ANewNumberFollowsTheDefinitionAndMovesItsLastValueOn)
{
    struct Case {
        const char* what;
        const char* table;
        const char* field;
        const char* low;
        const char* high;
        const char* last;
        const char* step;
        QStringList taken;
        QStringList expected; // two inserts in a row
    };
    // In the first case 1999 plus 1 passes the end of the range, so counting restarts at 1000 + 1.
    // In the second 6 and 7 are taken, which leaves 8. Without a highest value a number key
    // ignores the last value 50: both inserts start at 10 + 5, and the second finds 15 taken and
    // goes on by 1, not by the step, to 16. The text key without a highest value does continue
    // from its last one: A9 leads to B0, which is taken, then to B1.
    const Case cases[] = {
        {"past the range's end: its start plus the step", "T_NUM", "NR", "1000", "1999", "1999", "1", {}, {"1001", "1002"}},
        {"the last value taken already", "T_NUM", "NR", "1", "999", "5", "1", {"6", "7"}, {"8", "9"}},
        {"a step", "T_NUM", "NR", "1", "999", "5", "10", {}, {"15", "25"}},
        {"no highest value: always from the start, on by the retries", "T_NUM", "NR", "10", "", "50", "5", {},
         {"15", "16"}},
        {"text keys", "T_TXT", "CODE", "A0", "", "A9", "1", {"B0"}, {"B1", "B2"}},
        {"text keys within a numeric range", "T_TXT", "CODE", "100", "199", "199", "1", {}, {"101", "102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once per test, not per case. Without this call the definitions
        // and rows of earlier cases for the same table would still be there.
        SetUp();
        const QString table = QString::fromUtf8(c.table);
        const QString field = QString::fromUtf8(c.field);
        Define(table, {}, field, QString::fromUtf8(c.low), QString::fromUtf8(c.high), QString::fromUtf8(c.last),
               QString::fromUtf8(c.step));
        Rows(table, field, c.taken);
        auto t = Table(table);
        for (const QString& expected : c.expected) {
            QString value;
            // An empty value asks for a number, and the same variable brings back the one given.
            // It is declared inside the loop so that the second insert starts empty again instead
            // of supplying the first number.
            ASSERT_TRUE(t->InsertNumbered(field, value, true));
            EXPECT_EQ(value, expected);
            // The definition must hold the number really used, including any taken values skipped
            // on the way, since the next insert may continue from it.
            EXPECT_EQ(LastGiven(table), expected);
            EXPECT_EQ(Value(QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(table, field, expected)).toInt(), 1);
        }
        // The insert and the change to the definition must both be finished; an open write
        // transaction would keep its locks on the rows.
        EXPECT_FALSE(t->WriteTransaction().Active());
    }
}

TEST_F(TableNumbering, RecordKindsAndDefaultFieldsGoIntoTheNewRow)
{
    Define(QStringLiteral("T_NUM"), QStringLiteral("K"), QStringLiteral("NR"), QStringLiteral("1"), QStringLiteral("999"),
           QStringLiteral("100"), QStringLiteral("1"));
    Define(QStringLiteral("T_NUM"), QStringLiteral("L"), QStringLiteral("NR"), QStringLiteral("1"), QStringLiteral("999"),
           QStringLiteral("500"), QStringLiteral("1"));
    auto table = MakeTable(Db(), QStringLiteral("T_NUM"), QStringLiteral("select * from T_NUM where ART = :ART"));
    // The record kind L selects the second definition, so the number is 500 + 1 and the last value
    // of kind K must stay at 100. The kind is also written into the new row, although ART is not
    // among the default fields.
    table->Satzarten().Add(QStringLiteral("ART"), QStringLiteral("L"));
    table->ParamByName(QStringLiteral("ART")).SetValue(QStringLiteral("L"));
    // One default per line, the field before the equals sign and its value behind it. The quoted
    // word now gives the moment of the insert, which is compared below within an hour, 1.0 / 24 of
    // a day.
    table->SetDefaultfields(QStringLiteral("NAME=neu\nANGELEGT=\"now\""));
    table->SetShowMessages(false);
    table->Open();
    int handlers = 0;
    // Different amounts tell the two handlers apart: 1 would mean that only the first had run, 10
    // only the second, and 11 is the sum when each has run once.
    table->BeforeInsert.connect([&](ds::DataSet&) { handlers += 1; });
    table->AfterInsert.connect([&](ds::DataSet&) { handlers += 10; });
    QString value;
    ASSERT_TRUE(table->InsertNumbered(QStringLiteral("NR"), value, true));
    EXPECT_EQ(value, QStringLiteral("501"));
    EXPECT_EQ(handlers, 11);
    EXPECT_EQ(Value(QStringLiteral("select ART || '/' || NAME from T_NUM where NR = 501")).toString(), QStringLiteral("L/neu"));
    EXPECT_NEAR(Value(QStringLiteral("select ANGELEGT from T_NUM where NR = 501")).toDouble(), Now(), 1.0 / 24);
    EXPECT_EQ(Value(QStringLiteral("select W3 from KVRDEF where Ind1 = 'T_NUM' and Ind2 = 'K'")).toString(),
              QStringLiteral("100"));
    // The table's buffer does not hold the row until the caller positions on it.
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_EQ(table->State(), ds::DataSetState::Browse);
}

TEST_F(TableNumbering, RefusalsAndFailuresLeaveNothingWritten)
{
    Define(QStringLiteral("T_NUM"), {}, QStringLiteral("NR"), QStringLiteral("1000"), QStringLiteral("1999"),
           QStringLiteral("1200"), QStringLiteral("1"));
    Rows(QStringLiteral("T_NUM"), QStringLiteral("NR"), {QStringLiteral("1500")});
    struct Case {
        const char* what;
        const char* field;
        const char* value;
        bool rangeCheck;
        const char* error; // empty: false without error
    };
    // 5000 lies outside 1000 to 1999 and raises an error, while 1500 lies inside but exists
    // already and only returns false. The last two fail on the field: one does not exist in the
    // table, the other does, but the definition numbers NR.
    const Case cases[] = {
        {"supplied value outside the range", "NR", "5000", true, "Kein Einfügen möglich"},
        {"supplied value taken", "NR", "1500", true, ""},
        {"not a field", "NUMMER", "", true, "KeyFields falsch"},
        {"a definition for another field", "NAME", "", true, "KeyFields falsch"},
    };
    auto table = Table(QStringLiteral("T_NUM"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString value = QString::fromUtf8(c.value);
        if (*c.error) {
            try {
                table->InsertNumbered(QString::fromUtf8(c.field), value, c.rangeCheck);
                // Reached only when the expected exception did not come. ADD_FAILURE records the
                // failure without throwing, so the handler below does not catch it.
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            }
        } else {
            EXPECT_FALSE(table->InsertNumbered(QString::fromUtf8(c.field), value, c.rangeCheck));
        }
        // Whichever way the insert was refused, its transaction must have ended, the row prepared
        // above must still be the only one, and the definition must not have moved on.
        EXPECT_FALSE(table->WriteTransaction().Active());
        EXPECT_EQ(Value(QStringLiteral("select count(*) from T_NUM")).toInt(), 1);
        EXPECT_EQ(LastGiven(QStringLiteral("T_NUM")), QStringLiteral("1200"));
    }
    // Without the range check a supplied value outside it is written as given.
    QString value = QStringLiteral("5000");
    // The supplied value is stored, yet the definition keeps its last value: only numbers taken
    // from the definition move it on.
    EXPECT_TRUE(table->InsertNumbered(QStringLiteral("NR"), value, false));
    EXPECT_EQ(LastGiven(QStringLiteral("T_NUM")), QStringLiteral("1200"));
}

TEST_F(TableNumbering, TheUserIsAskedAndATableWithoutInsertsRefuses)
{
    Define(QStringLiteral("T_NUM"), {}, QStringLiteral("NR"), QStringLiteral("1"), QStringLiteral("99"),
           QStringLiteral("1"), QStringLiteral("1"));
    auto table = Table(QStringLiteral("T_NUM"));
    table->SetShowMessages(true);
    ScriptedMsgBox boxes;
    boxes.answer(mrNo);
    QString value;
    EXPECT_FALSE(table->InsertNumbered(QStringLiteral("NR"), value, true));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("Abfrage"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Neuen Datensatz anlegen?"));
    boxes.answer(mrYes);
    EXPECT_TRUE(table->InsertNumbered(QStringLiteral("NR"), value, true));
    // The last value was 1, so 2 shows that the refused attempt before did not use up a number.
    EXPECT_EQ(value, QStringLiteral("2"));

    // Each round switches one of the two options off and leaves the other on, so either of them
    // alone must be enough to refuse the insert.
    for (const bool insertOption : {true, false}) {
        table->SetWriteOption(insertOption);
        table->SetInsertOption(!insertOption);
        // Dropping the earlier boxes makes the count below stand for this round only. A single box
        // also shows that the warning comes instead of the question, not after it.
        boxes.clear();
        EXPECT_FALSE(table->InsertNumbered(QStringLiteral("NR"), value, true));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2533"));
        EXPECT_EQ(boxes.last().title, QStringLiteral("Warnung"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("Kein Neuanlage möglich !"));
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_NUM")).toInt(), 1);
}

TEST_F(TableNumbering, TheKeySearchFindsOrCreatesTheRowAndEditsIt)
{
    Define(QStringLiteral("T_NUM"), {}, QStringLiteral("NR"), QStringLiteral("1"), QStringLiteral("99"),
           QStringLiteral("20"), QStringLiteral("1"));
    Rows(QStringLiteral("T_NUM"), QStringLiteral("NR"), {QStringLiteral("5"), QStringLiteral("7")});
    auto table = Table(QStringLiteral("T_NUM"));
    // Starting on row 5 makes the search for 7 really move, as a search for the current row takes
    // a shorter way.
    ASSERT_TRUE(table->Locate(QStringLiteral("NR"), 5));

    // A row that exists: positioned and in edit state, with its lock.
    EXPECT_EQ(table->Lookup(QStringLiteral("NR"), QStringLiteral("7"), QStringLiteral("kxFindEdit")), QVariant(true));
    EXPECT_EQ(table->FieldByName(QStringLiteral("NR"))->AsInteger(), 7);
    EXPECT_EQ(table->State(), ds::DataSetState::Edit);
    // The lock is a row in Locking that names the table and the key of the edited row.
    EXPECT_EQ(Value(QStringLiteral("select Referenz from Locking where Datei = 'T_NUM'")).toString(), QStringLiteral("7"));
    table->Cancel();

    // A missing key is created as typed, outside the range too, and edited.
    EXPECT_EQ(table->Lookup(QStringLiteral("NR"), QStringLiteral("4711"), QStringLiteral("kxFindEdit")), QVariant(true));
    EXPECT_EQ(table->FieldByName(QStringLiteral("NR"))->AsInteger(), 4711);
    EXPECT_EQ(table->State(), ds::DataSetState::Edit);
    table->Cancel();
    // The key 4711 was typed, not numbered, so the definition keeps 20 and the numbered insert
    // below gets 21.
    EXPECT_EQ(LastGiven(QStringLiteral("T_NUM")), QStringLiteral("20"));

    // No key (the navigator's insert): numbered and positioned, not edited.
    EXPECT_EQ(table->Lookup(QString(), QString(), QStringLiteral("kxFindEdit")), QVariant(true));
    EXPECT_EQ(table->FieldByName(QStringLiteral("NR"))->AsInteger(), 21);
    EXPECT_EQ(table->State(), ds::DataSetState::Browse);

    // The current row needs no query: a row deleted meanwhile still answers true.
    RunStatement(Db(), QStringLiteral("delete from T_NUM where NR = 21"));
    EXPECT_EQ(table->Lookup(QStringLiteral("NR"), 21, QStringLiteral("kxFindEdit")), QVariant(true));
    // The answer is true because the key matches the current row, but a row that is gone cannot be
    // edited, so the table stays in browse state.
    EXPECT_EQ(table->State(), ds::DataSetState::Browse);
    // Neither the two cancelled edits nor the attempt on the deleted row may leave a lock behind.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from Locking")).toInt(), 0);
}

TEST_F(TableNumbering, LookupModesAnswerWhetherTheRowExistsAndMoveOnlyWhenAsked)
{
    Rows(QStringLiteral("T_NUM"), QStringLiteral("NR"), {QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("9")});
    RunStatement(Db(), QStringLiteral("update T_NUM set NAME = 'X' where NR = 5"));
    auto table = Table(QStringLiteral("T_NUM"));
    ASSERT_TRUE(table->Locate(QStringLiteral("NR"), 9));
    struct Case {
        const char* mode;
        QVariant key;
        bool expected;
        int positionAfter;
    };
    // The cases build on each other, starting from row 9. The two plain find modes only answer, so
    // the position stays 9; the key mode moves to 7 when it finds the row and stays there when 8
    // is missing. Upper and lower case make no difference in the mode. Field names in place of a
    // mode also just tell whether the row exists, and leave the position at 7.
    const Case cases[] = {
        {"kxfind", 7, true, 9},      {"KXFINDDA", 8, false, 9}, {"kxfindkey", 7, true, 7},
        {"kxFindKey", 8, false, 7},  {"NAME", 5, true, 7},      {"NAME;ART", 6, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(table->Lookup(QStringLiteral("NR"), c.key, QString::fromUtf8(c.mode)), QVariant(c.expected));
        EXPECT_EQ(table->FieldByName(QStringLiteral("NR"))->AsInteger(), c.positionAfter);
        EXPECT_EQ(table->State(), ds::DataSetState::Browse);
    }

    // A free statement: element 0 names the parameters, the others fill them in order.
    const QVariant row = table->Lookup(QStringLiteral("select NAME, NR from T_NUM where NR = :P and NAME = :Q"),
                                       QVariantList{QStringLiteral("P;Q"), 5, QStringLiteral("X")},
                                       QStringLiteral("kxSQL"));
    ASSERT_EQ(row.toList().size(), 4);
    EXPECT_EQ(row.toList()[0].toString(), QStringLiteral("NAME;NR"));
    EXPECT_EQ(row.toList()[1].toString(), QStringLiteral("X"));
    EXPECT_EQ(row.toList()[2].toString(), QStringLiteral("5"));
    // When the statement finds no row, the answer is an empty string instead of a list, so a
    // caller must check for that before it takes elements out.
    EXPECT_EQ(table->Lookup(QStringLiteral("select NAME from T_NUM where NR = 8"), QString(), QStringLiteral("kxSQL")),
              QVariant(QString()));

    // A table without key fields has nothing to look for.
    auto free = MakeTable(Db(), QStringLiteral("T_FREI"));
    free->Open();
    ScriptedMsgBox boxes;
    EXPECT_EQ(free->Lookup(QString(), 5, QStringLiteral("kxFind")), QVariant(false));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Kein Lookup möglich !"));
}

} // namespace
