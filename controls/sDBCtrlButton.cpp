// TsEdit: the button at the right edge with its actions, and the item list of the
// drop-down styles.

#include "controls/sDBCtrl.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "basis/CallbackGuard.h"
#include "forms/SDATE.h"
#include "forms/sNavBar.h"
#include "forms/sPictures.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include <QRegularExpression>

#include <algorithm>

namespace {

struct ButtonFace {
    const char* glyph;   // picture name, or nullptr for a caption
    const char* caption;
    // Hints can hold letters outside ASCII ("Öffnen Dialog"), so applyButtonFace reads them as
    // UTF-8, while glyph names and text ids are read as Latin-1.
    const char* hint;
    const char* hintId;
};

ButtonFace faceOf(TsEditButtonStyle style)
{
    switch (style) {
    case ebsHttp: return {"S_HOME", "", "Homepage", "sDBCtrl_973"};
    case ebsMail: return {"S_MAIL", "", "Mail", "sDBCtrl_989"};
    case ebsPhone: return {"S_PHONE", "", "Telefon", "sDBCtrl_994"};
    case ebsDialog: return {nullptr, "...", "Dialog", "sDBCtrl_1014"};
    case ebsGridButton: return {nullptr, "..", "Tabelle", "sDBCtrl_999"};
    case ebsDate: return {"S_DATUM", "", "Datum", "sDBCtrl_1019"};
    case ebsCombo: return {"S_COMBOBOX", "", "Liste", "sDBCtrl_984"};
    case ebsComboList: return {"S_COMBOBOX", "", "Liste", "sDBCtrl_979"};
    case ebsOpenFile: return {"S_FOLDER", "", "Öffnen Dialog", "sDBCtrl_1004"};
    case ebsSaveFile: return {"S_SPEICHERN", "", "Speichern Dialog", "sDBCtrl_1009"};
    case ebsNone: break;
    }
    // Reached for ebsNone and for a number outside the enum: no glyph, no caption, no hint.
    return {nullptr, "", "", ""};
}

} // namespace

// ---- button -----------------------------------------------------------------------------

void TsCustomEdit::SetButtonStyle(TsEditButtonStyle style)
{
    setCursor(Qt::IBeamCursor);
    if (style == buttonStyle_)
        return;
    buttonStyle_ = style;
    // ebsNone removes the button and gives the text its full width back; a change between two
    // other styles keeps the same button and just gives it a new face.
    if (style == ebsNone) {
        delete button_;
        button_ = nullptr;
        setTextMargins(0, 0, 0, 0);
        update();
        return;
    }
    if (!button_) {
        button_ = new QToolButton(this); // child of the edit, freed with it
        button_->setObjectName(QStringLiteral("SB_") + objectName());
        button_->setCursor(Qt::ArrowCursor);
        // A click must not pull the focus out of the edit; ButtonClick moves the focus to the edit
        // where it is elsewhere.
        button_->setFocusPolicy(Qt::NoFocus);
        button_->setAutoRaise(false);
        connect(button_, &QToolButton::clicked, this, [this] { ButtonClick(); });
    }
    applyButtonFace();
    if (style == ebsComboList)
        setCursor(Qt::ArrowCursor);
    placeButton();
    button_->show();
    update();
}

// Needs button_ to exist, so SetButtonStyle calls it after making the button.
void TsCustomEdit::applyButtonFace()
{
    const ButtonFace face = faceOf(buttonStyle_);
    button_->setText(QString::fromUtf8(face.caption));
    const int glyphSize = buttonStyle_ == ebsDate ? 12 : 16;
    button_->setIcon(face.glyph ? LibraryIcon(QString::fromLatin1(face.glyph), glyphSize) : QIcon());
    button_->setIconSize(QSize(glyphSize, glyphSize));
    button_->setToolTip(TextById(QString::fromUtf8(face.hint), QString::fromLatin1(face.hintId)));
}

