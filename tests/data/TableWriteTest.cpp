// Writing through the SQL table: the statements it runs, the values they carry,
// the uniqueness check, stamping, failures that leave the row and the database as
// they were, deleting, ExecSQL and the write refusals.

#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "platform/fbclient/Transaction.h"

#include <gtest/gtest.h>

namespace {

// Checks what the table sends to the server on Post and Delete, and what the database and the
// window hold afterwards. The tests share one static database; SetUp puts its rows back to a known
// state, and Table hands out tables whose OnPostSql hook collects the statements in posted_. Value
// reads results in a transaction of its own, so it sees only what the table has committed. SetUp
// also sets the global Bedname to Tester, the name expected in the AENDBED stamp, and TearDown
// puts the former value back.
class TableWrite : public ::testing::Test {
protected:
    static TestDatabase& WriteDb()
    {
        // The script runs once, on first use, and the tables then stay for all tests. T_CHILD
        // blocks the deletion of a T_WRITE row it refers to, T_NOKEY has no key to find a row by,
        // and the trigger on T_CALC sets a column that the client learns about only by reading the
        // row again.
        static TestDatabase db(QStringLiteral(R"(
CREATE TABLE T_WRITE (K INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), MENGE INTEGER,
  PREIS DOUBLE PRECISION, DATUM DATE, NOTIZ BLOB SUB_TYPE TEXT, AENDBED VARCHAR(8), AENDDATUM DATE);
CREATE TABLE T_CHILD (K INTEGER NOT NULL PRIMARY KEY, P INTEGER REFERENCES T_WRITE (K));
CREATE TABLE T_NOKEY (A INTEGER, B VARCHAR(10));
CREATE TABLE T_CALC (K INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), GROSS VARCHAR(20));
SET TERM ^ ;
CREATE TRIGGER T_CALC_BIU FOR T_CALC BEFORE INSERT OR UPDATE AS
BEGIN
  NEW.GROSS = UPPER(NEW.NAME);
END^
SET TERM ; ^
)"));
        return db;
    }

    fb::Database& Db() { return WriteDb().Db(); }

    void SetUp() override
    {
        ResetRows();
        // The old value has to be saved before the next line replaces it, because TearDown writes
        // back whatever is stored here.
        savedBedname_ = BasisDefs->GetValue(QStringLiteral("Bedname"));
        BasisDefs->SetValue(QStringLiteral("Bedname"), QStringLiteral("Tester"));
    }

    // Also called inside tests that run several cases, so that each case starts from the same
    // rows.
    void ResetRows()
    {
        // The order matters: T_CHILD is emptied before T_WRITE because its rows refer there, and
        // its new row is inserted only after row 2 exists. Two T_WRITE rows share MENGE 7, two
        // T_NOKEY rows are equal in every column, and the trigger turns klein into KLEIN in GROSS.
        for (const char* sql : {"delete from T_CHILD", "delete from T_WRITE", "delete from T_NOKEY", "delete from T_CALC",
                                "insert into T_WRITE (K, NAME, MENGE, PREIS) values (1, 'eins', 1, 1.5)",
                                "insert into T_WRITE (K, NAME, MENGE, PREIS) values (2, 'zwei', 7, 2.5)",
                                "insert into T_WRITE (K, NAME, MENGE, PREIS) values (3, 'drei', 7, 3.5)",
                                "insert into T_CHILD (K, P) values (1, 2)",
                                "insert into T_NOKEY values (1, 'a')", "insert into T_NOKEY values (1, 'a')",
                                "insert into T_NOKEY values (2, 'b')",
                                "insert into T_CALC (K, NAME) values (1, 'klein')"})
            RunStatement(Db(), QString::fromUtf8(sql));
    }

    // BasisDefs is global and outlives the fixture, so without this the name Tester would leak
    // into tests that run later.
    void TearDown() override { BasisDefs->SetValue(QStringLiteral("Bedname"), savedBedname_); }

    // A table on T that records the write statements it runs.
    std::unique_ptr<TsTable> Table(const QString& name, const QString& sql = {})
    {
        auto table = MakeTable(Db(), name, sql);
        // The hook holds the fixture's address, so a table must not outlive the test that made it.
        // It gets the statement by reference and could change it, but here it only copies the
        // text.
        table->OnPostSql = [this](TsCustomTable&, QString& statement) { posted_.append(statement); };
        return table;
    }

