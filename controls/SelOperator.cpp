/*
 * Lets the user choose a comparison for a database field and enter the value, range or list it
 * needs. The index of the chosen radio button steers the rest: together with FieldType it decides
 * which parts ApplyVisibility shows, what EntryProblem demands and whether PickValue fills a
 * single value or a list. Keys typed into the value fields pass through eventFilter and
 * FilterValueKey to CheckKey, which judges them by a format derived from the field type. OK first
 * asks the caller's CheckValue, then accept runs the dialog's own checks. The free functions
 * supply the key formats and the pick list statement.
 */
#include "controls/SelOperator.h"

#include "basis/Exceptions.h"
#include "basis/FlagScope.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/ValueList.h"
#include "basis/TextIds.h"
#include "basis/widgets/ZoomLook.h"
#include "controls/DialogLook.h"
#include "controls/FSelGrid.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The position of a caption is the item's index, which the helpers below test by number, so
// inserting or reordering captions changes what they match. An item and its partner lie 7 apart:
// "beginnt mit" is 4 and "beginnt nicht mit" is 11.
const char* const TFOperation::ItemCaptions[kItemCount] = {
    "gleich",   "größer",  "größer gleich",  "enthält",       "beginnt mit", "wie",       "leer",
    "ungleich", "kleiner", "kleiner gleich", "enthält nicht", "beginnt nicht mit", "nicht wie", "nicht leer",
};

// These indexes continue after kItemCount, and the order must agree with the kIndex constants of
// the class.
const char* const TFOperation::ExtraItemCaptions[kExtraItemCount] = {
    "zwischen", "nicht zwischen", "eine von", "keine von", "Jahrestag in (Tagen)",
};

namespace {

// The positions of "leer" and "nicht leer" in ItemCaptions, the two items that take no value.
constexpr int kIndexEmpty = 6;
constexpr int kIndexNotEmpty = 13;

// The items "beginnt mit" and "wie" with their negations; "enthält" (3 and 10) is not among them.
bool IsPatternIndex(int index) { return index == 4 || index == 5 || index == 11 || index == 12; }
bool IsRangeIndex(int index) { return index == TFOperation::kIndexBetween || index == TFOperation::kIndexNotBetween; }
bool IsListIndex(int index) { return index == TFOperation::kIndexOneOf || index == TFOperation::kIndexNoneOf; }

} // namespace

// Only the first letter of the type word counts, in either case: "Float" gives N15.2, "Integer"
// gives N9.0. Any other word, such as one for text or dates, gives an empty format, with which
// CheckKey lets each key pass.
QString FormatForFieldType(QStringView fieldType)
{
    if (fieldType.isEmpty())
        return {};
    const QChar letter = fieldType[0].toUpper();
    if (letter == QLatin1Char('F'))
        return QStringLiteral("N15.2");
    if (letter == QLatin1Char('I'))
        return QStringLiteral("N9.0");
    return {};
}

namespace {

// "A" + length + allowed characters: a character passes as it is or as its upper case.
bool CheckAllowedCharacter(QChar& key, QStringView allowed)
{
    if (allowed.contains(key))
        return true;
    // Tried only after the exact match, so a lower-case letter that is itself allowed stays as
    // typed. Just a to z are raised; an umlaut has to be listed as it is.
    const char16_t c = key.unicode();
    if (c >= u'a' && c <= u'z' && allowed.contains(QChar(char16_t(c - u'a' + u'A')))) {
        key = QChar(char16_t(c - u'a' + u'A'));
        return true;
    }
    return false;
}

} // namespace

