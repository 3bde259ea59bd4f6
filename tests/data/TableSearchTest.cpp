// Searching and repositioning: Locate and what follows it, PositionAt, the keyed
// refresh, master/detail, and the conversions of key values.

#include "tests/data/TableTestSupport.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/dbsupport/TestDatabase.h"

#include "basis/DateTime.h"
#include "platform/dataset/DataSource.h"

#include <QSet>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Checks where the SQL table's cursor lands and what lies around it. Tests open a table, search or
// reposition it, and compare the rows reached by Next, Prior and MoveBy with fixed numbers or with
// a separate SELECT run through QueryValue or QueryTexts. The customer tests share one database
// and rely on KDNR running without gaps from 1 to 3000, so tests that change rows build a
// TestDatabase of their own. Several tests set a small chunk size, so that a walk has to fetch
// rows repeatedly and any break in the order between two reads shows up.
fb::Database& Db()
{
    return TestDatabase::Shared().Db();
}

// Takes an expectation straight from the server, in a transaction apart from the table's, so that
// a wrong window in the table cannot also distort the value it is compared with.
QVariant Value(const QString& sql)
{
    return QueryValue(Db(), sql);
}

// Reads the row the cursor stands on at the moment of the call, so it has to be called again after
// every move. KDNR is unique in KUNDEN and therefore identifies the row.
int Kdnr(TsTable& table)
{
    return table.FieldByName(QStringLiteral("KDNR"))->AsInteger();
}

TEST(TableSearch, AfterLocateOnASharedKeyTheRestOfItsRowsFollow)
{
    // NAME is not unique, so this order alone leaves the rows named Müller in no fixed sequence.
    // The table has to add a key of its own to walk them reliably.
    auto table = MakeTable(Db(), {}, QStringLiteral("select KDNR, NAME from KUNDEN order by NAME"));
    table->SetBufferchunks(10);
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("NAME"), QStringLiteral("Müller")));
    // The statement's own order key comes first and one added key follows, marked as tiebreak.
    // Without the second key, a read that continues after a Müller row could not tell which of the
    // equal rows have already been shown.
    ASSERT_EQ(table->NavKeys().size(), 2u);
    EXPECT_EQ(table->NavKeys()[0].name, QStringLiteral("NAME"));
    EXPECT_TRUE(table->NavKeys()[1].tiebreak);
    // Collects distinct numbers, so the comparison with the server's count fails if a Müller is
    // skipped or if Locate lands behind the first of them. The sequence among them is left open
    // here.
    QSet<int> numbers;
    while (!table->Eof() && table->FieldByName(QStringLiteral("NAME"))->AsString() == QStringLiteral("Müller")) {
        numbers.insert(Kdnr(*table));
        table->Next();
    }
    EXPECT_EQ(numbers.size(), Value(QStringLiteral("select count(*) from KUNDEN where NAME = 'Müller'")).toInt());
    // The loop stopped on the first row with another name. That has to be the smallest name above
    // Müller by the server's own comparison, which shows that the walk left the group without a
    // jump.
    EXPECT_EQ(table->FieldByName(QStringLiteral("NAME"))->AsString(),
              Value(QStringLiteral("select min(NAME) from KUNDEN where NAME > 'Müller'")).toString());
}

