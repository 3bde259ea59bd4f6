// Rows as the server sent them: a memo is read when it is first shown, in the
// transaction that fetched its row - or, when that transaction ends while the row
// stays in the window, just before it ends. A value once shown never changes.

#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

QString Memo(TsTable& table)
{
    return table.FieldByName(QStringLiteral("BEMERKUNG"))->AsString();
}

int Kdnr(TsTable& table)
{
    return table.FieldByName(QStringLiteral("KDNR"))->AsInteger();
}

QString MemoInDatabase(fb::Database& db, int kdnr)
{
    return QueryValue(db, QStringLiteral("select BEMERKUNG from KUNDEN where KDNR = %1").arg(kdnr)).toString();
}

// Steps that end the transaction of rows that stay in the window before their memo
// was shown (every tenth row has one): reading back just past the window's start
// ends the forward read, reading on after a search ends the search's read, reading
// forward past a window read backwards ends the backward read.
TEST(TableFetchedRows, MemosShowTheirRowsTextWhateverEndedTheirTransaction)
{
    fb::Database& db = TestDatabase::Shared().Db();
    struct Case {
        const char* what;
        std::function<void(TsTable&)> steps;
    };
    const Case cases[] = {
        {"back past the window", [](TsTable& t) { t.MoveBy(42); t.MoveBy(-7); }},
        {"on after a search", [](TsTable& t) { ASSERT_TRUE(t.Locate(QStringLiteral("KDNR"), 80)); t.MoveBy(3); }},
        {"on past a backward window", [](TsTable& t) { t.Last(); t.MoveBy(-16); t.MoveBy(8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = MakeTable(db, QStringLiteral("KUNDEN"));
        table->SetBufferchunks(6);
        table->Open();
        c.steps(*table);
        const int kdnr = table->FieldIndex(QStringLiteral("KDNR"));
        const int memo = table->FieldIndex(QStringLiteral("BEMERKUNG"));
        int memos = 0;
        for (int row = 0; row < table->StoredRowCount(); ++row) {
            const int number = table->StoredValue(row, kdnr).toInt();
            const QString text = table->StoredValue(row, memo).toString();
            EXPECT_EQ(text, MemoInDatabase(db, number)) << number;
            memos += text.isEmpty() ? 0 : 1;
        }
        EXPECT_GE(memos, 1);
    }
}

TEST(TableFetchedRows, AShownMemoStaysAsShownWhenOthersChangeIt)
{
    TestDatabase own;
    auto table = MakeTable(own.Db(), QStringLiteral("KUNDEN"));
    table->SetBufferchunks(6);
    table->Open();
    const int kdnr = QueryValue(own.Db(), QStringLiteral("select min(KDNR) from KUNDEN where BEMERKUNG is not null"
                                                         " and KDNR > 3")).toInt();
    table->MoveBy(kdnr - 1);
    ASSERT_EQ(Kdnr(*table), kdnr);
    const QString shown = Memo(*table);
    ASSERT_FALSE(shown.isEmpty());
    RunStatement(own.Db(), QStringLiteral("update KUNDEN set BEMERKUNG = 'anders' where KDNR = %1").arg(kdnr));
    // Moving on and back within the window and past it keeps what was shown.
    table->Next();
    table->Prior();
    EXPECT_EQ(Memo(*table), shown);
    table->MoveBy(20);
    table->MoveBy(-20);
    ASSERT_EQ(Kdnr(*table), kdnr);
    // A row read anew shows the new text.
    EXPECT_EQ(Memo(*table), QStringLiteral("anders"));
    table->Refresh();
    EXPECT_EQ(Memo(*table), QStringLiteral("anders"));
}

} // namespace
