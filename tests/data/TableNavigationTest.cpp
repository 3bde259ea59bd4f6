// Keyed navigation: the conditions and orders it builds, walks across many trimmed
// windows, the last row read in reversed order, the window sizes, the filters.

#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"

#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

fb::Database& Db()
{
    return TestDatabase::Shared().Db();
}

// The condition is pasted into the statement as it is, and the default keeps the where clause
// valid when the caller wants the whole table counted.
int Count(const QString& condition = QStringLiteral("1 = 1"))
{
    return QueryValue(Db(), QStringLiteral("select count(*) from KUNDEN where ") + condition).toInt();
}

// The marker for a missing condition lets a case table tell a condition that was not built from
// one that exists with an empty text.
QString Condition(fb::Statement& query, const QString& name)
{
    const fb::SqlCondition* condition = query.Conditions().Find(name);
    return condition ? condition->text : QStringLiteral("<none>");
}

// Every row exactly once: the walk's values are distinct and as many as the rows.
void ExpectEveryRowOnce(const QStringList& values, int rows)
{
    // Both checks are needed. With three rows the values 1, 1, 3 have the right size but only two
    // distinct members, so the size alone would miss a row read twice in place of another.
    EXPECT_EQ(values.size(), rows);
    EXPECT_EQ(QSet<QString>(values.begin(), values.end()).size(), rows);
}

// The texts are compared character by character, so the double blank after an operator and the
// blank behind each closing bracket are part of what is expected.
TEST(TableNavigation, KeyConditionsCompareWithTheAnchorRow)
{
    struct Case {
        const char* keys;
        const char* next;
        const char* prior;
        const char* locate;
        const char* skip;
        const char* order;
        const char* reversed;
    };
    // For "NAME, KDNR desc" the next row has a greater NAME, or the same NAME and a smaller KDNR
    // because that key descends; the prior row turns each unequal comparison round. Skip is the
    // next condition with equality allowed on the last key. Locate compares in the same direction
    // but with the L$O$ parameters, which hold the searched values, while the others take the P$O$
    // parameters.
    const Case cases[] = {
        {"KDNR", "(KDNR >  :P$O$KDNR) ", "(KDNR <  :P$O$KDNR) ", "(KDNR >=  :L$O$KDNR) ", "(KDNR >=  :P$O$KDNR) ",
         "KDNR", "KDNR desc"},
        {"NAME, KDNR desc",
         "(NAME >  :P$O$NAME)  or (KDNR <  :P$O$KDNR and NAME =  :P$O$NAME) ",
         "(NAME <  :P$O$NAME)  or (KDNR >  :P$O$KDNR and NAME =  :P$O$NAME) ",
         "(NAME >  :L$O$NAME)  or (KDNR <=  :L$O$KDNR and NAME =  :L$O$NAME) ",
         "(NAME >  :P$O$NAME)  or (KDNR <=  :P$O$KDNR and NAME =  :P$O$NAME) ", "NAME, KDNR desc", "NAME desc, KDNR"},
        // Only the last key may equal the searched values: "at or after" in key order.
        {"ORT;NAME;KDNR",
         "(ORT >  :P$O$ORT)  or (NAME >  :P$O$NAME and ORT =  :P$O$ORT)  or "
         "(KDNR >  :P$O$KDNR and NAME =  :P$O$NAME and ORT =  :P$O$ORT) ",
         "(ORT <  :P$O$ORT)  or (NAME <  :P$O$NAME and ORT =  :P$O$ORT)  or "
         "(KDNR <  :P$O$KDNR and NAME =  :P$O$NAME and ORT =  :P$O$ORT) ",
         "(ORT >  :L$O$ORT)  or (NAME >  :L$O$NAME and ORT =  :L$O$ORT)  or "
         "(KDNR >=  :L$O$KDNR and NAME =  :L$O$NAME and ORT =  :L$O$ORT) ",
         "(ORT >  :P$O$ORT)  or (NAME >  :P$O$NAME and ORT =  :P$O$ORT)  or "
         "(KDNR >=  :P$O$KDNR and NAME =  :P$O$NAME and ORT =  :P$O$ORT) ",
         "ORT, NAME, KDNR", "ORT desc, NAME desc, KDNR desc"},
        // An order item may be a field number.
        // The unique key behind an order that is not total; searches leave it out.
        {"2 DESC", "(NAME <  :P$O$NAME)  or (KDNR >  :P$O$KDNR and NAME =  :P$O$NAME) ",
         "(NAME >  :P$O$NAME)  or (KDNR <  :P$O$KDNR and NAME =  :P$O$NAME) ", "(NAME <=  :L$O$NAME) ",
         "(NAME <  :P$O$NAME)  or (KDNR >=  :P$O$KDNR and NAME =  :P$O$NAME) ", "NAME desc, KDNR", "NAME, KDNR desc"},
        // A name that is no field and no field number leaves no keys at all.
        {"NO_SUCH, KDNR", "<none>", "<none>", "<none>", "<none>", "", ""},
        {"0", "<none>", "<none>", "<none>", "<none>", "", ""},
    };
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    fb::Statement& query = table->LocateQuery();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        TableTestPeer::BuildConditions(*table, query, QString::fromUtf8(c.keys), {});
        EXPECT_EQ(Condition(query, QStringLiteral("NEXTRECORD")), QString::fromUtf8(c.next));
        EXPECT_EQ(Condition(query, QStringLiteral("PRIORRECORD")), QString::fromUtf8(c.prior));
        EXPECT_EQ(Condition(query, QStringLiteral("LOCATERECORD")), QString::fromUtf8(c.locate));
        EXPECT_EQ(Condition(query, QStringLiteral("SKIP")), QString::fromUtf8(c.skip));
        // The order is built from the keys that the BuildConditions call above has left in the
        // table, as no key list is passed here. The two calls must stay in this sequence.
        EXPECT_EQ(TableTestPeer::BuildOrderBy(*table, false), QString::fromUtf8(c.order));
        EXPECT_EQ(TableTestPeer::BuildOrderBy(*table, true), QString::fromUtf8(c.reversed));
    }
}