// A search on fields that several rows share: walking on from the found row in
// either direction meets every row of the table exactly once.
TEST(TableSearch, AfterLocateOnSharedValuesNoRowIsLostOrRepeated)
{
    // Several field names are joined by semicolons and then take a list of values in the same
    // order; a single field takes a plain value. The last member is the same search written as an
    // SQL condition for the counter-check.
    struct Case {
        const char* fields;
        QVariant values;
        const char* matching;
    };
    const Case cases[] = {
        {"NAME;VORNAME", QVariantList{QStringLiteral("Bauer"), QStringLiteral("Hans")},
         "NAME = 'Bauer' and VORNAME = 'Hans'"},
        {"RABATT", 5, "RABATT = 5"},
        {"PLZ", QStringLiteral("1010"), "PLZ = '1010'"},
    };
    const int rows = Value(QStringLiteral("select count(*) from KUNDEN")).toInt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const QString matching = QString::fromUtf8(c.matching);
        // With fewer than two matching rows the case would pass without ever testing shared
        // values, so the data is checked first.
        ASSERT_GE(Value(QStringLiteral("select count(*) from KUNDEN where ") + matching).toInt(), 2);
        auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
        // Smaller than many runs of neighbouring rows, so both walks have to continue from a
        // remembered key again and again.
        table->SetBufferchunks(6);
        table->Open();
        ASSERT_TRUE(table->Locate(QString::fromUtf8(c.fields), c.values));
        // Kept to show further down that a second search for the same values ends on the same row.
        const QString found = table->FieldByName(QStringLiteral("KDNR"))->AsString();
        QStringList forward;
        // Gathers the found row and everything after it. The append comes before Next, so the last
        // row is still taken before Eof turns true.
        while (!table->Eof()) {
            forward.append(table->FieldByName(QStringLiteral("KDNR"))->AsString());
            table->Next();
        }
        // The forward walk ended at Eof, so the search is repeated to get back to the starting row
        // for the other direction.
        ASSERT_TRUE(table->Locate(QString::fromUtf8(c.fields), c.values));
        EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsString(), found);
        QStringList backward;
        // Steps off the found row before collecting. It is already the first entry of the forward
        // list and would otherwise be counted twice.
        table->Prior();
        while (!table->Bof()) {
            // Prepending turns the backward walk round into table order, so that both lists can
            // simply be joined.
            backward.prepend(table->FieldByName(QStringLiteral("KDNR"))->AsString());
            table->Prior();
        }
        const QStringList all = backward + forward;
        // The two checks belong together. One row lost and another repeated would still give the
        // right total, but the set would then be one short.
        EXPECT_EQ(all.size(), rows);
        EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), rows);
        // The found row is the first of its equals in the table's order.
        const QStringList equals = QueryTexts(
            Db(), QStringLiteral("select KDNR from KUNDEN where %1 order by %2, KDNR")
                      .arg(matching, QString::fromUtf8(c.fields).replace(QLatin1Char(';'), QLatin1Char(','))));
        // The field list becomes the order by clause, so NAME;VORNAME gives order by NAME,VORNAME,
        // KDNR. The forward walk has to begin with exactly these numbers in this sequence, which
        // also proves that no equal row lies before the found one.
        EXPECT_EQ(forward.mid(0, equals.size()), equals);
    }
}

// The steps build on each other: 1500 - 1 = 1499, + 3 = 1502, - 20 = 1482, + 40 = 1522. An error
// in one move therefore shows in all later ones.
TEST(TableSearch, AfterLocateBothDirectionsContinueFromTheFoundRow)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->SetBufferchunks(5);
    table->Open();
    // The key is passed as text although KDNR is a number, so the search also depends on the value
    // being converted to the field's type.
    ASSERT_TRUE(table->Locate(QStringLiteral("KDNR"), QStringLiteral("1500")));
    EXPECT_EQ(Kdnr(*table), 1500);
    table->Prior();
    EXPECT_EQ(Kdnr(*table), 1499);
    table->MoveBy(3);
    EXPECT_EQ(Kdnr(*table), 1502);
    // Twenty rows back and then forty forward are several times the chunk size of 5, so each move
    // has to run through more than one read.
    table->MoveBy(-20);
    EXPECT_EQ(Kdnr(*table), 1482);
    table->MoveBy(40);
    EXPECT_EQ(Kdnr(*table), 1522);
}