    QVariant Value(const QString& sql) { return QueryValue(Db(), sql); }

    // Grows over all tables of one test. A test with several cases has to clear it before
    // comparing a case's statements.
    QStringList posted_;
    QString savedBedname_;
};

TEST_F(TableWrite, ThePostedStatementNamesWhatChanged)
{
    struct Case {
        const char* what;
        bool onlyModified;
        bool append;
        const char* table;
        const char* expected;
    };
    // The parameter P$W$K carries the key the row had before the edit, apart from K, which carries
    // the new one. The update of every field needs both at once. The stamps AENDBED and AENDDATUM
    // appear even when only changed fields are written, although the test never sets them.
    const Case cases[] = {
        {"edit, changed fields and stamps", true, false, "T_WRITE",
         "Update T_WRITE set NAME = :NAME, AENDBED = :AENDBED, AENDDATUM = :AENDDATUM where K= :P$W$K"},
        {"edit, every field", false, false, "T_WRITE",
         "Update T_WRITE set K = :K,NAME = :NAME,MENGE = :MENGE,PREIS = :PREIS,DATUM = :DATUM,NOTIZ = :NOTIZ,"
         "AENDBED = :AENDBED,AENDDATUM = :AENDDATUM where K= :P$W$K"},
        {"insert, changed fields, keys and stamps", true, true, "T_WRITE",
         "Insert into T_WRITE(K, NAME, AENDBED, AENDDATUM) Values (:K, :NAME, :AENDBED, :AENDDATUM)"},
        {"insert, every field", false, true, "T_WRITE",
         "Insert into T_WRITE(K,NAME,MENGE,PREIS,DATUM,NOTIZ,AENDBED,AENDDATUM) Values (:K, :NAME, :MENGE, :PREIS, "
         ":DATUM, :NOTIZ, :AENDBED, :AENDDATUM)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRows();
        // Drops the statement of the previous case, as the comparison below expects exactly one.
        posted_.clear();
        auto table = Table(QString::fromUtf8(c.table));
        table->SetOnlyModified(c.onlyModified);
        table->Open();
        if (c.append) {
            table->Append();
            // A new row needs its key from the test, and 9 is free after the reset. The edit cases
            // keep K = 2 and so show that an unchanged key is left out when only changed fields
            // are written.
            table->FieldByName(QStringLiteral("K"))->SetAsInteger(9);
        } else {
            ASSERT_TRUE(table->Locate(QStringLiteral("K"), 2));
            table->Edit();
        }
        table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("neu"));
        table->Post();
        EXPECT_EQ(posted_, QStringList{QString::fromUtf8(c.expected)});
        EXPECT_EQ(table->State(), ds::DataSetState::Browse);
        const QString k = c.append ? QStringLiteral("9") : QStringLiteral("2");
        EXPECT_EQ(Value(QStringLiteral("select NAME from T_WRITE where K = ") + k).toString(), QStringLiteral("neu"));
        EXPECT_EQ(Value(QStringLiteral("select AENDBED from T_WRITE where K = ") + k).toString(), QStringLiteral("Tester"));
        const QVariant stamped = Value(QStringLiteral("select AENDDATUM from T_WRITE where K = ") + k);
        // Date values count in days, so 1.0 / 24 allows an hour between the stamp and the check.
        EXPECT_NEAR(stamped.toDouble(), Now(), 1.0 / 24);
        EXPECT_EQ(table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("neu"));
        // The write transaction has to be finished after Post. An open one would keep its locks
        // and hide the change from other connections.
        EXPECT_FALSE(table->WriteTransaction().Active());
    }
}

// With no field changed, a list of changed fields would be empty and give no valid update. T_CALC
// has no stamp columns to fill it either, so the complete statement is expected.
TEST_F(TableWrite, AnEditThatChangesNothingRunsTheWholeUpdate)
{
    auto table = Table(QStringLiteral("T_CALC"));
    table->Open();
    table->Edit();
    table->Post();
    EXPECT_EQ(posted_, QStringList{table->UpdateText()});
}