TEST(TableNavigation, EqualityConditionsFollowTheLocateOptions)
{
    struct Case {
        bool caseInsensitive;
        bool partialKey;
        const char* expected;
    };
    // The two options act independently, hence four combinations: partialKey turns the equals sign
    // into "starting with", and caseInsensitive wraps both the field and its parameter in Upper,
    // so that neither side keeps its own case.
    const Case cases[] = {
        {false, false, "NAME = :L$O$NAME and ORT = :L$O$ORT"},
        {true, false, "Upper(NAME) = Upper(:L$O$NAME) and Upper(ORT) = Upper(:L$O$ORT)"},
        {false, true, "NAME starting with :L$O$NAME and ORT starting with :L$O$ORT"},
        {true, true, "Upper(NAME) starting with Upper(:L$O$NAME) and Upper(ORT) starting with Upper(:L$O$ORT)"},
    };
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ds::LocateOptions options;
        options.caseInsensitive = c.caseInsensitive;
        options.partialKey = c.partialKey;
        TableTestPeer::BuildConditions(*table, table->LocateQuery(), QStringLiteral("NAME;ORT"), options);
        EXPECT_EQ(Condition(table->LocateQuery(), QStringLiteral("LOCATEEQ")), QString::fromUtf8(c.expected));
    }
}

TEST(TableNavigation, StandingConditionsComeFromSatzartenAndFilters)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Satzarten().Add(QStringLiteral("LAND"), QStringLiteral("D"));
    table->Satzarten().Add(QStringLiteral("BONITAET"), 2);
    // This entry is marked as a result and taken out again before Open, so the SATZARTEN condition
    // must name only LAND and BONITAET.
    table->Satzarten().Add(QStringLiteral("ERGEBNIS")).IsResult = true;
    table->SetMatchFilter(QStringLiteral("ORT starting with 'B'"));
    table->SetVIPFilter(QStringLiteral("UMSATZ > 100"));
    // Filtered is never switched on in this test, so the filter's condition is expected to be
    // there with its text but disabled.
    table->SetFilter(QStringLiteral("PLZ <> '10115'"));
    table->Satzarten().Remove(QStringLiteral("ERGEBNIS"));
    table->Open();
    const fb::SqlConditions& conditions = table->NextQuery().Conditions();
    struct Case {
        const char* name;
        const char* text;
        bool enabled;
    };
    const Case cases[] = {
        {"SATZARTEN", "LAND = :LAND and BONITAET = :BONITAET", true},
        {"MATCHCODE", "ORT starting with 'B'", true},
        {"VIP", "UMSATZ > 100", true},
        {"FILTER", "PLZ <> '10115'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fb::SqlCondition* condition = conditions.Find(QString::fromUtf8(c.name));
        // The lines below dereference the pointer, so a missing condition has to end the test
        // here.
        ASSERT_NE(condition, nullptr);
        EXPECT_EQ(condition->text, QString::fromUtf8(c.text));
        EXPECT_EQ(condition->enabled, c.enabled);
    }
    // The enabled conditions written out with their values, to be counted by the server itself.
    // The PLZ filter is left out because it is disabled; if the table applied it all the same, the
    // walk could come out shorter than this count.
    const QString where = QStringLiteral("LAND = 'D' and BONITAET = 2 and ORT starting with 'B' and UMSATZ > 100");
    EXPECT_EQ(WalkForward(*table, QStringLiteral("KDNR")).values.size(), Count(where));
}