TEST(TableSearch, LocateOptionsAndMisses)
{
    struct Case {
        const char* fields;
        QVariant values;
        bool caseInsensitive;
        bool partialKey;
        bool found;
        const char* condition; // the row expected, as a condition; empty: the position stays
    };
    // The two weber rows differ only in caseInsensitive, which decides between Weber and a miss.
    // The partial Schn reaches Schneider with its case respected. The values with an apostrophe
    // and with double quotes have to arrive as plain data and must not end a literal.
    const Case cases[] = {
        {"NAME", QStringLiteral("schm"), true, true, true, "NAME starting with 'Schm'"},
        {"NAME", QStringLiteral("Schn"), false, true, true, "NAME = 'Schneider'"},
        {"NAME", QStringLiteral("weber"), true, false, true, "NAME = 'Weber'"},
        {"NAME", QStringLiteral("weber"), false, false, false, ""},
        {"ORT;NAME", QVariantList{QStringLiteral("Köln"), QStringLiteral("Koch")}, false, false, true,
         "ORT = 'Köln' and NAME = 'Koch'"},
        {"NAME", QStringLiteral("O'Brien"), false, false, true, "NAME = 'O''Brien'"},
        {"NAME", QStringLiteral("Gasthaus \"Zur Post\""), false, false, true, "NAME = 'Gasthaus \"Zur Post\"'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields + std::string(" ") + c.values.toString().toStdString());
        auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
        table->Open();
        // Moves from KDNR 1 to KDNR 8, so that a search that leaves the position alone can be told
        // from one that falls back to the first row.
        table->MoveBy(7);
        ds::LocateOptions options;
        options.caseInsensitive = c.caseInsensitive;
        options.partialKey = c.partialKey;
        EXPECT_EQ(table->Locate(QString::fromUtf8(c.fields), c.values, options), c.found);
        // Several customers may fit, so no fixed number is expected. The current KDNR is combined
        // with the condition instead, and as KDNR is unique the count is 1 if the row fits and 0
        // if it does not.
        if (c.found) {
            const int matching = Value(QStringLiteral("select count(*) from KUNDEN where KDNR = ") + QString::number(Kdnr(*table))
                                       + QStringLiteral(" and ") + QString::fromUtf8(c.condition))
                                     .toInt();
            EXPECT_EQ(matching, 1);
        } else {
            // A miss has to leave everything as it was: the row, the navigation by KDNR instead of
            // the searched NAME, and the neighbour that Next reaches.
            EXPECT_EQ(Kdnr(*table), 8);
            EXPECT_EQ(table->NavKeys()[0].name, QStringLiteral("KDNR"));
            table->Next();
            EXPECT_EQ(Kdnr(*table), 9);
        }
    }
}

// An unknown field is treated differently from a value that is not found: Locate returns false in
// both cases, but here the table leaves KDNR 6 and goes to the first row.
TEST(TableSearch, LocateOnAMissingFieldGoesToTheFirstRow)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    table->MoveBy(5);
    EXPECT_FALSE(table->Locate(QStringLiteral("NO_SUCH"), 1));
    EXPECT_EQ(Kdnr(*table), 1);
    // A table with no database and no name answers a search with false and does not throw.
    EXPECT_FALSE(TsTable().Locate(QStringLiteral("KDNR"), 1));
}

TEST(TableSearch, PositionAtStandsOnTheFirstRowAtOrAfterTheValues)
{
    struct Case {
        const char* fields;
        QVariant values;
        int expected;
    };
    // An unknown field leads to the first row, whatever value comes with it.
    const Case cases[] = {
        {"KDNR", 1500, 1500},
        {"KDNR", QStringLiteral("1234abc"), 1234}, // read as the field's type
        {"KDNR", 99999, 3000},                    // past the end: the last row
        {"NO_SUCH", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.toString().toStdString());
        auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
        table->Open();
        table->PositionAt(QString::fromUtf8(c.fields), c.values);
        EXPECT_EQ(Kdnr(*table), c.expected);
        table->Next();
        // Next has to continue from the new position, 1500 to 1501. On the last row it cannot go
        // further, so min(3000 + 1, 3000) keeps 3000.
        EXPECT_EQ(Kdnr(*table), std::min(c.expected + 1, 3000));
    }

    // Several keys: the first row at or after the values in that order.
    auto byName = MakeTable(Db(), QStringLiteral("KUNDEN"));
    byName->Open();
    // NAME leads and KDNR only decides among equal names. The expected minimum is right as long as
    // some Koch has a number of 1500 or more; otherwise the row sought would belong to the next
    // name.
    byName->PositionAt(QStringLiteral("NAME;KDNR"), QVariantList{QStringLiteral("Koch"), 1500});
    EXPECT_EQ(Kdnr(*byName),
              Value(QStringLiteral("select min(KDNR) from KUNDEN where NAME = 'Koch' and KDNR >= 1500")).toInt());

    // A closed table opens on the position asked for.
    auto closed = MakeTable(Db(), QStringLiteral("KUNDEN"));
    // There is no Open before this call: PositionAt has to open the table itself, and the open
    // option afterwards shows that it did so for a position.
    closed->PositionAt(QStringLiteral("KDNR"), 42);
    EXPECT_TRUE(closed->Active());
    EXPECT_EQ(closed->openOption(), TsCustomTable::poLocate);
    EXPECT_EQ(Kdnr(*closed), 42);
}