TEST_F(TableWrite, ValuesTravelAsTheirFieldTypeWritesThem)
{
    auto table = Table(QStringLiteral("T_WRITE"));
    // Makes the insert carry every field, including MENGE, PREIS and NOTIZ, which the test never
    // sets. The cases below show what the server receives for them.
    table->SetOnlyModified(false);
    table->Open();
    table->Append();
    table->FieldByName(QStringLiteral("K"))->SetAsInteger(20);
    // A null QString is set on purpose: it has to arrive as an empty string and not as NULL.
    table->FieldByName(QStringLiteral("NAME"))->SetAsString(QString());
    table->FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(0);
    table->Post();
    struct Case {
        const char* condition;
    };
    const Case cases[] = {
        {"NAME = '' and NAME is not null"}, // an empty text is an empty string
        {"MENGE = 0"},                      // a null number is 0
        {"PREIS = 0"},
        {"DATUM is null"},                  // a zero date is no date
        {"NOTIZ is not null"},              // a memo is its text, empty included
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // The row with K = 20 exists once, so the count is 1 if it meets the condition and 0 if
        // not.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from T_WRITE where K = 20 and ") + QString::fromUtf8(c.condition))
                      .toInt(),
                  1);
    }
}

// The update has to look for K = 3 while writing K = 30. Searching by the new key would find no
// row. That NAME is still drei under 30 shows that the row was changed and not replaced by a fresh
// one.
TEST_F(TableWrite, AChangedKeyIsWrittenUnderItsOldValue)
{
    auto table = Table(QStringLiteral("T_WRITE"));
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("K"), 3));
    table->Edit();
    table->FieldByName(QStringLiteral("K"))->SetAsInteger(30);
    table->Post();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_WRITE where K = 3")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select NAME from T_WRITE where K = 30")).toString(), QStringLiteral("drei"));
}

TEST_F(TableWrite, AFailedWriteRollsBackAndKeepsTheRowInEditState)
{
    auto table = Table(QStringLiteral("T_WRITE"));
    table->Open();
    table->Append();
    // Row 1 exists already, so the primary key makes the server refuse the insert.
    table->FieldByName(QStringLiteral("K"))->SetAsInteger(1);
    table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("doppelt"));
    try {
        table->Post();
        FAIL() << "a duplicate key was posted";
    } catch (const EDatabaseError& e) {
        // -803 is Firebird's SQL code for a violated unique or primary key, so a failure for some
        // other reason does not pass for the expected one.
        EXPECT_EQ(e.sqlCode(), -803) << e.what();
    }
    // The failed Post has to leave the row open as an insert with its typed values, the posting
    // flag down and the transaction closed. Only then can the user correct the key and post again.
    EXPECT_EQ(table->State(), ds::DataSetState::Insert);
    EXPECT_FALSE(table->Posting());
    EXPECT_FALSE(table->WriteTransaction().Active());
    EXPECT_EQ(table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("doppelt"));
    EXPECT_EQ(Value(QStringLiteral("select NAME from T_WRITE where K = 1")).toString(), QStringLiteral("eins"));
    // Corrected, the same row goes through.
    table->FieldByName(QStringLiteral("K"))->SetAsInteger(4);
    table->Post();
    EXPECT_EQ(Value(QStringLiteral("select NAME from T_WRITE where K = 4")).toString(), QStringLiteral("doppelt"));
}

TEST_F(TableWrite, WithoutKeysOnlyAUniqueRowCanBeChanged)
{
    auto table = Table(QStringLiteral("T_NOKEY"));
    table->Open();
    // Without a key the row can be told apart only by its values. (2, 'b') occurs once, so the
    // change is allowed.
    ASSERT_TRUE(table->Locate(QStringLiteral("A;B"), QVariantList{2, QStringLiteral("b")}));
    table->Edit();
    table->FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("c"));
    table->Post();
    EXPECT_EQ(Value(QStringLiteral("select B from T_NOKEY where A = 2")).toString(), QStringLiteral("c"));

    // Lands on one of the two equal rows (1, 'a'). A condition on their values would match both,
    // so Post has to refuse before anything is written.
    ASSERT_TRUE(table->Locate(QStringLiteral("A"), 1));
    table->Edit();
    table->FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("x"));
    try {
        table->Post();
        FAIL() << "one of two equal rows was changed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Kein Ändern möglich"));
    }
    EXPECT_EQ(table->State(), ds::DataSetState::Edit);
    // Both rows still hold a, so neither one nor both of them were changed.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_NOKEY where B = 'a'")).toInt(), 2);
    // The refused row is still in edit state, so the edit is dropped before the table goes out of
    // scope.
    table->Cancel();
}