TEST(TableNavigation, WalksFindEveryRowOnceAcrossTrimmedWindows)
{
    struct Case {
        const char* what;
        const char* sql;
        int bufferChunks;
        bool keysUnique;
    };
    // The sizes are small against the number of rows, so each walk has to drop rows at one end of
    // its window and read on at the other many times.
    const Case cases[] = {
        {"primary key", "", 10, true},
        {"name and number, descending", "select * from KUNDEN order by NAME desc, KDNR desc", 7, true},
        // Names shared by about 75 rows each: the unique key behind them orders the ties.
        {"shared names", "select * from KUNDEN order by NAME", 10, true},
        {"shared names, field number", "select KDNR, NAME, ORT from KUNDEN order by 2", 30, true},
    };
    const int rows = Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = MakeTable(Db(), QStringLiteral("KUNDEN"), QString::fromUtf8(c.sql));
        table->SetBufferchunks(c.bufferChunks);
        table->Open();
        const Walk forward = WalkForward(*table, QStringLiteral("KDNR"));
        ExpectEveryRowOnce(forward.values, rows);
        // The backward walk uses the same open table after the forward walk, so it also covers
        // turning round after a complete pass.
        const Walk backward = WalkBackward(*table, QStringLiteral("KDNR"));
        ExpectEveryRowOnce(backward.values, rows);
        if (c.keysUnique) {
            // The window may exceed its set size by up to six rows: 16 for a size of 10, 13 for a
            // size of 7. Without this bound a table that kept all its rows would pass the other
            // checks too.
            EXPECT_LE(forward.maxBuffered, c.bufferChunks + 6);
            EXPECT_LE(backward.maxBuffered, c.bufferChunks + 6);
            // The backward walk collects its values from the last row to the first. Turned round
            // they must match the forward walk exactly, which also shows that rows with the same
            // NAME keep one fixed order in both directions.
            QStringList reversed(backward.values.rbegin(), backward.values.rend());
            EXPECT_EQ(reversed, forward.values);
        }
    }
}

TEST(TableNavigation, BackAndForthReadsTheSameRowsAsTheDatabaseOrder)
{
    auto table = MakeTable(Db(), {}, QStringLiteral("select KDNR, NAME from KUNDEN order by NAME, KDNR"));
    table->SetBufferchunks(8);
    table->Open();
    // The reference: the whole order read once.
    const QStringList order = WalkForward(*table, QStringLiteral("KDNR")).values;
    // The walk above has moved the table through all its rows. The position counted below starts
    // at 0, so the table has to return to the first row before the moves begin.
    table->First();
    int position = 0;
    // The positions reached are 40, 15, 75, 5, 305, 293, 298 and 0. The long jumps leave the
    // window of 8 rows far behind in either direction, the short ones may be served from rows
    // still stored, and the last move ends on the first row again. A new list must keep every
    // position within the result, because each move is expected to be carried out in full.
    const int moves[] = {40, -25, 60, -70, 300, -12, 5, -298};
    for (int move : moves) {
        SCOPED_TRACE(move);
        EXPECT_EQ(table->MoveBy(move), move);
        position += move;
        EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsString(), order[position]);
        EXPECT_LE(table->StoredRowCount(), table->Bufferchunks() + 6);
    }
}