// Judges one character without looking at the text around it, so it does not tell whether a whole
// number is well formed. key is also an output: it may come back changed, and the caller then has
// to insert the new character instead of the typed one.
bool CheckKey(QChar& key, QStringView format)
{
    // Skips the "A" and a length of one digit: with "A5XYZ" the allowed characters are XYZ, and a
    // typed x comes back as X. qMin keeps the start inside a format that is only "A".
    if (format.startsWith(QLatin1Char('A')))
        return CheckAllowedCharacter(key, format.mid(qMin<qsizetype>(2, format.size())));
    // Only the first letter of a number format matters here; the digits after it do not limit what
    // can be typed.
    if (!format.startsWith(QLatin1Char('N'), Qt::CaseInsensitive) && !format.startsWith(QLatin1Char('D')))
        return true;
    const QString decimal = QLocale().decimalPoint();
    // A typed period stands for the decimal sign of the locale: where that is a comma, "." comes
    // back as ",".
    if (key == QLatin1Char('.')) {
        key = decimal.isEmpty() ? QLatin1Char('.') : decimal[0];
        return true;
    }
    const char16_t c = key.unicode();
    // The codes are control characters: 8 is Backspace, 3 is Ctrl+C, 22 is Ctrl+V and 24 is
    // Ctrl+X. Without them a number field would refuse correction and the clipboard.
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == 8 || c == 3 || c == 22 || c == 24)
        return true;
    return decimal.size() == 1 && key == decimal[0];
}

// Grouping by the selected field itself gives each of its values once. Both names go through
// SqlText::Identifier for the given dialect before they are joined to the keywords, and an
// exception from there is left to the caller.
QString PickListStatement(const QString& tableName, const QString& fieldName, int sqlDialect)
{
    const SqlText field = SqlText::Identifier(fieldName, sqlDialect);
    const SqlText table = SqlText::Identifier(tableName, sqlDialect);
    return (SqlText::Keyword("SELECT ") + field + SqlText::Keyword(" FROM ") + table + SqlText::Keyword(" GROUP BY ")
            + field)
        .str();
}