TEST_F(TableWrite, TheWrittenRowIsReadBack)
{
    // The last member is the text GROSS shows after Post. The trigger computes it on the server,
    // so it tells whether the table read the row again.
    struct Case {
        const char* sql;
        TsOptions options;
        bool insert;
        const char* expected;
    };
    const TsOptions readBack(TsCustomTable::soReadafterWrite);
    // All cases write the name gross, which the trigger stores as GROSS. Without reading back, an
    // edited row goes on showing the old KLEIN and a new row shows nothing. In the last case the
    // record key is selected too, which a new row gets only from the server.
    const Case cases[] = {
        {"", readBack, false, "GROSS"},
        {"", TsOptions(), false, "KLEIN"},
        // A new row has no old values: it is found by what it holds now.
        {"", readBack, true, "GROSS"},
        {"", TsOptions(), true, ""},
        {"select RDB$DB_KEY DB_KEY, K, NAME, GROSS from T_CALC", readBack, true, "GROSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + (c.insert ? " insert " : " edit ") + c.expected);
        ResetRows();
        auto table = Table(QStringLiteral("T_CALC"), QString::fromUtf8(c.sql));
        table->SetOptions(c.options);
        table->Open();
        if (c.insert) {
            table->Append();
            table->FieldByName(QStringLiteral("K"))->SetAsInteger(5);
        } else {
            table->Edit();
        }
        table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("gross"));
        table->Post();
        EXPECT_EQ(table->FieldByName(QStringLiteral("GROSS"))->AsString(), QString::fromUtf8(c.expected));
        // An edit works on the only row the reset leaves, K = 1, where Open puts the cursor. After
        // an insert the table has to stand on the new row 5.
        EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), c.insert ? 5 : 1);
    }
}

// On a table without keys a write that succeeded raises nothing, and the table
// stands on a row. Such a table reads in storage order, which a write may change:
// rows are found by their values here.
TEST_F(TableWrite, WithoutKeysWritesSucceedWithTheDefaultOptions)
{
    auto table = Table(QStringLiteral("T_NOKEY"));
    table->Open();
    // The premise of this test: with no key to navigate by, the table cannot return to a row by
    // its position in an order.
    ASSERT_TRUE(table->NavKeys().empty());
    // Walks from the first row until B fits and reports whether it was found. At the end of the
    // table Eof is true and the answer is false.
    auto goToB = [&](const QString& b) {
        table->First();
        while (!table->Eof() && table->FieldByName(QStringLiteral("B"))->AsString() != b)
            table->Next();
        return !table->Eof();
    };
    // Sorted, because storage order may differ after a write and only the set of rows is to be
    // compared. The walk moves the cursor, so goToB is needed again before the next change.
    auto shownB = [&] {
        QStringList values = WalkForward(*table, QStringLiteral("B")).values;
        values.sort();
        return values;
    };
    ASSERT_TRUE(goToB(QStringLiteral("b")));
    table->Edit();
    table->FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("c"));
    ASSERT_NO_THROW(table->Post());
    EXPECT_FALSE(table->IsEmpty());
    EXPECT_EQ(Value(QStringLiteral("select B from T_NOKEY where A = 2")).toString(), QStringLiteral("c"));

    table->Append();
    table->FieldByName(QStringLiteral("A"))->SetAsInteger(3);
    table->FieldByName(QStringLiteral("B"))->SetAsString(QStringLiteral("d"));
    ASSERT_NO_THROW(table->Post());
    EXPECT_FALSE(table->IsEmpty());
    // Three rows from the reset and the appended one make four. A failed or doubled insert would
    // give another number.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_NOKEY")).toInt(), 4);
    EXPECT_EQ(shownB(), (QStringList{"a", "a", "c", "d"}));

    ASSERT_TRUE(goToB(QStringLiteral("c")));
    ASSERT_NO_THROW(table->Delete());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_NOKEY where A = 2")).toInt(), 0);
    // Eof and Bof both true would mean an empty table, but three rows are left after the delete.
    EXPECT_FALSE(table->Eof() && table->Bof());
    ASSERT_NO_THROW(table->Last());
    EXPECT_EQ(shownB(), (QStringList{"a", "a", "d"}));
}