void TsCustomEdit::placeButton()
{
    if (!button_)
        return;
    // A square at the right edge inside the frame; the text stops before it.
    const int side = std::max(8, height() - 4);
    // An edit 100 wide and 21 high gives a side of 17: the button starts at x = 81, 2 pixels stay
    // free at the right, and the text margin becomes 18.
    button_->setGeometry(width() - side - 2, 2, side, side);
    setTextMargins(0, 0, side + 1, 0);
}

void TsCustomEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

// The focus comes first, then the handler, which sees the typed text and can stop the style's own
// action by setting ok to false. Without a handler ok stays true and the action runs.
void TsCustomEdit::ButtonClick()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    bool ok = true;
    if (OnButtonClick)
        OnButtonClick(this, QLineEdit::text(), ok);
    if (ok)
        runButtonAction();
}

void TsCustomEdit::runButtonAction()
{
    switch (buttonStyle_) {
    case ebsHttp:
        requestService(QStringLiteral("HTTP"), false, QLineEdit::text());
        break;
    case ebsMail:
        requestService(QStringLiteral("Mailto"), false, QLineEdit::text());
        break;
    case ebsPhone:
        requestService(QStringLiteral("TELEFON"), false, QLineEdit::text());
        break;
    case ebsGridButton:
        requestService(QStringLiteral("kxGridBtn.dll"), true, QString());
        break;
    case ebsDate:
        runDateDialog();
        break;
    case ebsCombo:
    case ebsComboList:
        // The button works as a toggle; closing this way does not take over the list's current
        // row.
        if (popup_)
            CloseUp(false);
        else
            DropDown();
        break;
    // These styles have no action here; what they do comes from the OnButtonClick handler.
    case ebsNone:
    case ebsDialog:
    case ebsOpenFile:
    case ebsSaveFile:
        break;
    }
}

void TsCustomEdit::requestService(const QString& name, bool flag, const QString& start)
{
    ServiceRequest request;
    request.component = this;
    request.persistent = this;
    request.dataSet = BoundDataSet();
    request.name = name;
    request.flag = flag;
    request.start = start;
    // The call needs a place for the answer, but nothing here reads it.
    QString answer;
    BasisDefs->RequestService(request, answer);
}

void TsCustomEdit::runDateDialog()
{
    TsDatum dialog(this);
    QString start = QLineEdit::text();
    if (!start.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        start.clear(); // an empty date mask shows only its separators
    if (start.isEmpty() && !dialog_->Default.isEmpty())
        start = dialog_->Default;
    dialog.SetStartDate(TextToDateTime(start));
    // Cancel leaves the text, the field and its edit state as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (Field())
        link_->EditField();
    // Keeps the letter of the format but always uses width 10, so "D8" becomes "D10"; without a
    // format "D10" is used.
    setText(FormatByCode(formatText_.isEmpty() ? QStringLiteral("D10") : formatText_.left(1) + QStringLiteral("10"),
                         QVariant(ToQDate(dialog.SelectedDate)), true));
    // QLineEdit::setText clears the modified flag, so it is set after the text; the link keeps a
    // flag of its own.
    setModified(true);
    link_->SetModified(true);
    // The dialog took the focus before the date was there, and the focus coming back
    // shows the field again: the date goes into the field now, as leaving would put it.
    if (Field() && link_->IsEditing())
        link_->UpdateRecord();
}

// ---- item list ----------------------------------------------------------------------------

TsPopup::TsPopup(QWidget* edit) : QListWidget(edit)
{
    // Together with the next two settings this keeps the list from becoming the active window, so
    // the edit goes on receiving the keys and passes them to the list.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Started here so that elapsed() has a valid start time at the first SearchKey.
    lastKey_.start();
}

// Collects typed characters into a prefix and selects the first item that starts with it; without
// a match the current row stays. With "Berlin" and "Bonn", "b" selects "Berlin" and a quick "o"
// then selects "Bonn". Backspace (8) and Escape (27) forget the prefix, other control characters
// are ignored.
void TsPopup::SearchKey(QChar ch)
{
    const ushort code = ch.unicode();
    if (code == 8 || code == 27) {
        search_.clear();
        return;
    }
    if (code < 32)
        return;
    // The pause is measured from the last accepted key, not from the first: more than two seconds
    // without one starts a new prefix.
    if (lastKey_.elapsed() > 2000)
        search_.clear();
    lastKey_.restart();
    // From 32 characters on, further ones are dropped and the search repeats with the same prefix.
    if (search_.size() < 32)
        search_ += ch;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(search_, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            break;
        }
    }
}