TFOperation::TFOperation(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FOperation"));
    setWindowTitle(QStringLiteral("Operation"));
    // CustomizeWindowHint turns off the default window decorations, so the title bar is asked for
    // alone, without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(ArialPixels(ZoomPixels(12)));
    resize(ZoomPixels(350), ZoomPixels(347));

    LA_Feldname = new QLabel(QStringLiteral("Feldname"), this);
    LA_Feldname->setObjectName(QStringLiteral("LA_Feldname"));
    ED_Fieldname = new QLineEdit(this);
    ED_Fieldname->setObjectName(QStringLiteral("ED_Fieldname"));
    ED_Fieldname->setReadOnly(true);
    ED_Fieldname->setBackgroundRole(QPalette::Window);
    ED_Fieldname->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));

    RG_Vergleich = new QGroupBox(QStringLiteral("Vergleich"), this);
    RG_Vergleich->setObjectName(QStringLiteral("RG_Vergleich"));
    items_ = new QButtonGroup(this);
    auto* grid = new QGridLayout(RG_Vergleich);
    for (int i = 0; i < kItemCount; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(ItemCaptions[i]), RG_Vergleich);
        item->setObjectName(QStringLiteral("RG_Vergleich_%1").arg(i));
        // The button id is the item index, which ItemIndex reads back. The grid is filled column
        // by column: item 9 goes to row 2, column 1, beside item 2.
        items_->addButton(item, i);
        grid->addWidget(item, i % 7, i / 7);
    }
    // The ranges and lists below, each beside its negation as in the rows above.
    for (int k = 0; k < kExtraItemCount; ++k) {
        const int i = kItemCount + k;
        auto* item = new QRadioButton(QString::fromUtf8(ExtraItemCaptions[k]), RG_Vergleich);
        item->setObjectName(QStringLiteral("RG_Vergleich_%1").arg(i));
        items_->addButton(item, i);
        // Filled row by row from row 7 on: k = 3 goes to row 8, column 1, beside its positive form
        // at k = 2, and k = 4 stands alone in row 9.
        grid->addWidget(item, 7 + k / 2, k % 2);
    }
    // idClicked comes only from the user's click, not from setChecked, which is why SetItemIndex
    // calls ApplyVisibility itself.
    connect(items_, &QButtonGroup::idClicked, this, [this] { ApplyVisibility(); });

    CB_GROSS = new QCheckBox(QStringLiteral("&GROSSBUCHSTABEN verwenden."), this);
    CB_GROSS->setObjectName(QStringLiteral("CB_GROSS"));
    CB_GROSS->hide();
    ED_Value = NewValueEdit(QStringLiteral("ED_Value"));
    SpeedButton1 = NewButton(QStringLiteral("SpeedButton1"), QStringLiteral("..."));
    connect(SpeedButton1, &QToolButton::clicked, this, &TFOperation::PickValue);
    CB_NICHT = new QCheckBox(TextById(QStringLiteral("Bedingung &umkehren (NICHT)"), QStringLiteral("SelOperator_20")),
                             this);
    CB_NICHT->setObjectName(QStringLiteral("CB_NICHT"));
    LA_Bis = new QLabel(TextById(QStringLiteral("bis"), QStringLiteral("SelOperator_21")), this);
    LA_Bis->setObjectName(QStringLiteral("LA_Bis"));
    ED_Value2 = NewValueEdit(QStringLiteral("ED_Value2"));
    SpeedButton2 = NewButton(QStringLiteral("SpeedButton2"), QStringLiteral("..."));
    connect(SpeedButton2, &QToolButton::clicked, this, &TFOperation::PickSecondValue);
    SB_Relativ = NewButton(QStringLiteral("SB_Relativ"), TextById(QStringLiteral("heute…"), QStringLiteral("SelOperator_22")));
    SB_Relativ->setToolTip(TextById(QStringLiteral("Datum relativ zu heute"), QStringLiteral("SelOperator_23")));
    connect(SB_Relativ, &QToolButton::clicked, this, &TFOperation::ShowRelativeWords);
    // Gives ShowRelativeWords a target before a value field has had the focus.
    lastValueEdit_ = ED_Value;

    BT_OK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setAutoDefault(false);
    BT_OK->setDefault(true);
    connect(BT_OK, &QPushButton::clicked, this, &TFOperation::AcceptCheckedValue);
    BT_Cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Abbrechen"), this);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise; a focused Cancel would then
    // take Enter away from OK.
    BT_Cancel->setAutoDefault(false);
    connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* value = new QHBoxLayout;
    value->addWidget(ED_Value, 1);
    value->addWidget(SpeedButton1);
    value->addWidget(SB_Relativ);
    auto* second = new QHBoxLayout;
    second->addWidget(LA_Bis);
    second->addWidget(ED_Value2, 1);
    second->addWidget(SpeedButton2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BT_OK);
    buttons->addWidget(BT_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LA_Feldname);
    layout->addWidget(ED_Fieldname);
    layout->addWidget(RG_Vergleich, 1);
    layout->addWidget(CB_GROSS);
    layout->addWidget(CB_NICHT);
    layout->addLayout(value);
    layout->addLayout(second);
    layout->addLayout(buttons);

    setTabOrder(RG_Vergleich, CB_GROSS);
    setTabOrder(CB_GROSS, CB_NICHT);
    setTabOrder(CB_NICHT, ED_Value);
    setTabOrder(ED_Value, ED_Value2);
    setTabOrder(ED_Value2, BT_OK);
    setTabOrder(BT_OK, BT_Cancel);
    // The read-only field name was created first and would lead the tab order; here it is moved
    // behind the buttons.
    setTabOrder(BT_Cancel, ED_Fieldname);
    // Whatever item is chosen, the dialog keeps one layout: hidden parts keep their room.
    for (QWidget* part : {static_cast<QWidget*>(CB_GROSS), static_cast<QWidget*>(ED_Value),
                          static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(SB_Relativ),
                          static_cast<QWidget*>(LA_Bis), static_cast<QWidget*>(ED_Value2),
                          static_cast<QWidget*>(SpeedButton2)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }
    UseZoomStyle(*this);
    // Has to come last, because ApplyVisibility reaches for the value fields, labels and buttons
    // created above.
    SetItemIndex(0);
}

QLineEdit* TFOperation::NewValueEdit(const QString& name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    // Sends the field's events through eventFilter; without it F4, the key check and the note of
    // the last focused field would not work.
    edit->installEventFilter(this);
    return edit;
}

// The buttons beside the values leave the focus in the value.
QToolButton* TFOperation::NewButton(const QString& name, const QString& text)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TFOperation::AcceptCheckedValue()
{
    // The caller's check is optional and is skipped while the value field is hidden, as for
    // "leer", where leftover text must not block OK. It sees the item and the first value only. An
    // empty reason leads on to accept, which can still keep the dialog open.
    const QString reason = CheckValue && ED_Value->isVisible() ? CheckValue(ItemIndex(), ED_Value->text()) : QString();
    if (reason.isEmpty()) {
        accept();
        return;
    }
    ShowError(QStringLiteral("!O"), windowTitle(), Exception(reason, QStringLiteral("SelOperator_2")));
    ED_Value->setFocus(Qt::OtherFocusReason);
}