// Notes for every AfterScroll whether the table was re-reading its own window then.
class ScrollWatchingTable : public TsTable {
public:
    // One entry per scroll, in the order the scrolls happened, so the index tells which scroll an
    // entry belongs to.
    std::vector<bool> refreshingAtScroll;

protected:
    void DoAfterScroll() override
    {
        // The flag is noted before the inherited method runs, so nothing done there can change
        // what is recorded.
        refreshingAtScroll.push_back(InternalRefreshing());
        TsTable::DoAfterScroll();
    }
};

TEST(TableSearch, OpeningOnAPositionKeepsTheRefreshFlagUntilTheOpenIsDone)
{
    // Set up by hand because MakeTable creates a plain TsTable, which could not record the
    // scrolls.
    ScrollWatchingTable table;
    table.SetDatabase(&Db());
    table.SetTablename(QStringLiteral("KUNDEN"));
    table.PositionAt(QStringLiteral("KDNR"), 42);
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(Kdnr(table), 42);
    // The positioning scroll runs inside the open and its nested refresh must not end
    // the open's flag; the open's own scroll comes after, with the flag down again.
    ASSERT_EQ(table.refreshingAtScroll.size(), 2u);
    EXPECT_TRUE(table.refreshingAtScroll[0]);
    EXPECT_FALSE(table.refreshingAtScroll[1]);
}

TEST(TableSearch, ARefreshKeepsTheRowOnItsLine)
{
    // The expected line counts from 0 within the visible rows, so it equals the number of moves
    // until the view is full.
    struct Case {
        const char* sql;
        int moves;
        int expectedLine;
    };
    const Case cases[] = {
        {"", 6, 6},
        {"", 2, 2},
        {"", 40, 7}, // at most the rows a view shows
        {"select * from KUNDEN order by KDNR desc", 12, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        auto table = MakeTable(Db(), QStringLiteral("KUNDEN"), QString::fromUtf8(c.sql));
        table->SetVisibleRows(8);
        table->Open();
        table->MoveBy(c.moves);
        const int before = Kdnr(*table);
        table->Refresh();
        EXPECT_EQ(Kdnr(*table), before);
        EXPECT_EQ(table->ActiveRow(), c.expectedLine);
        // The order survives the refresh, descending included.
        table->Next();
        // In the descending case the walk starts at 3000, so 12 moves reach 2988, Next gives 2987
        // and two rows back is 2989. Ascending, the same steps after 6 moves give 7, 8 and 6.
        const int step = QString::fromUtf8(c.sql).contains(QStringLiteral("desc")) ? -1 : 1;
        EXPECT_EQ(Kdnr(*table), before + step);
        table->MoveBy(-2);
        EXPECT_EQ(Kdnr(*table), before - step);
    }
}

TEST(TableSearch, ARefreshShowsWhatOthersChanged)
{
    // A database of its own, because the updates and deletes below are committed and would
    // otherwise upset the counts of tests on shared data.
    TestDatabase own(QStringLiteral("CREATE TABLE T_R (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10));\n"
                                    "INSERT INTO T_R VALUES (1, 'a');\nINSERT INTO T_R VALUES (2, 'b');\n"
                                    "INSERT INTO T_R VALUES (3, 'c');\nINSERT INTO T_R VALUES (4, 'd');\n"));
    auto table = MakeTable(own.Db(), QStringLiteral("T_R"));
    table->Open();
    table->MoveBy(1);
    // A second connection plays the other user. RunStatement commits, so the change is there for
    // the table to see at its next refresh.
    auto other = own.NewConnection();
    RunStatement(*other, QStringLiteral("update T_R set V = 'neu' where K = 2"));
    table->Refresh();
    EXPECT_EQ(table->FieldByName(QStringLiteral("V"))->AsString(), QStringLiteral("neu"));
    // A row deleted meanwhile gives way to the next one, the last one to the new last.
    RunStatement(*other, QStringLiteral("delete from T_R where K = 2"));
    table->Refresh();
    EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 3);
    // Rows 1, 3 and 4 are left and the cursor goes to 4. Once that is deleted no row follows it,
    // so the refresh has to step back to 3.
    table->Last();
    RunStatement(*other, QStringLiteral("delete from T_R where K = 4"));
    table->Refresh();
    EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 3);
}

