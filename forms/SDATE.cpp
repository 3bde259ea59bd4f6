#include "forms/SDATE.h"

#include "basis/MsgBox.h"
#include "forms/sForm.h"
#include "forms/sFormLocale.h"
#include "forms/sPictures.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>

namespace {

// The dialog is laid out in pixels for 120 pixels per inch and is never scaled.
constexpr int kClientWidth = 201;
constexpr int kClientHeight = 232;
constexpr int kGlyphSize = 18;

// A separator that draws a lowered line along its left edge, as beside the
// buttons of a tool panel; the rest of its box stays empty.
class LeftLineBevel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, 0, height() - 1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(1, 0, 1, height() - 1);
    }
};

QToolButton* flatSpeedButton(QWidget* parent, const QString& name, const QString& hint, const QIcon& glyph, int left)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setIcon(glyph);
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, 3, 27, 25);
    return button;
}

bool isConfirmKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

TsDatum::TsDatum(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("sDatum"));
    setWindowTitle(QStringLiteral("Datum"));
    // A dialog border with only the system menu and the close box: no help, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(ArialPixels(12));
    // Month and day names in the library's language, whatever the host's locale.
    setLocale(LibraryLocale());
    setFixedSize(kClientWidth, kClientHeight);

    buildPanel();
    buildCalendar();
    buildPicker();
    setTabOrder(ED_Datum, ED_Kalender);
    keepControlsTogether();
    watchKeysAndClicks();
    SetStartDate(0);
}

void TsDatum::buildPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, 0, kClientWidth, 30);

    Bevel2 = new LeftLineBevel(Panel1);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setGeometry(134, 4, 6, 22);
    Bevel1 = new LeftLineBevel(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(167, 4, 6, 22);

    BT_OK = flatSpeedButton(Panel1, QStringLiteral("BT_OK"), QStringLiteral("OK"), LibraryIcon(QStringLiteral("S_SAVE"), kGlyphSize), 138);
    BT_Cancel = flatSpeedButton(Panel1, QStringLiteral("BT_Cancel"), QStringLiteral("Abbruch"), LibraryIcon(QStringLiteral("S_CANCEL"), kGlyphSize), 170);
    connect(BT_OK, &QToolButton::clicked, this, &TsDatum::Confirm);
    connect(BT_Cancel, &QToolButton::clicked, this, &TsDatum::reject);
}

void TsDatum::buildCalendar()
{
    ED_Kalender = new QCalendarWidget(this);
    ED_Kalender->setObjectName(QStringLiteral("ED_Kalender"));
    ED_Kalender->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // Week numbers take a column; one letter per weekday keeps the header readable at this width.
    ED_Kalender->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    ED_Kalender->setGridVisible(false);
    ED_Kalender->setGeometry(0, 30, kClientWidth, 173);
}

void TsDatum::buildPicker()
{
    ED_Datum = new QDateEdit(this);
    ED_Datum->setObjectName(QStringLiteral("ED_Datum"));
    ED_Datum->setCalendarPopup(false); // up-down mode: no drop-down
    ED_Datum->setDisplayFormat(locale().dateFormat(QLocale::LongFormat));
    ED_Datum->setFont(ArialPixels(11, true));
    ED_Datum->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    ED_Datum->setGeometry(-1, 208, 204, 22);
}

void TsDatum::keepControlsTogether()
{
    // Both directions end in a no-op once the dates agree, so they cannot ping-pong.
    connect(ED_Datum, &QDateEdit::dateChanged, ED_Kalender, [this](const QDate& date) {
        if (ED_Kalender->selectedDate() != date)
            ED_Kalender->setSelectedDate(date);
    });
    connect(ED_Kalender, &QCalendarWidget::selectionChanged, ED_Datum, [this] {
        if (ED_Datum->date() != ED_Kalender->selectedDate())
            ED_Datum->setDate(ED_Kalender->selectedDate());
    });
}

void TsDatum::watchKeysAndClicks()
{
    // Keys and double clicks reach the calendar's and the picker's inner widgets,
    // so the dialog watches all of them.
    QList<QWidget*> watched{ED_Kalender, ED_Datum};
    watched += ED_Kalender->findChildren<QWidget*>();
    watched += ED_Datum->findChildren<QWidget*>();
    for (QWidget* widget : watched)
        widget->installEventFilter(this);
}

void TsDatum::SetStartDate(TDateTime value)
{
    const TDateTime start = value != 0 ? value : Now();
    SelectedDate = start;
    ED_Datum->setDate(ToQDate(start));
    ED_Kalender->setSelectedDate(ToQDate(start));
}

void TsDatum::Confirm()
{
    SelectedDate = FromQDate(ED_Kalender->selectedDate());
    done(mrOk);
}

void TsDatum::reject() { done(mrCancel); }

bool TsDatum::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(event);
    case QEvent::MouseButtonDblClick:
        return handleDoubleClick(watched, event);
    default:
        return QDialog::eventFilter(watched, event);
    }
}

bool TsDatum::handleKey(QEvent* event)
{
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (isConfirmKey(key)) {
        Confirm();
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

bool TsDatum::handleDoubleClick(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != ED_Kalender && !ED_Kalender->isAncestorOf(widget)))
        return false;
    const QPoint inCalendar = widget->mapTo(ED_Kalender, static_cast<QMouseEvent*>(event)->position().toPoint());
    if (inCalendar.y() < kDayBandTop || inCalendar.y() > kDayBandBottom)
        return false;
    Confirm();
    return true;
}

void TsDatum::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        centreOnScreen();
    }
}

void TsDatum::centreOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