int TFOperation::ItemIndex() const { return items_->checkedId(); }

// An index without a button leaves the choice as it was; the visibility is brought up to date in
// either case.
void TFOperation::SetItemIndex(int index)
{
    if (QAbstractButton* item = items_->button(index))
        item->setChecked(true);
    ApplyVisibility();
}

void TFOperation::ApplyVisibility()
{
    const int index = ItemIndex();
    ED_Value->setVisible(index != kIndexEmpty && index != kIndexNotEmpty);
    // An unknown (empty) field type is treated as text, so the upper-case option is then offered
    // for the pattern items.
    const bool textType = FieldType.isEmpty() || FieldType.startsWith(QLatin1Char('C'), Qt::CaseInsensitive);
    CB_GROSS->setVisible(IsPatternIndex(index) && textType);
    const bool range = IsRangeIndex(index);
    LA_Bis->setVisible(range);
    ED_Value2->setVisible(range);
    SpeedButton2->setVisible(range);
    const bool dateType = FieldType.startsWith(QLatin1Char('D'), Qt::CaseInsensitive);
    // isVisibleTo asks whether the field would show once the dialog does. isVisible would be false
    // before that, as in the call from the constructor. The anniversary item takes a number of
    // days, so a relative date has no place there.
    SB_Relativ->setVisible(dateType && !RelativeWords.isEmpty() && ED_Value->isVisibleTo(this)
                           && index != kIndexAnniversary);
}

void TFOperation::ShowRelativeWords()
{
    QMenu menu(this);
    for (const QString& word : RelativeWords)
        menu.addAction(word);
    const QAction* chosen = menu.exec(SB_Relativ->mapToGlobal(QPoint(0, SB_Relativ->height())));
    if (!chosen)
        return;
    // The button takes no focus, so the word goes to the field last worked in. That may be the
    // second value, hidden since the user left a range item; then the first value gets it. The
    // word replaces the whole text.
    QLineEdit* edit = lastValueEdit_ && lastValueEdit_->isVisible() ? lastValueEdit_ : ED_Value;
    edit->setText(chosen->text());
    edit->setFocus();
}

// Returns the message for an entry that does not fit the chosen item, or an empty text when it
// fits. id is set only along with a message, so that accept can pass it to the message box.
QString TFOperation::EntryProblem(QString& id) const
{
    const int index = ItemIndex();
    const auto problem = [&id](const QString& text, const char* textId) {
        id = QString::fromLatin1(textId);
        return TextById(text, id);
    };
    // Blanks alone do not count as a value, at either end of the range.
    if (IsRangeIndex(index) && (ED_Value->text().trimmed().isEmpty() || ED_Value2->text().trimmed().isEmpty()))
        return problem(QStringLiteral("Ein Bereich braucht zwei Werte."), "SelOperator_24");
    // Judged by the values that splitting yields rather than by whether the field holds text.
    if (IsListIndex(index) && SplitValueList(ED_Value->text()).isEmpty())
        return problem(QStringLiteral("Die Liste der Werte ist leer."), "SelOperator_25");
    int days = -1;
    // Text that is no number fails at the conversion. Both limits are included: 0 and 366 pass, -1
    // and 367 are refused.
    if (index == kIndexAnniversary
        && (!TryTextToInt(ED_Value->text().trimmed(), days) || days < 0 || days > 366))
        return problem(QStringLiteral("Die Zahl der Tage muss zwischen 0 und 366 liegen."), "SelOperator_26");
    return QString();
}

// Overriding accept puts the check on each path that accepts through it, not just on the OK
// button. When there is a problem the base class is not called, so the dialog stays open with its
// entries.
void TFOperation::accept()
{
    QString id;
    const QString problem = EntryProblem(id);
    if (!problem.isEmpty()) {
        MsgBox(QStringLiteral("!O"), windowTitle(), problem, id);
        ED_Value->setFocus();
        return;
    }
    QDialog::accept();
}