// A table without a unique key, selected with its record key under an alias: the
// key keeps rows with equal K in one order for every read, and the server is asked
// for the key by what it stands for.
TestDatabase& DuplicatesDatabase()
{
    // Built on the first call and then shared by later ones. The tests using it only read, so the
    // order of the record keys stays the same between the table's walk and the counter-check.
    static TestDatabase db([] {
        QString script = QStringLiteral("CREATE TABLE T_DUP (K INTEGER, S VARCHAR(10));\n");
        // K = 1 occurs twice, K = 2 six times and K = 3 twice, mixed on purpose. S runs from a to
        // l without repetition, so it names a row where K cannot.
        const char* rows[][2] = {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"2", "d"}, {"2", "e"}, {"1", "f"},
                                 {"2", "g"}, {"4", "h"}, {"2", "i"}, {"3", "j"}, {"2", "k"}, {"5", "l"}};
        for (const auto& row : rows)
            script += QStringLiteral("INSERT INTO T_DUP VALUES (%1, '%2');\n").arg(QLatin1String(row[0]), QLatin1String(row[1]));
        return script;
    }());
    return db;
}

// Gives the server's sequence of the rows by their S, to compare with the table's. The text goes
// into the order by clause as it stands, so it may name several keys.
QStringList DupOrder(const char* order)
{
    return QueryTexts(DuplicatesDatabase().Db(),
                      QStringLiteral("select S from T_DUP order by ") + QString::fromLatin1(order));
}

TEST(TableSearch, AnAliasedRecordKeyOrdersWalksAndLocates)
{
    // The record key appears with an alias, with and without the word as, under its own name, and
    // qualified by a table alias. One statement sorts descending.
    const char* statements[] = {"select RDB$DB_KEY DB_KEY, K, S from T_DUP",
                                "select RDB$DB_KEY as DB_KEY, K, S from T_DUP order by K",
                                "select K, S, RDB$DB_KEY from T_DUP order by K",
                                "select d.RDB$DB_KEY DB_KEY, d.K, d.S from T_DUP d order by d.K desc"};
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        auto table = MakeTable(DuplicatesDatabase().Db(), {}, QString::fromLatin1(sql));
        // Three is less than the six rows with K = 2, so a chunk boundary falls inside a run of
        // equal keys, where only the record key keeps the reads in step.
        table->SetBufferchunks(3);
        table->Open();
        const QStringList all = WalkForward(*table, QStringLiteral("S")).values;
        EXPECT_EQ(all.size(), 12);
        // Walking back has to give the exact mirror image. If equal rows were ordered differently
        // in the two directions, the lists would differ although both hold 12 rows.
        QStringList backward = WalkBackward(*table, QStringLiteral("S")).values;
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, all);

        ASSERT_TRUE(table->Locate(QStringLiteral("K"), 2));
        EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 2);
        QStringList forward;
        while (!table->Eof()) {
            forward.append(table->FieldByName(QStringLiteral("S"))->AsString());
            table->Next();
        }
        // The two rows with K = 1 come first, so the first K = 2 has index 2 and ten rows remain.
        // The ascending order is expected even for the statement that sorts descending, because
        // the search orders by the searched field.
        EXPECT_EQ(forward, DupOrder("K, RDB$DB_KEY").mid(2));
        ASSERT_TRUE(table->Locate(QStringLiteral("K"), 2));
        QStringList before;
        table->Prior();
        while (!table->Bof()) {
            before.prepend(table->FieldByName(QStringLiteral("S"))->AsString());
            table->Prior();
        }
        // Going back from the found row only the two rows with K = 1 may appear. Prior was called
        // before collecting, so the found row itself is left out.
        EXPECT_EQ(before, DupOrder("K, RDB$DB_KEY").mid(0, 2));
    }
}

