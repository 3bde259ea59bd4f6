// The date dialog: layout, keeping calendar and picker together, and every way
// of confirming and of backing out, each run through a real modal loop.

#include "forms/SDATE.h"

#include "basis/DateTime.h"
#include "basis/MsgBox.h"
#include "tests/forms/base/FormTestSupport.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFrame>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Qt's own object name for the table inside QCalendarWidget; findChild gives null if no child
// bears it, and the helpers below dereference the result.
QAbstractItemView* calendarView(TsDatum& dialog)
{
    return dialog.ED_Kalender->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
}

// The cell of a day of the month shown; days of the neighbouring months that
// fill the first and last rows are skipped.
QModelIndex dayCell(TsDatum& dialog, int day)
{
    QAbstractItemView* view = calendarView(dialog);
    const QAbstractItemModel* model = view->model();
    // A number can appear twice in the grid. In December 2023, 5 stands in row 2 and again in row
    // 6 for January, and 30 stands in row 1 for November and again in row 5. Days up to 14 lie in
    // rows 1 to 3 and later ones from row 3 on, so the row tells the two apart.
    const bool early = day <= 14;
    QModelIndex found;
    // Row 0 holds the day names and column 0 the week numbers; starting at 1 keeps a week number
    // such as 5 from matching as a day.
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 1; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (model->data(index).toInt() != day)
                continue;
            if ((early && row <= 3) || (!early && row >= 3))
                found = index;
        }
    }
    // Stays invalid when the month shown lacks the day, such as 31 in February.
    return found;
}

QPoint dayCellInView(TsDatum& dialog, int day)
{
    return calendarView(dialog)->visualRect(dayCell(dialog, day)).center();
}

void clickDay(TsDatum& dialog, int day)
{
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // view around it.
    QTest::mouseClick(calendarView(dialog)->viewport(), Qt::LeftButton, {}, dayCellInView(dialog, day));
}

// Converts a viewport point to the calendar's own coordinates, in which the limits of the day band
// are compared.
int yInCalendar(TsDatum& dialog, QPoint inViewport)
{
    return calendarView(dialog)->viewport()->mapTo(dialog.ED_Kalender, inViewport).y();
}

// Shows the dialog modally, runs the user's action inside the modal loop and
// returns the modal result; -1 when the action did not end the dialog.
int runModal(TsDatum& dialog, const std::function<void(TsDatum&)>& action)
{
    // Queued before exec() but run only once its loop turns. Capturing by reference works because
    // exec() keeps this function, and with it the action, alive until the dialog ends.
    QTimer::singleShot(0, &dialog, [&] {
        // If the window is never exposed the action is skipped, and the result is -1 as well.
        if (QTest::qWaitForWindowExposed(&dialog))
            action(dialog);
        // A second timer gives the action's effects another turn of the loop before the dialog
        // counts as still open; without it, an action that ends nothing would leave exec() waiting
        // forever. With the dialog as context, the timer is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, &dialog, [&] {
            if (dialog.isVisible())
                dialog.done(-1);
        });
    });
    return dialog.exec();
}

// Differs from the days clicked below, 13 and 31, so a date that was taken can be told from one
// left alone.
TDateTime christmas2023() { return EncodeDate(2023, 12, 24); }