// Comments anywhere in the statement keep their meaning: every step of a walk in
// both directions follows the server's order of the statement.
TEST(TableNavigation, CommentsInTheStatementLeaveTheOrderAlone)
{
    struct Case {
        const char* sql;
        const char* reference; // the same rows in the order the table must show them
    };
    // A line comment that ends the statement without a line break would swallow whatever is put
    // straight behind it, such as a key condition or an order. The middle case ends this way
    // without an order, the last one ends so behind its order. The last reference names KDNR after
    // NAME, because the table puts its unique key behind names that are not unique.
    const Case cases[] = {
        {"select KDNR, NAME from KUNDEN where KDNR > 100 -- note\r\norder by NAME desc, KDNR",
         "select KDNR, NAME from KUNDEN where KDNR > 100 -- note\r\norder by NAME desc, KDNR"},
        // Without an order the table reads by its key.
        {"select KDNR, NAME from KUNDEN where KDNR > 100 -- note",
         "select KDNR, NAME from KUNDEN where KDNR > 100 order by KDNR"},
        {"-- Kunden\r\n/* alle */ select KDNR, NAME from KUNDEN -- Liste\r\nwhere KDNR > 2900 /* Ende */\r\n"
         "order by NAME -- Name",
         "select KDNR from KUNDEN where KDNR > 2900 order by NAME, KDNR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QStringList expected = QueryTexts(Db(), QString::fromUtf8(c.reference));
        // The steps at the end go back 50 rows from the last one and index the list at size - 51,
        // so a shorter result would read outside it. More than 60 rows also exceed the 13 that the
        // window may hold.
        ASSERT_GT(expected.size(), 60);
        auto table = MakeTable(Db(), {}, QString::fromUtf8(c.sql));
        table->SetBufferchunks(7);
        table->Open();
        // Keys must have been found in spite of the comments. Otherwise the walks would not test
        // the keyed statements, and a table reading straight through could still show the right
        // order.
        EXPECT_FALSE(table->NavKeys().empty());
        const Walk forward = WalkForward(*table, QStringLiteral("KDNR"));
        EXPECT_EQ(forward.values, expected);
        EXPECT_LE(forward.maxBuffered, 7 + 6);
        const Walk backward = WalkBackward(*table, QStringLiteral("KDNR"));
        EXPECT_EQ(QStringList(backward.values.rbegin(), backward.values.rend()), expected);
        table->Last();
        EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsString(), expected.back());
        EXPECT_LE(table->StoredRowCount(), 7 + 6);
        // Refresh and a step back past the window read with the keyed statements.
        table->MoveBy(-20);
        EXPECT_NO_THROW(table->Refresh());
        // The last row has the index size - 1, so 20 rows back is size - 21, and the 30 further
        // rows below lead to size - 51. The Refresh in between must leave the table on its row.
        EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsString(), expected[expected.size() - 21]);
        EXPECT_EQ(table->MoveBy(-30), -30);
        EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsString(), expected[expected.size() - 51]);
    }
}

TEST(TableNavigation, TheLastRowComesFromOneReversedRead)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    table->Last();
    EXPECT_TRUE(table->Eof());
    // Comparing KDNR with the row count works because the customers are numbered from 1 without
    // gaps. The other tests that compare KDNR with a count or a position rest on the same data.
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), Count());
    // One row fetched in reversed order and one row stored show that Last did not read through the
    // table to get to its end.
    EXPECT_EQ(table->LastFetchDescending(), 1);
    EXPECT_EQ(table->StoredRowCount(), 1);
    EXPECT_TRUE(table->AtEnd());
    table->Prior();
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), Count() - 1);
    table->Next();
    // The first Next returns from the row before to the last one. The second finds nothing behind
    // it, so Eof is set while the last row stays current.
    table->Next();
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), Count());
    table->First();
    EXPECT_TRUE(table->Bof());
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 1);
    // There is nothing before the first row, so Prior leaves the table on it.
    table->Prior();
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 1);
}

TEST(TableNavigation, WithoutKeysTheLastRowIsReadThrough)
{
    // Ordering by an expression gives no field to compare with, so the table has no navigation
    // keys and can neither reverse the order nor start in the middle. Last then has to fetch all
    // 50 rows, and as all of them stay stored the window touches both the start and the end.
    auto table = MakeTable(Db(), {}, QStringLiteral("select KDNR, NAME from KUNDEN where KDNR <= 50 order by upper(NAME)"));
    table->Open();
    EXPECT_TRUE(table->NavKeys().empty());
    table->Last();
    EXPECT_EQ(table->StoredRowCount(), 50);
    EXPECT_TRUE(table->AtStart());
    EXPECT_TRUE(table->AtEnd());
}