void TFOperation::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    // Repeated here because the field type and the relative words may have been set since the
    // constructor ran.
    ApplyVisibility();
    // An entry that already has a value opens ready for editing it; otherwise the user starts at
    // the chosen comparison.
    if (ED_Value->isVisible() && !ED_Value->text().isEmpty())
        ED_Value->setFocus();
    else if (QAbstractButton* checked = items_->checkedButton())
        checked->setFocus();
}

// Nothing happens without a database. The try covers just the forming of the two identifiers, so
// an exception from the selection dialogs is not reported as a missing pick list.
void TFOperation::PickValue()
{
    QString table, field;
    try {
        if (!Database)
            return;
        table = SqlText::Identifier(TableName, Database->SqlDialect()).str();
        field = SqlText::Identifier(FieldName, Database->SqlDialect()).str();
    } catch (const Exception& e) {
        MsgBox(QStringLiteral("!O"), windowTitle(),
               TextById(QStringLiteral("Für dieses Feld gibt es keine Auswahlliste."), QStringLiteral("SelOperator_1"))
                   + QStringLiteral("\n") + e.message(),
               QStringLiteral("SelOperator_1"));
        return;
    }
    const QString caption = QStringLiteral("Auswahl für ") + FieldName;
    if (IsListIndex(ItemIndex())) {
        // The values already entered are handed over as a list and written back joined. If the
        // selection returns false, the text stays untouched.
        QStringList values = SplitValueList(ED_Value->text());
        if (SelectColumnValues(caption, table, field, values, Database, this))
            ED_Value->setText(JoinValueList(values));
        return;
    }
    // Set by PickSecondValue; the list branch above has returned by now, so a list always lands in
    // the first field.
    QLineEdit* edit = pickingSecond_ ? ED_Value2 : ED_Value;
    QString value = edit->text();
    if (SelectColumnValue(caption, table, field, value, Database, this))
        edit->setText(value);
}

void TFOperation::PickSecondValue()
{
    // PickValue reads this flag to choose the field it fills, so both fields share one
    // implementation. It must be set before the call.
    FlagScope second(pickingSecond_);
    PickValue();
}

// True means the key has been dealt with and must not reach the field; false lets the field handle
// it as usual. Keys that yield no single character, such as the arrows, go straight through.
bool TFOperation::FilterValueKey(QLineEdit* edit, QKeyEvent* key)
{
    const QString text = key->text();
    if (text.size() != 1)
        return false;
    QChar c = text[0];
    // A control character typed without Ctrl, such as Backspace or Enter, passes in the test
    // below. With Ctrl it goes on to CheckKey, which knows copy, cut and paste by their codes.
    const bool control = c.unicode() < 32 || c.unicode() == 127;
    // Keys that are commands rather than characters pass (Enter, Escape, Tab, Delete,
    // and Ctrl+A and the other editing shortcuts, whatever text the platform gives them).
    if ((control && !(key->modifiers() & Qt::ControlModifier)) || key->matches(QKeySequence::SelectAll)
        || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
        return false;
    // A list of numbers is separated by ";".
    if (c == QLatin1Char(';') && IsListIndex(ItemIndex()))
        return false;
    if (!CheckKey(c, FormatForFieldType(FieldType))) {
        QApplication::beep();
        return true;
    }
    // CheckKey has exchanged the character, for instance "." for ",". The new one is inserted at
    // the cursor, replacing a selection as typing would, and the original key is swallowed so that
    // it does not appear as well.
    if (c != text[0]) {
        edit->insert(QString(c));
        return true;
    }
    return false;
}

bool TFOperation::eventFilter(QObject* watched, QEvent* event)
{
    // Only noted for ShowRelativeWords; the event still goes on to the field.
    if ((watched == ED_Value || watched == ED_Value2) && event->type() == QEvent::FocusIn)
        lastValueEdit_ = static_cast<QLineEdit*>(watched);
    if ((watched == ED_Value || watched == ED_Value2) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F4 must come without modifiers, which leaves combinations such as Alt+F4 to the window
        // system. It opens the pick list for the field that has the focus.
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) {
            if (watched == ED_Value2)
                PickSecondValue();
            else
                PickValue();
            return true;
        }
        if (FilterValueKey(static_cast<QLineEdit*>(watched), key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
