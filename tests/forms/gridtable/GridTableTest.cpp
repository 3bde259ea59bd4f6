// The grid over the SQL table on the demo database's 3,000 customers: one
// screenful of rows that fills the grid, the table told how many rows show,
// keys, wheel and scroll bar reaching both ends with a window that stays small,
// and typing that puts the record into edit state.

#include "data/sTable.h"
#include "forms/sGrid.h"
#include "forms/sInplaceEdit.h"
#include "forms/sGridModel.h"
#include "forms/sNavBar.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/dbsupport/TestDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

constexpr int Customers = 3000;

// A dialog with a navigator bar and a grid over KUNDEN in key order.
struct CustomerGrid {
    explicit CustomerGrid(fb::Database& db, QSize size = QSize(520, 420),
                          const QString& sql = QStringLiteral("select KDNR, NAME, ORT from KUNDEN order by KDNR"))
    {
        table.SetDatabase(&db);
        table.SetTablename(QStringLiteral("KUNDEN"));
        table.SetSQLText(sql);
        form.resize(size);
        auto* layout = new QVBoxLayout(&form);
        bar = new TsNavBar(&form);
        bar->SetOptions(TsNavBar::TsNavBarOptions(TsNavBar::nbSave) | TsNavBar::nbFile);
        bar->SetDataSource(&source);
        layout->addWidget(bar);
        grid = new TsGrid(&form);
        grid->setObjectName(QStringLiteral("GR_1"));
        layout->addWidget(grid);
        grid->SetDataSource(&source);
        bar->Loaded();
        table.Open();
    }

    void show()
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        grid->setFocus();
        settle();
    }
    // Filling the screen after a move runs from the event loop.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(grid, Qt::Key(key), modifiers);
        settle();
    }
    void wheel(int notches)
    {
        const QPoint at = grid->viewport()->rect().center();
        QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
        settle();
    }

    int rowsThatFit() const { return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize(); }
    int shownRows() const { return grid->model()->rowCount(); }
    int number(int row) const { return grid->model()->index(row, 0).data().toInt(); }
    int current() const { return table.FieldByName(QStringLiteral("KDNR"))->AsInteger(); }
    int cursorLine() const { return grid->GridModel()->CursorLine(); }
    // The shown rows are consecutive customers.
    void expectConsecutiveFrom(int first) const
    {
        for (int row = 0; row < shownRows(); ++row)
            ASSERT_EQ(number(row), first + row) << "row " << row;
    }

    TsTable table;
    ds::DataSource source{&table};
    QDialog form;
    TsNavBar* bar = nullptr;
    TsGrid* grid = nullptr;
};

fb::Database& Db()
{
    return TestDatabase::Shared().Db();
}

TEST(GridOverTable, AfterShowTheGridHoldsAndFetchesTheRowsThatFit)
{
    CustomerGrid f(Db());
    f.show();
    const int fit = f.rowsThatFit();
    ASSERT_GT(fit, 10);
    EXPECT_EQ(f.grid->VisibleRowCount(), fit);
    EXPECT_EQ(f.table.VisibleRows(), fit);
    EXPECT_EQ(f.shownRows(), fit);
    f.expectConsecutiveFrom(1);
    EXPECT_EQ(f.cursorLine(), 0);

    // A taller grid shows more rows and says so; a smaller one fewer.
    f.form.resize(520, 700);
    f.settle();
    EXPECT_GT(f.rowsThatFit(), fit);
    EXPECT_EQ(f.shownRows(), f.rowsThatFit());
    EXPECT_EQ(f.table.VisibleRows(), f.rowsThatFit());
    f.expectConsecutiveFrom(1);
    f.form.resize(520, 300);
    f.settle();
    EXPECT_EQ(f.shownRows(), f.rowsThatFit());
    EXPECT_EQ(f.table.VisibleRows(), f.rowsThatFit());
}

// Date columns (dialect 1: date and time) show as dates, not as day numbers.
TEST(GridOverTable, DatesShowAsDates)
{
    CustomerGrid f(Db(), QSize(520, 420),
                   QStringLiteral("select KDNR, KUNDESEIT from KUNDEN where KUNDESEIT is not null order by KDNR"));
    f.show();
    ASSERT_GT(f.shownRows(), 0);
    const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$"));
    for (int row = 0; row < f.shownRows(); ++row) {
        const QString shown = f.grid->model()->index(row, 1).data().toString();
        EXPECT_TRUE(date.match(shown).hasMatch()) << shown.toStdString();
    }
}