void TsPopup::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter also carry a one-character text, so they are excluded by key. Keys without
    // text, such as the arrows, go to the list widget and move the current row.
    if (event->text().size() == 1 && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        SearchKey(event->text().at(0));
        return;
    }
    QListWidget::keyPressEvent(event);
}

// Finds the next item after start that begins with text, case-sensitively, and wraps round to
// start itself last. For "A", "AB", "B" and the text "A", start 0 gives 1 and start 1 gives 0.
// Pass -1 to search from the top; a start past the end counts as -1. An empty text fits every
// item.
int TsCustomEdit::FindItem(const QString& text, int start) const
{
    const int n = static_cast<int>(items_.size());
    if (start >= n)
        start = -1;
    for (int i = start + 1; i < n; ++i)
        if (items_.at(i).startsWith(text))
            return i;
    for (int i = 0; i <= start; ++i)
        if (items_.at(i).startsWith(text))
            return i;
    return -1;
}

int TsCustomEdit::CharsToPixels(int n) const
{
    const int pixels = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * n + 4;
    // With a "0" 6 pixels wide, n = 10 gives 64 and so returns 65, while n = 11 returns 70.
    return pixels == 64 ? 65 : pixels;
}

// QRect::right() and bottom() name the last pixel inside, hence the + 1. On a 1920 x 1080 screen
// at the origin, a list of 200 x 160 for an edit 20 high with its bottom left at (1800, 1000)
// moves left to x = 1710, keeping 10 pixels free, and opens above the edit at y = 820.
QPoint TsCustomEdit::PopupPosition(QPoint editBottomLeft, int editHeight, QSize list, QRect screen)
{
    int x = editBottomLeft.x();
    int y = editBottomLeft.y();
    if (screen.right() + 1 < list.width() + x + 10)
        x = screen.right() + 1 - list.width() - 10;
    else if (x < screen.left())
        x = screen.left();
    if (screen.bottom() + 1 < list.height() + y)
        y = y - editHeight - list.height();
    return {x, y};
}

void TsCustomEdit::DropDown()
{
    if (popup_)
        return;
    // Runs before the items are read, so the handler can still fill or change them.
    if (OnDropDown)
        OnDropDown(this);
    auto* list = new TsPopup(this); // child of the edit; freed on CloseUp or with the edit
    popup_ = list;
    list->setFont(font());
    list->setPalette(palette());
    list->addItems(items_);
    int rowHeight = std::max(TsPopup::kItemHeight, QFontMetrics(font()).height());
    const int rows = std::min<int>(static_cast<int>(items_.size()), 10);
    int longest = 0;
    for (const QString& item : items_)
        longest = std::max<int>(longest, static_cast<int>(item.size()));
    const int widest = static_cast<int>(CharsToPixels(longest) * 0.9);
    // At least as wide as the edit and at most ten rows high; an empty list still gets the height
    // of one row.
    const QSize size(std::max(width(), widest), std::max(1, rows) * rowHeight + 4);
    list->setFixedSize(size);
    // With no fitting item FindItem returns -1, which leaves the list without a current row.
    list->setCurrentRow(FindItem(QLineEdit::text(), -1));
    // The press already puts the item into the edit; the click that completes it closes the list
    // in the connection below.
    connect(list, &QListWidget::itemPressed, this, [this, list](QListWidgetItem* item) {
        SelectItem(list->row(item));
        if (buttonStyle_ == ebsComboList)
            selectAll();
    });
    connect(list, &QListWidget::itemClicked, this, [this] { CloseUp(true); });
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QPoint below = mapToGlobal(QPoint(0, height()));
    list->move(PopupPosition(below, height(), size, screen->geometry()));
    list->show();
    update();
    setFocus(Qt::PopupFocusReason);
}