// Among rows equal in every column but the record key's, an edit writes exactly the
// edited row, and the table stays on it afterwards.
TEST(TableSearch, AnAliasedRecordKeyUpdatesExactlyItsRow)
{
    TestDatabase own(QStringLiteral("CREATE TABLE T_SAME (K INTEGER, S VARCHAR(10));\n"
                                    "INSERT INTO T_SAME VALUES (1, 'x');\nINSERT INTO T_SAME VALUES (2, 'x');\n"
                                    "INSERT INTO T_SAME VALUES (2, 'x');\nINSERT INTO T_SAME VALUES (2, 'x');\n"
                                    "INSERT INTO T_SAME VALUES (3, 'x');\n"));
    auto table = MakeTable(own.Db(), {}, QStringLiteral("select RDB$DB_KEY DB_KEY, K, S from T_SAME order by K"));
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("K"), 2));
    // Moves to the middle one of the three rows (2, 'x'), so that a write hitting the first or the
    // last of them would be noticed.
    table->Next();
    const QString key = table->FieldByName(QStringLiteral("DB_KEY"))->AsString();
    table->Edit();
    table->FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral("neu"));
    table->Post();
    EXPECT_EQ(table->FieldByName(QStringLiteral("DB_KEY"))->AsString(), key);
    EXPECT_EQ(table->FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("neu"));
    // In key order the rows are K = 1, three times K = 2, and K = 3. The edited one is the second
    // of the three and so has index 2, while all others keep x.
    EXPECT_EQ(QueryTexts(own.Db(), QStringLiteral("select S from T_SAME order by K, RDB$DB_KEY")),
              (QStringList{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("neu"), QStringLiteral("x"),
                           QStringLiteral("x")}));
    // One more K = 2 row and then K = 3 have to follow, which shows that the edit did not disturb
    // the place in the order.
    table->Next();
    EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 2);
    table->Next();
    EXPECT_EQ(table->FieldByName(QStringLiteral("K"))->AsInteger(), 3);
}

TEST(TableSearch, TheDetailFollowsTheMasterRow)
{
    auto master = MakeTable(Db(), {}, QStringLiteral("select KDNR, NAME from KUNDEN where KDNR <= 12"));
    // Declared between master and detail, so that it is destroyed after the detail that points to
    // it and before the master it refers to.
    ds::DataSource source(master.get());
    auto detail = MakeTable(Db(), QStringLiteral("KONTAKTE"));
    detail->Satzarten().Add(QStringLiteral("KDNR"), 0);
    detail->SetMasterFields(QStringLiteral("KDNR"));
    detail->SetDetailfields(QStringLiteral("KDNR"));
    detail->SetMasterSource(&source);
    master->Open();
    detail->Open();
    // The demo data gives a customer kdnr % 4 contacts: customer 7 has three, customers 4, 8 and
    // 12 have none. The twelve rows therefore also cover a detail that becomes empty and fills
    // again.
    for (int kdnr = 1; kdnr <= 12; ++kdnr) {
        SCOPED_TRACE(kdnr);
        EXPECT_EQ(Kdnr(*master), kdnr);
        const Walk contacts = WalkForward(*detail, QStringLiteral("KDNR"));
        EXPECT_EQ(contacts.values, QStringList(kdnr % 4, QString::number(kdnr)));
        // Moving the master is all that happens here. The detail has to select its new rows on its
        // own, as nothing reopens or refreshes it.
        master->Next();
    }
}