TEST(TableNavigation, TheWindowSizeFollowsBufferchunks)
{
    // A negative size keeps every row, and the first row needs no new read then.
    auto keepAll = MakeTable(Db(), QStringLiteral("KUNDEN"));
    keepAll->SetBufferchunks(-1);
    int calculated = 0;
    // The handler counts the rows taken from the database, which makes a second read visible even
    // when the number of stored rows stays the same.
    keepAll->OnCalcRecord = [&calculated](TsCustomTable&) { ++calculated; };
    keepAll->Open();
    // Starting on the first row, 120 steps forward need 121 rows. Going back to the first row must
    // then leave both the stored rows and the calculated count at 121.
    EXPECT_EQ(keepAll->MoveBy(120), 120);
    EXPECT_EQ(keepAll->StoredRowCount(), 121);
    keepAll->First();
    EXPECT_EQ(keepAll->StoredRowCount(), 121);
    EXPECT_EQ(calculated, 121); // once per row taken from the database
    EXPECT_EQ(keepAll->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 1);
    // After the last row the kept window no longer starts at the first row.
    keepAll->Last();
    keepAll->First();
    EXPECT_EQ(keepAll->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 1);

    // At least twice the rows a view shows.
    auto shown = MakeTable(Db(), QStringLiteral("KUNDEN"));
    shown->SetVisibleRows(15);
    shown->Open();
    // 40 steps pass 41 rows, more than the window of 30, so rows have to be dropped and the stored
    // count equals the size exactly.
    shown->MoveBy(40);
    EXPECT_EQ(shown->Bufferchunks(), 30);
    EXPECT_EQ(shown->StoredRowCount(), 30);
}

TEST(TableNavigation, UniDirectionalReadsForwardOnly)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->SetUniDirectional(true);
    table->SetBufferchunks(5);
    table->Open();
    EXPECT_TRUE(table->NavKeys().empty());
    // The table now stands on row 21 and its five stored rows are 17 to 21. Four steps back reach
    // 17, the oldest row still held; a further step moves by 0, because a table reading forward
    // only cannot fetch rows it has dropped.
    table->MoveBy(20);
    EXPECT_EQ(table->StoredRowCount(), 5);
    table->MoveBy(-4);
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 17);
    EXPECT_EQ(table->MoveBy(-1), 0); // the first buffered row has nothing before it
    table->Last();
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), Count());
    // Last has run through every remaining row, and the window must have been trimmed on the way.
    EXPECT_LE(table->StoredRowCount(), 5);
}

TEST(TableNavigation, TheOpenOptionChoosesTheFirstPosition)
{
    auto last = MakeTable(Db(), QStringLiteral("KUNDEN"));
    last->SetopenOption(TsCustomTable::poLast);
    last->Open();
    EXPECT_EQ(last->FieldByName(QStringLiteral("KDNR"))->AsInteger(), Count());

    // Without keys there is no cheap last row: the table opens on the first.
    auto noKeys = MakeTable(Db(), {}, QStringLiteral("select KDNR from KUNDEN order by upper(NAME)"));
    noKeys->SetopenOption(TsCustomTable::poLast);
    noKeys->Open();
    // The table itself has set its option back to poFirst, so a caller reading it afterwards sees
    // the position really taken. A single stored row shows that the result was not read through in
    // search of its end.
    EXPECT_EQ(noKeys->openOption(), TsCustomTable::poFirst);
    EXPECT_EQ(noKeys->StoredRowCount(), 1);
}