// Deleting the one row a search left in the window goes on to the row after it
// (or to the last row when it was the last), not back to the first row.
TEST_F(TableWrite, DeletingTheOnlyBufferedRowMovesOn)
{
    // The member next is the K on which the cursor has to stand after the delete.
    struct Case {
        TsOptions options;
        int deleted;
        int next;
    };
    const Case cases[] = {
        {TsCustomTable::soRefreshAfterPost | TsCustomTable::soRefreshAfterDelete | TsCustomTable::soReadafterWrite, 4, 5},
        {TsOptions(), 4, 5},
        {TsOptions(), 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        ResetRows();
        // Adds 4, 5 and 6 to the rows 1 to 3. This gives a deleted row with neighbours on both
        // sides and one at the very end.
        for (int k = 4; k <= 6; ++k)
            RunStatement(Db(), QStringLiteral("insert into T_WRITE (K, NAME) values (%1, 'neu')").arg(k));
        auto table = Table(QStringLiteral("T_WRITE"));
        table->SetOptions(c.options);
        table->Open();
        ASSERT_TRUE(table->Locate(QStringLiteral("K"), c.deleted));
        // Makes sure that the search really left a single row in the window. With more rows
        // buffered the delete could move to a neighbour without reading, and the case would test
        // nothing new.
        ASSERT_EQ(table->StoredRowCount(), 1);
        ASSERT_NO_THROW(table->Delete());
        EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), c.next);
        EXPECT_FALSE(table->Eof() && table->Bof());
        table->Prior();
        // Shows that the order around the gap is intact: with 4 deleted the row before 5 is 3,
        // with 6 deleted it is 4.
        EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), c.next == 5 && c.deleted == 4 ? 3 : 4);
    }
}

TEST_F(TableWrite, TheRowIdentityFindsTheRow)
{
    auto table = Table({}, QStringLiteral("select RDB$DB_KEY DB_KEY, K, NAME from T_WRITE"));
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("K"), 3));
    table->Edit();
    table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("per Schlüssel"));
    table->Post();
    // The selected record key takes the place of the primary key in the condition. The stamps are
    // absent because the statement does not select their columns.
    EXPECT_EQ(posted_, QStringList{QStringLiteral("Update T_WRITE set NAME = :NAME where RDB$DB_KEY = :DB_KEY")});
    EXPECT_EQ(Value(QStringLiteral("select NAME from T_WRITE where K = 3")).toString(), QStringLiteral("per Schlüssel"));
    // The delete has to find the row again after it was changed, and K = 3 shows that it was the
    // right one.
    table->Delete();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_WRITE where K = 3")).toInt(), 0);
}

TEST_F(TableWrite, DeletingRemovesTheRowOrKeepsItWhenTheDatabaseRefuses)
{
    auto table = Table(QStringLiteral("T_WRITE"));
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("K"), 2)); // a child row refers to it
    // The foreign key of T_CHILD makes the server refuse. The cursor has to stay on the row, the
    // row has to stay in the table, and the transaction must not remain open.
    EXPECT_THROW(table->Delete(), EDatabaseError);
    EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 2);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_WRITE where K = 2")).toInt(), 1);
    EXPECT_FALSE(table->WriteTransaction().Active());

    table->First();
    // No child refers to row 1, so this delete goes through and the cursor moves on to row 2.
    table->Delete();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_WRITE where K = 1")).toInt(), 0);
    EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 2);
}

TEST_F(TableWrite, WithoutWritingChangesStayInTheBuffer)
{
    auto table = Table(QStringLiteral("T_WRITE"));
    table->SetWriteOption(false);
    // Empty options leave out refreshing and reading back after Post. The new row exists only in
    // the window, so a fresh read from the server could not bring it.
    table->SetOptions(TsOptions());
    table->Open();
    try {
        // Writing is switched off, so editing an existing row is refused at once, while Append a
        // few lines down is still allowed.
        table->Edit();
        FAIL() << "edit allowed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Kein Ändern möglich"));
    }
    table->Append();
    table->FieldByName(QStringLiteral("K"))->SetAsInteger(50);
    table->Post();
    // The hook still runs once, but with an empty text: Post went its usual way and had no
    // statement to send.
    EXPECT_EQ(posted_, QStringList{QString()});
    EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 50);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_WRITE where K = 50")).toInt(), 0);
    // Removes the row that exists only in the window. The three rows on the server have to remain
    // untouched.
    table->Delete();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_WRITE")).toInt(), 3);
}

