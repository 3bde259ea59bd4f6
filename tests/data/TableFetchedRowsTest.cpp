// Rows as the server sent them: a memo is read when it is first shown, in the
// transaction that fetched its row - or, when that transaction ends while the row
// stays in the window, just before it ends. A value once shown never changes.

#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"

#include "platform/dataset/DataSetTableModel.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QCoreApplication>
#include <QTableView>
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

// Checks that every row of the window shows its memo as the database holds it; the
// number of memos that begin with `mark` and are not empty.
int WindowMemosAsInDatabase(TsTable& table, fb::Database& db, const QString& mark)
{
    const int kdnr = table.FieldIndex(QStringLiteral("KDNR"));
    const int memo = table.FieldIndex(QStringLiteral("BEMERKUNG"));
    int memos = 0;
    for (int row = 0; row < table.StoredRowCount(); ++row) {
        const int number = table.StoredValue(row, kdnr).toInt();
        const QString text = table.StoredValue(row, memo).toString();
        EXPECT_EQ(text, MemoInDatabase(db, number)) << number;
        memos += !text.isEmpty() && text.startsWith(mark) ? 1 : 0;
    }
    return memos;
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
        EXPECT_GE(WindowMemosAsInDatabase(*table, db, QString()), 1);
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

// Another user changes the memos of rows in the window before they were shown, and
// the old record versions are collected; the ids the window holds lead nowhere now.
class TableFetchedRowsOfOthers : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = MakeTable(own_.Db(), QStringLiteral("KUNDEN"));
        table_->SetBufferchunks(30);
        table_->SetLocking(false);
        table_->Open();
        table_->MoveBy(25);
        table_->MoveBy(-25);
        ASSERT_GE(table_->StoredRowCount(), 25);
        ASSERT_EQ(Kdnr(*table_), 1);
        memo_ = table_->FieldIndex(QStringLiteral("BEMERKUNG"));
        name_ = table_->FieldIndex(QStringLiteral("NAME"));
        for (const QString& kdnr : QueryTexts(own_.Db(), QStringLiteral("select KDNR from KUNDEN where KDNR <= 25"
                                                                         " and BEMERKUNG is not null order by KDNR")))
            rowsWithMemo_.push_back(kdnr.toInt() - 1);
        ASSERT_GE(rowsWithMemo_.size(), 2u);
    }
    // User B rewrites the memo and the name of the first rows; a full read in a new
    // transaction sweeps the old versions away.
    void OtherUserRewritesFirstRows(const QString& where = QStringLiteral("KDNR <= 25"))
    {
        auto other = own_.NewConnection();
        RunStatement(*other, QStringLiteral("update KUNDEN set BEMERKUNG = 'neu ' || KDNR, NAME = 'B ' || KDNR"
                                            " where ") + where);
        QueryValue(*other, QStringLiteral("select count(*) from KUNDEN where BEMERKUNG is not null"));
        QueryValue(own_.Db(), QStringLiteral("select count(*) from KUNDEN where BEMERKUNG is not null"));
    }
    static QString New(int row) { return QStringLiteral("neu %1").arg(row + 1); }

    TestDatabase own_;
    std::unique_ptr<TsTable> table_;
    int memo_ = -1;
    int name_ = -1;
    std::vector<int> rowsWithMemo_; // window positions of rows that had a memo
};

TEST_F(TableFetchedRowsOfOthers, AMemoNeverShownIsReadFreshOnceItsVersionIsGone)
{
    const int shownName = rowsWithMemo_[1];
    const QString name = table_->StoredValue(shownName, name_).toString();
    OtherUserRewritesFirstRows();
    // The name once shown stays; what was never shown comes as the row is now.
    EXPECT_EQ(table_->StoredValue(shownName, memo_).toString(), New(shownName));
    EXPECT_EQ(table_->StoredValue(shownName, name_).toString(), name);
    const int other = rowsWithMemo_[0];
    EXPECT_EQ(table_->StoredValue(other, memo_).toString(), New(other));
    EXPECT_EQ(table_->StoredValue(other, name_).toString(), QStringLiteral("B %1").arg(other + 1));
}

TEST_F(TableFetchedRowsOfOthers, AnEditWithoutLockStartsFromTheMemoAsCommittedNow)
{
    const int row = rowsWithMemo_[0];
    table_->MoveBy(row);
    OtherUserRewritesFirstRows();
    table_->Edit();
    EXPECT_EQ(Memo(*table_), New(row));
    table_->FieldByName(QStringLiteral("BEMERKUNG"))->SetValue(QStringLiteral("von A"));
    table_->Post();
    EXPECT_EQ(MemoInDatabase(own_.Db(), row + 1), QStringLiteral("von A"));
}