TEST(TableNavigation, TheFilterAppliesWhileFilteredIsOn)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    table->SetFilter(QStringLiteral("ORT = 'Köln'"));
    // The filter is set but not switched on, so the walk must still find all rows.
    EXPECT_EQ(WalkForward(*table, QStringLiteral("KDNR")).values.size(), Count());
    table->SetFiltered(true);
    const Walk cologne = WalkForward(*table, QStringLiteral("ORT"));
    EXPECT_EQ(cologne.values.size(), Count(QStringLiteral("ORT = 'Köln'")));
    // Exactly one distinct town also fails for an empty walk, which would give 0.
    EXPECT_EQ(QSet<QString>(cologne.values.begin(), cologne.values.end()).size(), 1);
    // While Filtered is on, a changed filter has to reach the next walk without the table being
    // closed and opened again.
    table->SetFilter(QStringLiteral("LAND = 'CH'"));
    EXPECT_EQ(WalkForward(*table, QStringLiteral("KDNR")).values.size(), Count(QStringLiteral("LAND = 'CH'")));
    table->SetFiltered(false);
    EXPECT_EQ(WalkForward(*table, QStringLiteral("KDNR")).values.size(), Count());
}

} // namespace

namespace {

// The stored values of the current row against the same row read by a statement of
// its own and normalised: type and value alike.
void ExpectStoredAsNormalized(TsTable& table, fb::Statement& reference, QSet<int>& seen)
{
    const int row = table.CurrentStoredRow();
    for (int i = 0; i < table.FieldCount(); ++i) {
        const ds::Field* field = table.Fields(i);
        SCOPED_TRACE(field->FieldName().toStdString());
        // Columns are matched by name, so the table and the reference statement need not deliver
        // them in the same sequence.
        const int column = reference.ColumnIndex(field->FieldName());
        ASSERT_GE(column, 0);
        const QVariant expected = ds::NormalizeValue(field->DataType(), field->Size(), reference.Value(column));
        const QVariant stored = table.StoredValue(row, i);
        // The type is compared on its own because two QVariants of different numeric types can
        // compare equal, an integer 5 and a floating 5.0 for example.
        EXPECT_EQ(stored.typeId(), expected.typeId());
        EXPECT_EQ(stored, expected);
        if (stored.isValid())
            seen.insert(i);
    }
}

} // namespace

TEST(TableNavigation, FetchedRowsHoldTheNormalizedValueOfEveryColumn)
{
    struct Case {
        const char* what;
        const char* sql; // ordered by KDNR, as the table reads it
    };
    const Case cases[] = {
        {"every column of KUNDEN", "select * from KUNDEN order by KDNR"},
        {"padded text, scaled and exact numbers",
         "select KDNR, cast(LAND as char(8)) as LANDLANG, cast(RABATT as numeric(9,4)) as RABATT4,"
         " cast(UMSATZ as numeric(15,2)) as UMSATZ2, cast(BONITAET as integer) as STUFE,"
         " cast(BEMERKUNG as varchar(200)) as NOTIZ from KUNDEN order by KDNR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromUtf8(c.sql);
        auto table = MakeTable(Db(), QStringLiteral("KUNDEN"), sql);
        // With five rows in the window and up to 60 compared, most rows are checked after older
        // ones have been dropped, so values that ended up in the wrong stored row would show.
        table->SetBufferchunks(5);
        fb::Transaction transaction(&Db(), {QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        transaction.StartTransaction();
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "forward" : "backward");
            // Closing first gives each direction an empty window, so the backward pass cannot use
            // rows that the forward pass has fetched.
            table->Close();
            table->Open();
            fb::Statement reference(&Db(), &transaction);
            // Appending the word is enough to reverse the reference, because each statement in the
            // table above ends with its only order key. A new case must end the same way.
            reference.SetSQL(forward ? sql : sql + QStringLiteral(" desc"));
            reference.ExecQuery();
            if (forward)
                table->First();
            else
                table->Last();
            QSet<int> seen;
            for (int n = 0; n < 60 && !(forward ? table->Eof() : table->Bof()); ++n) {
                // The statement stands before its first row after ExecQuery, while the table is
                // already on its first or last one. Hence the reference advances at the top of the
                // loop and the table at the bottom; any other sequence would compare neighbouring
                // rows.
                ASSERT_TRUE(reference.Next());
                // A failed ASSERT inside the helper only leaves the helper. This wrapper makes it
                // end the test as well, instead of repeating the same failure for each further
                // row.
                ASSERT_NO_FATAL_FAILURE(ExpectStoredAsNormalized(*table, reference, seen));
                if (forward)
                    table->Next();
                else
                    table->Prior();
            }
            // Every field met a value: each column type was read at least once.
            EXPECT_EQ(seen.size(), table->FieldCount());
            reference.Close();
        }
        transaction.Commit();
    }
}