TEST_F(TableWrite, SatzartenChooseTheRowsAndAreWrittenIntoNewOnes)
{
    auto table = Table(QStringLiteral("T_WRITE"));
    // The entry works in both directions: it limits the rows read to MENGE 7, which are 2 and 3,
    // and it supplies MENGE for new rows.
    table->Satzarten().Add(QStringLiteral("MENGE"), 7);
    table->Open();
    EXPECT_EQ(WalkForward(*table, QStringLiteral("K")).values, (QStringList{"2", "3"}));
    table->Append();
    table->FieldByName(QStringLiteral("K"))->SetAsInteger(8);
    table->Post();
    // The test never sets MENGE, so the 7 can only come from the entry above. Because of it the
    // new row fits the selection and shows up in the walk that follows.
    EXPECT_EQ(Value(QStringLiteral("select MENGE from T_WRITE where K = 8")).toInt(), 7);
    EXPECT_EQ(WalkForward(*table, QStringLiteral("K")).values, (QStringList{"2", "3", "8"}));
}

TEST_F(TableWrite, ATableWithoutWriteStatementsRefusesChanges)
{
    // The rows come from a nested SELECT, so no table is resolved to write to and there are no
    // write statements.
    auto table = Table({}, QStringLiteral("select * from (select K, NAME from T_WRITE)"));
    table->Open();
    EXPECT_TRUE(table->ResolvedTable().isEmpty());
    struct Case {
        // Each action holds the table by reference and runs only when the loop calls it.
        const char* what;
        std::function<void()> action;
        QString expected;
        QString id;
    };
    const Case cases[] = {
        {"insert", [&] { table->Append(); }, QStringLiteral("Kein Einfügen möglich"), QStringLiteral("sTable_1078")},
        {"delete", [&] { table->Delete(); }, QStringLiteral("Kein Löschen möglich"), QStringLiteral("sTable_2415")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            // Records the failure without leaving the test, so the state is still checked and the
            // remaining case still runs.
            ADD_FAILURE() << "allowed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.expected);
            EXPECT_EQ(e.id(), c.id) << "a translated failure keeps its id";
        }
        // The refusal has to come before the table changes its state, or it would be left in an
        // insert nobody can finish.
        EXPECT_EQ(table->State(), ds::DataSetState::Browse);
    }
}

TEST_F(TableWrite, ExecSqlRunsOneStatementAndGivesItsFirstRow)
{
    // Only a connection is set. ExecSQL needs neither a table name nor an open table.
    TsTable table;
    table.SetDatabase(&Db());
    // The names m;k are matched to :M and :K without regard to case, and the values follow the
    // order of the names. Rows 2 and 3 have MENGE 7, but only 3 is above 2.
    const QVariant row = table.ExecSQL(QStringLiteral("select K, NAME from T_WRITE where MENGE = :M and K > :K"),
                                       QStringLiteral("m;k"), QVariantList{7, 2});
    ASSERT_EQ(row.metaType().id(), QMetaType::QVariantList);
    const QVariantList values = row.toList();
    // Two columns give four entries: the column names joined by a semicolon, then the two values,
    // and an invalid value at the end.
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[0].toString(), QStringLiteral("K;NAME"));
    EXPECT_EQ(values[1].toString(), QStringLiteral("3"));
    EXPECT_EQ(values[2].toString(), QStringLiteral("drei"));
    EXPECT_FALSE(values[3].isValid());

    // One value for every named parameter; nothing found gives the empty text.
    EXPECT_EQ(table.ExecSQL(QStringLiteral("update T_WRITE set MENGE = :V where K = :W"), QStringLiteral("V;W"), 1),
              QVariant(QString()));
    // The single value 1 serves for both V and W, so the update sets MENGE to 1 in row 1.
    EXPECT_EQ(Value(QStringLiteral("select MENGE from T_WRITE where K = 1")).toInt(), 1);
    EXPECT_EQ(table.ExecSQL(QStringLiteral("select K from T_WRITE where K = 99"), {}, {}), QVariant(QString()));

    // K = 1 exists already, so the insert fails. The error has to reach the caller, and the
    // transaction must be closed on that path too.
    EXPECT_THROW(table.ExecSQL(QStringLiteral("insert into T_WRITE (K) values (1)"), {}, {}), EDatabaseError);
    EXPECT_FALSE(table.WriteTransaction().Active());
}

} // namespace