TEST(TableSearch, KeyValuesAreConvertedToTheirFieldTypes)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    struct Case {
        const char* field;
        QVariant value;
        QVariant expected;
    };
    // Numbers keep what can be read, so 12abc gives 12 and 7.9 is cut to 7. Texts with a decimal
    // comma become fractions, dates become day numbers, and a number given for a date passes
    // unchanged, fraction included. A value for an unknown field is handed back as it came.
    const Case cases[] = {
        {"KDNR", QStringLiteral("12abc"), 12},
        {"KDNR", 7.9, 7},
        {"UMSATZ", QStringLiteral("1,5"), 1.5},
        {"RABATT", QStringLiteral("2,25"), 2.25},
        {"GEBURTSTAG", QStringLiteral("24.12.2023"), EncodeDate(2023, 12, 24)},
        {"GEBURTSTAG", QDate(2020, 2, 29), EncodeDate(2020, 2, 29)},
        {"GEBURTSTAG", 45000.5, 45000.5},
        {"NAME", 42, 42},
        {"NO_SUCH", QStringLiteral("x"), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QVariant converted = table->ConvertValue(QString::fromUtf8(c.field), c.value);
        // Compared as texts, so this checks the value and leaves the type of the result open.
        EXPECT_EQ(converted.toString(), c.expected.toString());
    }
    const QVariantList list =
        table->ConvertKeyValues(QStringLiteral("KDNR;NO_SUCH;UMSATZ"), QVariantList{QStringLiteral("5"), QStringLiteral("7"),
                                                                                    QStringLiteral("2,5")})
            .toList();
    // Values are matched to fields by position. The unknown field keeps its value and its place,
    // so UMSATZ still gets the third one.
    EXPECT_EQ(list, (QVariantList{5, QStringLiteral("7"), 2.5}));
    // A single field with a single value gives a plain value and not a list of one.
    EXPECT_EQ(table->ConvertKeyValues(QStringLiteral("KDNR"), QStringLiteral("9")), QVariant(9));

    table->Locate(QStringLiteral("KDNR"), 10);
    const QVariantList current = table->CurrentKeyValues(QStringLiteral("KDNR;NAME;NO_SUCH")).toList();
    ASSERT_EQ(current.size(), 3);
    EXPECT_EQ(current[0], QVariant(10));
    EXPECT_EQ(current[1].toString(), table->FieldByName(QStringLiteral("NAME"))->AsString());
    // An unknown field holds its place with an invalid value, so the list stays as long as the
    // field list and positions still match.
    EXPECT_FALSE(current[2].isValid());
}

TEST(TableSearch, SplitListKeepsQuotedItemsWhole)
{
    struct Case {
        const char* text;
        char separator;
        bool keepQuotes;
        QStringList expected;
    };
    // A separator inside quotes does not split, and blanks around an item are dropped while those
    // inside stay, as in NAME DESC. A doubled quote stands for one quote character, and keepQuotes
    // leaves the outer quotes on the item. An empty text gives no item at all, not one empty item.
    const Case cases[] = {
        {"A;B", ';', false, {"A", "B"}},
        {"  \"x;y\" ; z", ';', false, {"x;y", "z"}},
        {"\"x;y\";z", ';', true, {"\"x;y\"", "z"}},
        {"\"say \"\"hi\"\"\",b", ',', false, {"say \"hi\"", "b"}},
        {"NAME DESC, KDNR", ',', false, {"NAME DESC", "KDNR"}},
        {"", ';', false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with an old entry to show that the result replaces the list. For the empty text
        // this means that the list is cleared.
        QStringList list{QStringLiteral("old")};
        TsCustomTable::SplitList(QString::fromUtf8(c.text), QLatin1Char(c.separator), list, c.keepQuotes);
        EXPECT_EQ(list, c.expected);
    }
}

} // namespace

namespace {

TEST(TableSearch, TheKeySearchAsksBeforeCreatingAndALookupAnswersWhetherTheRowExists)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("KDNR"), QStringLiteral("17")));
    ScriptedMsgBox boxes;
    // The answer has to be in place before the call, because the question is asked while Lookup
    // runs.
    boxes.answer(mrNo);
    // An empty key value together with kxFindEdit leads to the question whether to create a row.
    // With No the lookup returns false, and the checks after it show that no insert was begun and
    // that the row is still 17.
    EXPECT_EQ(table->Lookup(QStringLiteral("KDNR"), QString(), QStringLiteral("kxFindEdit")), QVariant(false));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2537"));
    EXPECT_EQ(table->State(), ds::DataSetState::Browse);
    EXPECT_EQ(Kdnr(*table), 17);
    EXPECT_EQ(table->Lookup(QStringLiteral("KDNR"), 17, QStringLiteral("NAME")), QVariant(true));
    EXPECT_EQ(table->Lookup(QStringLiteral("KDNR"), 999999, QStringLiteral("NAME")), QVariant(false));
    // Neither the successful lookup nor the one for 999999 may move the cursor, unlike Locate,
    // which goes to the row it finds.
    EXPECT_EQ(Kdnr(*table), 17);
}

} // namespace