TEST_F(TableFetchedRowsOfOthers, ARowGoneMeanwhileGivesAMessageNotAServerError)
{
    const int row = rowsWithMemo_[0];
    OtherUserRewritesFirstRows();
    RunStatement(*own_.NewConnection(), QStringLiteral("delete from KUNDEN where KDNR = %1").arg(row + 1));
    QueryValue(own_.Db(), QStringLiteral("select count(*) from KUNDEN"));
    try {
        table_->StoredValue(row, memo_);
        FAIL() << "read a memo of a deleted row";
    } catch (const EDatabaseError& e) {
        FAIL() << e.what();
    } catch (const Exception& e) {
        EXPECT_EQ(e.id(), QStringLiteral("stable_2790"));
    }
    // Once told, the row's memo stays empty: a repainting grid does not ask again.
    EXPECT_EQ(table_->StoredValue(row, memo_), QVariant());
    // The next row still reads as it is now.
    EXPECT_EQ(table_->StoredValue(rowsWithMemo_[1], memo_).toString(), New(rowsWithMemo_[1]));
}

// The same gone row, read by a grid's model while the grid paints: the cell stays
// empty, no exception passes through the view, and the message is shown once after
// the paint.
TEST_F(TableFetchedRowsOfOthers, ARowGoneMeanwhileShowsItsMessageOnceFromAPaintingView)
{
    const int row = rowsWithMemo_[0];
    ds::DataSetTableModel model;
    model.SetDataSet(table_.get());
    int memoColumn = -1;
    for (int column = 0; column < model.columnCount(); ++column)
        if (model.headerData(column, Qt::Horizontal).toString() == table_->Fields(memo_)->DisplayLabel())
            memoColumn = column;
    ASSERT_GE(memoColumn, 0);
    OtherUserRewritesFirstRows();
    RunStatement(*own_.NewConnection(), QStringLiteral("delete from KUNDEN where KDNR = %1").arg(row + 1));
    QueryValue(own_.Db(), QStringLiteral("select count(*) from KUNDEN"));

    ScriptedMsgBox boxes;
    QTableView view;
    view.setModel(&model);
    view.resize(900, 700);
    view.show();
    view.scrollTo(model.index(row, memoColumn));
    EXPECT_NO_THROW(view.grab());
    EXPECT_NO_THROW(EXPECT_TRUE(model.data(model.index(row, memoColumn)).toString().isEmpty()));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2790"));
    EXPECT_FALSE(boxes.last().text.isEmpty());
    EXPECT_NO_THROW(view.grab());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.count(), 1) << "a repaint does not ask again";
}

// The forward read ends (reading back past the window's start) after another user
// changed the memos: the memos read before the end are the rows' texts as now.
TEST(TableFetchedRows, MemosReadAtTheEndOfTheirTransactionComeAsCommittedNow)
{
    TestDatabase own;
    auto table = MakeTable(own.Db(), QStringLiteral("KUNDEN"));
    table->SetBufferchunks(6);
    table->Open();
    table->MoveBy(42);
    auto other = own.NewConnection();
    RunStatement(*other, QStringLiteral("update KUNDEN set BEMERKUNG = 'neu ' || KDNR where BEMERKUNG is not null"));
    QueryValue(*other, QStringLiteral("select count(*) from KUNDEN where BEMERKUNG is not null"));
    table->MoveBy(-7);
    EXPECT_GE(WindowMemosAsInDatabase(*table, own.Db(), QStringLiteral("neu ")), 1);
}

// Without key fields a changed row cannot be found again: the memo gives a message
// once and then stays empty.
TEST(TableFetchedRows, AGoneMemoOfATableWithoutKeysGivesAMessageOnce)
{
    TestDatabase own(QStringLiteral("create table T_MEMO (A integer, M blob sub_type 1);"
                                    "insert into T_MEMO values (1, 'eins');"
                                    "insert into T_MEMO values (2, 'zwei');"));
    auto table = MakeTable(own.Db(), QStringLiteral("T_MEMO"));
    table->Open();
    table->Next();
    ASSERT_EQ(table->StoredRowCount(), 2);
    auto other = own.NewConnection();
    RunStatement(*other, QStringLiteral("update T_MEMO set M = 'neu'"));
    QueryValue(*other, QStringLiteral("select count(*) from T_MEMO where M is not null"));
    const int memo = table->FieldIndex(QStringLiteral("M"));
    try {
        table->StoredValue(1, memo);
        FAIL() << "read a memo of a changed row without key";
    } catch (const EDatabaseError& e) {
        FAIL() << e.what();
    } catch (const Exception& e) {
        EXPECT_EQ(e.id(), QStringLiteral("sTable_2560"));
    }
    EXPECT_EQ(table->StoredValue(1, memo), QVariant());
}