TEST(DateDialog, LayoutIsTheSmallCalendarDialog)
{
    TsDatum dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Datum"));
    EXPECT_EQ(dialog.size(), QSize(201, 232));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // The hint combines two bits, so this fails if either the minimize or the maximize button is
    // present.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(dialog.font().pixelSize(), 12);

    struct Placed {
        QWidget* widget;
        QRect geometry;
    };
    // Positions are relative to each widget's parent. The picker starts at -1 and is 204 wide, so
    // it reaches past both sides of the 201 pixel dialog.
    const Placed placed[] = {
        {dialog.Panel1, {0, 0, 201, 30}},      {dialog.BT_OK, {138, 3, 27, 25}},
        {dialog.BT_Cancel, {170, 3, 27, 25}},  {dialog.Bevel2, {134, 4, 6, 22}},
        {dialog.Bevel1, {167, 4, 6, 22}},      {dialog.ED_Kalender, {0, 30, 201, 173}},
        {dialog.ED_Datum, {-1, 208, 204, 22}},
    };
    for (const Placed& p : placed)
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->objectName().toStdString();

    EXPECT_EQ(dialog.Panel1->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(dialog.BT_OK->autoRaise());
    EXPECT_EQ(dialog.BT_OK->toolTip(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.BT_Cancel->toolTip(), QStringLiteral("Abbruch"));
    EXPECT_FALSE(dialog.BT_OK->icon().isNull());
    EXPECT_EQ(dialog.ED_Kalender->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    EXPECT_FALSE(dialog.ED_Datum->calendarPopup());
    EXPECT_TRUE(dialog.ED_Datum->font().bold());
    EXPECT_EQ(dialog.ED_Datum->font().pixelSize(), 11);
    // Tab passes over the picker and stops at the calendar.
    EXPECT_FALSE(dialog.ED_Datum->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(dialog.ED_Kalender->focusPolicy() & Qt::TabFocus);

    SaveScreenshot(&dialog, QStringLiteral("date-dialog.png"));
}

TEST(DateDialog, StartDateZeroIsTodayAndConfirmingAtOnceReturnsToday)
{
    TsDatum dialog;
    dialog.SetStartDate(0);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(dialog.ED_Kalender->selectedDate(), today);
    EXPECT_EQ(dialog.ED_Datum->date(), today);
    EXPECT_EQ(ToQDate(dialog.SelectedDate), today);

    EXPECT_EQ(runModal(dialog, [](TsDatum& d) { QTest::mouseClick(d.BT_OK, Qt::LeftButton); }), mrOk);
    // Compares the whole TDateTime, so a time of day left in the value would fail here, though the
    // QDate comparison above would not notice it.
    EXPECT_EQ(dialog.SelectedDate, FromQDate(today));
}

TEST(DateDialog, CalendarAndPickerFollowEachOther)
{
    TsDatum dialog;
    dialog.SetStartDate(christmas2023());
    EXPECT_EQ(dialog.SelectedDate, christmas2023());
    EXPECT_EQ(dialog.ED_Datum->date(), QDate(2023, 12, 24));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    clickDay(dialog, 31);
    EXPECT_EQ(dialog.ED_Datum->date(), QDate(2023, 12, 31));

    // The way back, from picker to calendar, with a leap day in another month and year.
    dialog.ED_Datum->setDate(QDate(2024, 2, 29));
    EXPECT_EQ(dialog.ED_Kalender->selectedDate(), QDate(2024, 2, 29));
    EXPECT_EQ(dialog.SelectedDate, christmas2023()) << "only confirming takes a date";
}

TEST(DateDialog, EveryConfirmationReturnsTheCalendarsDate)
{
    struct Case {
        const char* name;
        int day;
        std::function<void(TsDatum&)> confirm;
    };
    // The double click uses 13 because that day lies inside the day band, which the next test
    // checks.
    const Case cases[] = {
        {"OK button", 31, [](TsDatum& d) { QTest::mouseClick(d.BT_OK, Qt::LeftButton); }},
        {"Enter in the calendar", 31, [](TsDatum& d) { QTest::keyClick(calendarView(d), Qt::Key_Return); }},
        {"keypad Enter in the calendar", 31, [](TsDatum& d) { QTest::keyClick(calendarView(d), Qt::Key_Enter); }},
        {"Enter in the picker", 31, [](TsDatum& d) { QTest::keyClick(d.ED_Datum, Qt::Key_Return); }},
        {"double click on a day", 13,
         [](TsDatum& d) { QTest::mouseDClick(calendarView(d)->viewport(), Qt::LeftButton, {}, dayCellInView(d, 13)); }},
    };
    for (const Case& c : cases) {
        TsDatum dialog;
        dialog.SetStartDate(christmas2023());
        const int result = runModal(dialog, [&](TsDatum& d) {
            // Moves the selection off the 24th first, so a confirmation that returned the start
            // date would fail.
            clickDay(d, c.day);
            c.confirm(d);
        });
        EXPECT_EQ(result, mrOk) << c.name;
        EXPECT_EQ(dialog.SelectedDate, EncodeDate(2023, 12, c.day)) << c.name;
    }
}

TEST(DateDialog, DoubleClickConfirmsOnlyInTheDayBand)
{
    TsDatum dialog;
    dialog.SetStartDate(christmas2023());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The day 13 lies in the band; the last row, with days of the next month, below
    // it; the month title above it.
    QAbstractItemView* view = calendarView(dialog);
    const QPoint lastRow = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 1)).center();
    // These checks come before the double clicks: if the layout moved, the test stops here instead
    // of passing with clicks that missed their targets.
    ASSERT_GE(yInCalendar(dialog, dayCellInView(dialog, 13)), TsDatum::kDayBandTop);
    ASSERT_LE(yInCalendar(dialog, dayCellInView(dialog, 13)), TsDatum::kDayBandBottom);
    ASSERT_GT(yInCalendar(dialog, lastRow), TsDatum::kDayBandBottom);

    auto* title = dialog.ED_Kalender->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    ASSERT_NE(title, nullptr);
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(8, title->height() / 2));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, lastRow);
    EXPECT_TRUE(dialog.isVisible());
    // 0 is the result a QDialog starts with, so neither double click has set one.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.SelectedDate, christmas2023());
}

TEST(DateDialog, BackingOutKeepsTheDate)
{
    struct Case {
        const char* name;
        std::function<void(TsDatum&)> backOut;
    };
    const Case cases[] = {
        {"Abbruch button", [](TsDatum& d) { QTest::mouseClick(d.BT_Cancel, Qt::LeftButton); }},
        {"Escape in the calendar", [](TsDatum& d) { QTest::keyClick(calendarView(d), Qt::Key_Escape); }},
        {"Escape in the picker", [](TsDatum& d) { QTest::keyClick(d.ED_Datum, Qt::Key_Escape); }},
        {"close box", [](TsDatum& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        TsDatum dialog;
        dialog.SetStartDate(christmas2023());
        const int result = runModal(dialog, [&](TsDatum& d) {
            // Leaves a changed selection pending, so backing out has something to discard.
            clickDay(d, 31);
            c.backOut(d);
        });
        // A route that failed to end the dialog would show up as runModal's -1.
        EXPECT_EQ(result, mrCancel) << c.name;
        EXPECT_EQ(dialog.SelectedDate, christmas2023()) << c.name;
    }
}

} // namespace