TEST(GridOverTable, KeysAndWheelMoveThroughTheWholeResultWithASmallWindow)
{
    CustomerGrid f(Db());
    f.show();
    const int page = f.rowsThatFit();
    int largestWindow = 0;

    // Down walks line by line and then scrolls one row under the bottom line.
    for (int i = 0; i < page + 2; ++i)
        f.key(Qt::Key_Down);
    EXPECT_EQ(f.current(), page + 3);
    EXPECT_EQ(f.cursorLine(), page - 1);
    f.expectConsecutiveFrom(4);

    // PageDown to the end: every screen full and consecutive, the last row reached.
    for (int i = 0; i < Customers / page + 2; ++i) {
        f.key(Qt::Key_PageDown);
        ASSERT_EQ(f.shownRows(), page);
        f.expectConsecutiveFrom(f.number(0));
        largestWindow = std::max(largestWindow, f.table.StoredRowCount());
    }
    EXPECT_EQ(f.current(), Customers);
    EXPECT_EQ(f.number(page - 1), Customers);

    // Ctrl+Home and Ctrl+End go to the ends at once, each with a full screen.
    f.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.current(), 1);
    EXPECT_EQ(f.cursorLine(), 0);
    f.expectConsecutiveFrom(1);
    EXPECT_TRUE(f.table.Bof()) << "filling the screen leaves the data set on its first row";
    EXPECT_FALSE(f.bar->Button(QStringLiteral("PRIOR"))->isEnabled());
    f.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.current(), Customers);
    EXPECT_TRUE(f.table.Eof());
    EXPECT_FALSE(f.bar->Button(QStringLiteral("NEXT"))->isEnabled());
    EXPECT_EQ(f.cursorLine(), page - 1);
    ASSERT_EQ(f.shownRows(), page);
    f.expectConsecutiveFrom(Customers - page + 1);
    EXPECT_EQ(f.grid->currentIndex().row(), page - 1);

    // PageUp from the end, then the wheel: the rows move under the cursor's line.
    f.key(Qt::Key_PageUp);
    EXPECT_EQ(f.current(), Customers - page);
    EXPECT_EQ(f.cursorLine(), page - 1);
    f.wheel(-2);
    EXPECT_EQ(f.current(), Customers - page + 6);
    f.wheel(1);
    EXPECT_EQ(f.current(), Customers - page + 3);
    f.expectConsecutiveFrom(f.current() - f.cursorLine());
    largestWindow = std::max(largestWindow, f.table.StoredRowCount());

    // The table never held more than its window, whatever the walk.
    EXPECT_LE(largestWindow, std::max(f.table.Bufferchunks(), 2 * page) + 6);
}

TEST(GridOverTable, TheScrollBarShowsTheEndsAndTakesTheUserThere)
{
    CustomerGrid f(Db());
    f.show();
    QScrollBar* bar = f.grid->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible()) << "a result larger than the screen";
    EXPECT_EQ(bar->value(), bar->minimum());
    f.key(Qt::Key_PageDown);
    f.key(Qt::Key_PageDown);
    // Somewhere inside a result of unknown size: the middle.
    EXPECT_GT(bar->value(), bar->minimum());
    EXPECT_LT(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    f.settle();
    EXPECT_EQ(f.current(), Customers);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    f.settle();
    EXPECT_EQ(f.current(), Customers - f.rowsThatFit());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    f.settle();
    EXPECT_EQ(f.current(), 1);
    EXPECT_EQ(bar->value(), bar->minimum());
}

TEST(GridOverTable, TypingStartsEditingAndSaveWritesIt)
{
    TestDatabase own;
    CustomerGrid f(own.Db());
    f.show();
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Right);
    const int row = f.grid->currentIndex().row();
    const QString indicatorBefore = f.grid->model()->headerData(row, Qt::Vertical).toString();
    EXPECT_EQ(indicatorBefore, QStringLiteral(">"));
    EXPECT_FALSE(f.bar->Button(QStringLiteral("SAVE"))->isEnabled());

    QTest::keyClick(f.grid, 'M');
    ASSERT_TRUE(f.grid->EditorShowing());
    EXPECT_EQ(f.table.State(), ds::DataSetState::Edit);
    EXPECT_TRUE(f.bar->Button(QStringLiteral("SAVE"))->isEnabled());
    EXPECT_TRUE(f.bar->Button(QStringLiteral("CANCEL"))->isEnabled());
    EXPECT_EQ(f.grid->model()->headerData(row, Qt::Vertical).toString(), QStringLiteral("I"));
    QTest::keyClicks(f.grid->InplaceEditor(), QStringLiteral("eyer"));
    EXPECT_EQ(f.grid->InplaceEditor()->text(), QStringLiteral("Meyer"));

    // SAVE takes the text from the open editor and posts it.
    f.bar->ButtonClick(f.bar->Button(QStringLiteral("SAVE")));
    f.settle();
    EXPECT_EQ(f.table.State(), ds::DataSetState::Browse);
    EXPECT_EQ(f.current(), 3);
    EXPECT_EQ(f.cursorLine(), row);
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Meyer"));
    EXPECT_EQ(f.grid->model()->headerData(row, Qt::Vertical).toString(), QStringLiteral(">"));
    fb::Transaction check(&own.Db(), {QStringLiteral("read_committed")});
    check.StartTransaction();
    fb::Statement query(&own.Db(), &check);
    query.SetSQL(QStringLiteral("select NAME from KUNDEN where KDNR = 3"));
    query.ExecQuery();
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.Value(0).toString().trimmed(), QStringLiteral("Meyer"));
    query.Close();
    check.Commit();
}

} // namespace
