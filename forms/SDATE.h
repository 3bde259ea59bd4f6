#pragma once
// TsDatum: the small modal dialog in which the user picks a date with a month
// calendar. The edit field's date button opens it with the field's date and,
// when the user confirms, writes SelectedDate back into the field.
//
// exec() answers mrOk (1) when SelectedDate holds the chosen date and mrCancel (2)
// when the user backed out (button, Escape, close box); SelectedDate is then unchanged.

#include "basis/DateTime.h"

#include <QDialog>

class QCalendarWidget;
class QDateEdit;
class QFrame;
class QToolButton;

class TsDatum : public QDialog {
    Q_OBJECT

public:
    explicit TsDatum(QWidget* owner = nullptr);

    // 0 means today: the calendar, the picker and SelectedDate take the current date and time.
    void SetStartDate(TDateTime value);

    TDateTime SelectedDate = 0;

    QFrame* Panel1 = nullptr;
    QToolButton* BT_OK = nullptr;
    QToolButton* BT_Cancel = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QCalendarWidget* ED_Kalender = nullptr;
    QDateEdit* ED_Datum = nullptr;

    // The band of the calendar, in its client coordinates, in which a double click
    // confirms: the rows of days, not the month title above them.
    static constexpr int kDayBandTop = 50;
    static constexpr int kDayBandBottom = 150;

public slots:
    void Confirm();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPanel();
    void buildCalendar();
    void buildPicker();
    void keepControlsTogether();
    void watchKeysAndClicks();
    bool handleKey(QEvent* event);
    bool handleDoubleClick(QObject* watched, QEvent* event);
    void centreOnScreen();

    bool centred_ = false;
};