// With accept the current row's text becomes the pending text, which is empty if there is no
// current row. The text is applied in a queued call, and the change notice is queued after it, so
// the notice sees the new text.
void TsCustomEdit::CloseUp(bool accept)
{
    if (!popup_)
        return;
    QListWidgetItem* current = popup_->currentRow() >= 0 ? popup_->currentItem() : nullptr;
    const QString chosen = current ? current->text() : QString();
    if (accept) {
        pendingText_ = chosen;
        QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { applyPending(); }); }, Qt::QueuedConnection);
    }
    TsPopup* list = popup_;
    // Cleared before hiding, so that a nested CloseUp returns at once. The list is freed later
    // because this can run inside one of its own signals.
    popup_ = nullptr;
    list->hide();
    list->deleteLater();
    update();
    QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { notifyChange(); }); }, Qt::QueuedConnection);
}

// Returns true when the key is used up. Alt with Up or Down opens the list, or closes it and
// accepts; Return accepts and Escape does not. While the list is open it gets the other keys too.
bool TsCustomEdit::dropDownKeys(QKeyEvent* event)
{
    const int key = event->key();
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (popup_ && !alt && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        CloseUp(key != Qt::Key_Escape);
        selectAll();
        return true;
    }
    if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (popup_)
            CloseUp(true);
        else
            DropDown();
        return true;
    }
    if (popup_) {
        // The list gets its own copy, so accepting or ignoring it does not change the original
        // event.
        QKeyEvent copy(event->type(), key, event->modifiers(), event->text());
        QApplication::sendEvent(popup_, &copy);
        return true;
    }
    return false;
}

void TsCustomEdit::applyPending()
{
    try {
        ds::Field* field = Field();
        if (field) {
            // With Primary set, the text is a search key: the field is not put into edit state,
            // and the data set moves to the record with that value.
            if (!link_->Primary)
                link_->EditField();
            setText(pendingText_);
            link_->SetModified(true);
            if (link_->Primary && !pendingText_.isEmpty())
                BoundDataSet()->Locate(DataField(), pendingText_);
        } else {
            setText(pendingText_);
        }
    } catch (const std::exception&) {
        // The chosen item could not be stored; the field keeps its value.
    }
    // CloseUp has queued a notice as well; notifyChange compares texts, so the second one does
    // nothing if the text is still the same.
    if (!popup_ && QLineEdit::text() != enterText_)
        QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { notifyChange(); }); }, Qt::QueuedConnection);
    selectAll();
}

void TsCustomEdit::notifyChange()
{
    if (QLineEdit::text() != notifiedText_ && OnComboChange)
        OnComboChange(this);
    // Read again after the handler, so a text that the handler itself sets does not count as a
    // further change.
    notifiedText_ = QLineEdit::text();
}

// An index past the end is ignored. A negative one clears the text for ebsComboList; for other
// styles it changes just the stored index. With a Primary field the chosen text only becomes
// pending here, and applyPending does the search after CloseUp(true).
void TsCustomEdit::SelectItem(int index)
{
    if (index >= items_.size())
        return;
    itemIndex_ = index;
    if (index >= 0) {
        pendingText_ = items_.at(index);
        if (!Field()) {
            setText(pendingText_);
        } else if (!link_->Primary) {
            link_->EditField();
            setText(pendingText_);
            link_->SetModified(true);
        }
    } else if (buttonStyle_ == ebsComboList) {
        if (Field())
            link_->EditField();
        setText(QString());
        if (Field())
            link_->SetModified(true);
    }
    if (!popup_ && QLineEdit::text() != enterText_)
        QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { notifyChange(); }); }, Qt::QueuedConnection);
}

void TsCustomEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // In this style a click on the text works like a click on the button.
    if (buttonStyle_ == ebsComboList && event->button() == Qt::LeftButton) {
        if (popup_)
            CloseUp(false);
        else
            DropDown();
    }
}
