// TsEdit: format, binding, focus and keys. The button and the item list are in
// sDBCtrlButton.cpp.

#include "controls/sDBCtrl.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "controls/SelOperator.h"
#include "forms/sEditMask.h"
#include "forms/sNavBar.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/stream/ClassRegistry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

namespace {

// A null data set counts as not editing, so callers may pass BoundDataSet() unchecked. SetKey is
// not included; exitEdit asks for that state separately.
bool isEditingState(const ds::DataSet* dataSet)
{
    return dataSet
        && (dataSet->State() == ds::DataSetState::Edit || dataSet->State() == ds::DataSetState::Insert);
}

// Only Shift, Ctrl and Alt count. Qt marks keys of the number pad with KeypadModifier, and
// ignoring it lets that Enter behave like the main one.
bool noModifiers(const QKeyEvent* event)
{
    return (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

// The format an edit takes when it has none of its own. SetFormat later reads the number as the
// maximum length: a string field of size 30 gives "C30", so 30 characters. Types not listed keep
// the format passed in.
QString defaultFormatOf(const ds::Field& field, const QString& unchanged)
{
    switch (field.DataType()) {
    case ds::FieldType::String:
        return QStringLiteral("C%1").arg(field.Size());
    case ds::FieldType::SmallInt:
        return QStringLiteral("N4.0");
    case ds::FieldType::Integer:
        return QStringLiteral("N9.0");
    case ds::FieldType::Float:
        return QStringLiteral("N12.2");
    case ds::FieldType::Date:
        return QStringLiteral("D10");
    case ds::FieldType::Time:
        return QStringLiteral("T8");
    case ds::FieldType::DateTime:
        return QStringLiteral("D16");
    default:
        return unchanged;
    }
}

} // namespace

// ---- TsFieldDataLink ----------------------------------------------------------------

void TsFieldDataLink::SetFieldName(const QString& name)
{
    if (fieldName_ == name)
        return;
    fieldName_ = name;
    updateField();
}

// Resolves the name to a field again. A closed data set, an empty name or a name FindField throws
// for leaves the link without a field, and the edit then behaves as unbound.
void TsFieldDataLink::updateField()
{
    ds::Field* found = nullptr;
    ds::DataSet* dataSet = GetDataSet();
    if (Active() && dataSet && !fieldName_.isEmpty()) {
        try {
            found = dataSet->FindField(fieldName_);
        } catch (const Exception&) {
            found = nullptr;
        }
    }
    setField(found);
}

// The single place where field_ changes. The editing flag is brought up to date before the value
// is shown, and passing nullptr to RecordChanged means the whole record, so its field filter lets
// the call through.
void TsFieldDataLink::setField(ds::Field* field)
{
    if (field_ == field)
        return;
    field_ = field;
    // The format is known before the value is first shown.
    if (field_)
        DefaultFormat = defaultFormatOf(*field_, DefaultFormat);
    EditingChanged();
    RecordChanged(nullptr);
}

bool TsFieldDataLink::CanModifyField() const { return field_ && !ReadOnly() && field_->CanModify(); }

// Brings the data set into edit state for this field and returns whether that worked. A browsing
// source with AutoEdit is switched through its data set; other cases go through the link's own
// Edit. The flag is refreshed here so that the result is current.
bool TsFieldDataLink::EditField()
{
    if (!CanModifyField())
        return false;
    ds::DataSource* source = GetDataSource();
    if (source && source->GetDataSet() && source->AutoEdit() && source->State() == ds::DataSetState::Browse)
        source->GetDataSet()->Edit();
    else
        Edit();
    updateEditingFlag();
    return editing_;
}

void TsFieldDataLink::Reset() { RecordChanged(nullptr); }

// Editing needs both an editing link and a modifiable field. Each change of the flag, in either
// direction, clears modified_, so SetModified(true) has to come after EditField, as keyDown and
// characterTyped do it.
void TsFieldDataLink::updateEditingFlag()
{
    const bool editing = Editing() && field_ && field_->CanModify();
    if (editing == editing_)
        return;
    editing_ = editing;
    modified_ = false;
    if (OnEditingChange)
        OnEditingChange();
}

void TsFieldDataLink::ActiveChanged()
{
    updateField();
    if (OnActiveChange)
        OnActiveChange();
}

// A change of another field is ignored; nullptr stands for the whole record. Showing the value
// discards what was typed, so modified_ ends as false.
void TsFieldDataLink::RecordChanged(ds::Field* field)
{
    if (field && field != field_)
        return;
    if (OnDataChange)
        OnDataChange();
    modified_ = false;
}

void TsFieldDataLink::EditingChanged() { updateEditingFlag(); }

// Writes the edit's text to the field when something was typed. If OnUpdateData throws, modified_
// stays true, so the entry still counts as unsaved.
void TsFieldDataLink::UpdateData()
{
    if (!modified_)
        return;
    if (field_ && OnUpdateData)
        OnUpdateData();
    modified_ = false;
}

void TsFieldDataLink::FocusControl(ds::Field* field)
{
    if (field && field == field_ && edit_.isEnabled() && edit_.isVisible())
        edit_.setFocus(Qt::OtherFocusReason);
}

void TsFieldDataLink::LayoutChanged() { updateField(); }

// While disabled the link has no field, and DataChange returns at once without one, so the edit
// keeps its last text. Enabling looks the field up again and shows its value.
void TsFieldDataLink::DisabledStateChanged(bool disabled)
{
    if (disabled)
        setField(nullptr);
    else
        updateField();
}

// ---- TsCustomEdit: creation and binding ---------------------------------------------------

TsCustomEdit::TsCustomEdit(QWidget* parent)
    : QLineEdit(parent), link_(std::make_unique<TsFieldDataLink>(*this)), dialog_(std::make_unique<TsDialogDef>())
{
    link_->OnDataChange = [this] { DataChange(); };
    // A bound edit at rest is read-only until its record is being edited. A focused one stays
    // writable, because the first typed key is what starts the editing.
    link_->OnEditingChange = [this] {
        if (Field())
            setReadOnly(!link_->IsEditing() && !hasFocus_);
    };
    link_->OnUpdateData = [this] { StoreText(); };
}

TsCustomEdit::~TsCustomEdit()
{
    if (popup_)
        delete popup_.data();
    // The link's callbacks capture this edit, so the source is detached while the edit's members
    // still exist.
    link_->SetDataSource(nullptr);
}

void TsCustomEdit::SetDataSource(ds::DataSource* source)
{
    link_->SetDataSource(source);
    // OnEditingChange leaves the read-only state alone without a field, so an edit that was locked
    // while bound has to be released here.
    if (!source)
        setReadOnly(false);
}

ds::DataSet* TsCustomEdit::BoundDataSet() const { return link_->GetDataSet(); }

// ---- format ----------------------------------------------------------------------------

void TsCustomEdit::SetEditMask(const QString& format)
{
    if (format == editMaskValue_)
        return;
    editMaskValue_ = format;
    SetFormat(format);
}

void TsCustomEdit::SetFormat(const QString& format)
{
    formatText_ = format;
    // 32767 is QLineEdit's default length and means "no limit set" here; DataChange tests for the
    // same number before it applies the field size.
    setMaxLength(32767);
    setEchoMode(QLineEdit::Normal);
    const QChar kind = format.isEmpty() ? QChar() : format.at(0);
    if (kind != QLatin1Char('M')) {
        setInputMask(QString());
        maskActive_ = false;
    }
    // Typed letters are cased in characterTyped: the format's letter decides.
    if (kind == QLatin1Char('M')) {
        const TEditMask mask = ConvertEditMask(format.mid(1));
        ApplyEditMask(*this, mask);
        maskActive_ = !mask.IsPlain();
    } else if (kind == QLatin1Char('P')) {
        setEchoMode(QLineEdit::Password);
    } else if (kind == QLatin1Char('A')) {
        // The length is the single digit after the letter: "A3XYZ" allows 3 characters, and the
        // rest is the character set that CheckKey reads.
        const int length = format.size() > 1 ? format.at(1).digitValue() : 0;
        if (length > 0)
            setMaxLength(length);
    } else if (!kind.isNull() && kind != QLatin1Char('L') && kind != QLatin1Char('U')) {
        // The digits before the point are the length: "N12.2" gives "12.2", then "12", so at most
        // 12 characters. A missing or zero number leaves the length unlimited.
        const int length = TextToInt(format.mid(1, 10).section(QLatin1Char('.'), 0, 0));
        if (length > 0)
            setMaxLength(length);
    }
}

// Gives the input mask used while a date edit has the focus. The comparison is exact, and an empty
// result, as for "T8", means that applyDateMask leaves the edit as it is.
QString TsCustomEdit::DateMaskOf(const QString& format)
{
    if (format == QLatin1String("D10"))
        return QStringLiteral("!09/09/0000;1;_");
    if (format == QLatin1String("D16"))
        return QStringLiteral("!09/09/0000\\ 90:00;1;_");
    if (format == QLatin1String("D8"))
        return QStringLiteral("!09/09/00;1;_");
    return {};
}

// Shows the field's value. Without a field the text is left alone, which keeps unbound edits and
// edits with disabled controls unchanged.
void TsCustomEdit::DataChange()
{
    ds::Field* field = Field();
    if (!field)
        return;
    if (formatText_.isEmpty())
        SetFormat(link_->DefaultFormat);
    // A format without a length, such as "U", takes the limit from the column: a string field of
    // size 20 then accepts 20 characters. Drop-down styles are left out, as their items may be
    // longer than the stored value.
    if (field->DataType() == ds::FieldType::String && maxLength() == 32767 && !isDropDownStyle()
        && field->Size() > 0)
        setMaxLength(field->Size());
    const QString shown = FormatByCode(formatText_, field->AsTypedValue(), true);
    if (!isDropDownStyle()) {
        setText(shown);
    } else {
        // The stored value is looked up among the items. With no items the formatted value is
        // shown; with items but no match the first one is shown and selected, without writing to
        // the field.
        itemIndex_ = FindItem(field->AsString(), -1);
        if (itemIndex_ < 0 && items_.isEmpty()) {
            setText(shown);
        } else if (itemIndex_ < 0) {
            itemIndex_ = 0;
            setText(items_.first());
        } else {
            setText(items_.at(itemIndex_));
        }
    }
    if (hasFocus_ && link_->CanModifyField())
        selectAll();
}

void TsCustomEdit::StoreText()
{
    ds::Field* field = Field();
    if (!field)
        return;
    // An untouched date mask still yields its separators as text, so it is stored as empty. On
    // leaving, removeDateMask has already run; this covers a date stored while the edit still has
    // the focus.
    QString value = text();
    if (maskActive_ && dateMaskBlank())
        value.clear();
    field->SetAsString(FormatByCode(formatText_.toLower(), value, false));
}

// ---- focus --------------------------------------------------------------------------------

void TsCustomEdit::focusInEvent(QFocusEvent* event)
{
    // enterEdit may reload the text and set a mask, so it runs first. The selection is queued
    // because the mouse press that gave the focus would otherwise clear it again.
    enterEdit();
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TsCustomEdit::focusOutEvent(QFocusEvent* event)
{
    // Focus going to a popup, including the edit's own list, does not count as leaving: nothing is
    // checked, stored or posted.
    if (event->reason() == Qt::PopupFocusReason || (popup_ && popup_->isAncestorOf(QApplication::focusWidget()))) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    CloseUp(false);
    try {
        exitEdit();
    } catch (const std::exception&) {
        QLineEdit::focusOutEvent(event);
        selectAll();
        // Qt is still in the middle of moving the focus, so taking it back has to wait for the
        // event loop.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
        throw;
    }
    QLineEdit::focusOutEvent(event);
}

// Remembers the text for Escape before the mask alters it. The mask is set before setFocused,
// whose Reset shows the field's value again and so fills it into the mask.
void TsCustomEdit::enterEdit()
{
    enterText_ = text();
    notifiedText_ = enterText_;
    applyDateMask();
    setFocused(true);
    if (Field())
        setReadOnly(false);
}

// Leaves in a fixed order: take off the mask and check the date, store to the field, drop the
// focus state, post. If the date is bad, hasFocus_ stays true, so the returning focus finds it
// already set and does not reload the field over the typed text.
void TsCustomEdit::exitEdit()
{
    if (maskActive_) {
        if (formatText_.startsWith(QLatin1Char('D')))
            removeDateMask();
        setModified(false);
    } else if (!Field() && !formatText_.isEmpty() && !text().isEmpty()) {
        setText(FormatByCode(formatText_, text(), true));
    }
    ds::DataSet* dataSet = BoundDataSet();
    if (Field() && dataSet
        && (isEditingState(dataSet) || dataSet->State() == ds::DataSetState::SetKey)) {
        try {
            link_->UpdateRecord();
        } catch (...) {
            setFocused(false);
            throw;
        }
    }
    // This must follow UpdateRecord: setFocused calls Reset, which shows the field's value and
    // would overwrite typed text not yet stored.
    setFocused(false);
    // Leaving the edit marked LastField completes the record. A data set in SetKey state took the
    // value above but is not posted.
    if (Field() && link_->LastField && isEditingState(dataSet))
        dataSet->Post();
}

void TsCustomEdit::setFocused(bool focused)
{
    if (hasFocus_ == focused)
        return;
    hasFocus_ = focused;
    // Focused text runs from the left; the alignment holds while the edit rests.
    QLineEdit::setAlignment(focused ? Qt::AlignLeft | Qt::AlignVCenter : alignment_ | Qt::AlignVCenter);
    if (Field())
        link_->Reset();
}

// The text is read before the mask is set and put back afterwards, so that it is fitted into the
// mask's positions.
void TsCustomEdit::applyDateMask()
{
    const QString mask = DateMaskOf(formatText_);
    if (mask.isEmpty())
        return;
    const QString kept = text();
    ApplyEditMask(*this, ConvertEditMask(mask));
    maskActive_ = true;
    setText(kept);
}

// Whether nothing was typed into the date mask. The masked text (text()) lacks the
// blanks of the unfilled positions, so the shown text is what lines up with the mask.
bool TsCustomEdit::dateMaskBlank() const
{
    return !inputMask().isEmpty()
        && MaskedValue(ConvertEditMask(DateMaskOf(formatText_)), displayText()).trimmed().isEmpty();
}

// Blankness and text are read while the mask is still on, since both depend on it. A result of 0
// from non-blank input counts as unreadable: the typed text is put back for correcting and the
// error is thrown.
void TsCustomEdit::removeDateMask()
{
    const bool blank = dateMaskBlank();
    const QString typed = blank ? QString() : text();
    setInputMask(QString());
    maskActive_ = false;
    const TDateTime value = TextToDateTime(typed);
    if (value == 0 && !blank) {
        setText(typed);
        throw ErrorById(QStringLiteral("Fehler Datumseingabe"), QStringLiteral("sDBCtrl_1687"));
    }
    setText(value == 0 ? QString() : FormatByCode(formatText_, typed, true));
}

// While the edit has the focus the value is just remembered; setFocused(false) applies it on
// leaving.
void TsCustomEdit::SetTextAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    if (!hasFocus_)
        QLineEdit::setAlignment(alignment_ | Qt::AlignVCenter);
}

// Numbers the alignment as 0 left, 1 right, 2 centred. SetAlignmentValue is the reverse and takes
// any other number as left.
int TsCustomEdit::AlignmentValue() const
{
    if (alignment_ & Qt::AlignRight)
        return 1;
    return (alignment_ & Qt::AlignHCenter) ? 2 : 0;
}

void TsCustomEdit::SetAlignmentValue(int value)
{
    SetTextAlignment(value == 1 ? Qt::AlignRight : value == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

// ---- keys -----------------------------------------------------------------------------------

bool TsCustomEdit::event(QEvent* event)
{
    // Tab with CR behaves as Enter; the form does not move the focus itself.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget handles Tab in event(), before keyPressEvent would see it, so it has to be
        // caught here.
        if (key->key() == Qt::Key_Tab && CR && noModifiers(key)) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            keyPressEvent(&enter);
            return true;
        }
    }
    return QLineEdit::event(event);
}

// Offers the key in turn to the drop-down list, the navigation keys and the character check; the
// first that takes it ends the handling. F4 presses the button once QLineEdit has seen the key,
// unless the edit is itself the window.
void TsCustomEdit::keyPressEvent(QKeyEvent* event)
{
    if (isDropDownStyle() && dropDownKeys(event))
        return;
    if (keyDown(event))
        return;
    if (characterTyped(event))
        return;
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_F4 && noModifiers(event) && window() != this && buttonStyle_ != ebsNone)
        ButtonClick();
}

// Returns true when the key is used up. In a primary edit a successful search keeps the focus
// here; otherwise, with CR set, Up goes to the previous control and Enter or Down to the next.
bool TsCustomEdit::keyDown(QKeyEvent* event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter || key == Qt::Key_Up || key == Qt::Key_Down) && noModifiers(event)) {
        if (link_->Primary && Field() && BoundDataSet()->Active() && primaryKeySearch())
            return true;
        if (!CR)
            return enter; // Enter is consumed without effect; Up and Down go on
        if (key == Qt::Key_Up)
            focusPreviousChild();
        else
            focusNextChild();
        return true;
    }
    if (enter) {
        event->accept();
        return true; // with Shift, Ctrl or Alt: no line break
    }
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && moveRecordByPage(event))
        return true;
    // Delete brings no character that characterTyped would handle, so editing is started here and
    // QLineEdit then deletes.
    if (key == Qt::Key_Delete && !(event->modifiers() & Qt::ShiftModifier) && !link_->Primary && Field()) {
        putLinkInEditKeepingText();
        link_->SetModified(true);
    }
    return false;
}

// Looks for the record whose field matches the typed text, after cancelling pending changes.
// EnableControls is called on the error path too, because each DisableControls needs its
// counterpart.
bool TsCustomEdit::primaryKeySearch()
{
    ds::DataSet* dataSet = BoundDataSet();
    dataSet->Cancel();
    dataSet->DisableControls();
    bool found = false;
    try {
        found = dataSet->Lookup(DataField(), text(), QStringLiteral("kxFindEdit")).toBool();
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
    if (found) {
        link_->Reset();
        selectAll();
    }
    return found;
}

// PageUp and PageDown step one record, with Ctrl to the first or last. Unsaved changes in the
// record or in this edit prevent the move, so that typed text is not replaced by another record's
// value.
bool TsCustomEdit::moveRecordByPage(QKeyEvent* event)
{
    ds::DataSet* dataSet = BoundDataSet();
    if (!Field() || !dataSet || !dataSet->Active())
        return false;
    if (dataSet->Modified()) {
        QApplication::beep();
        return false;
    }
    if (isModified())
        return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_PageUp)
        ctrl ? dataSet->First() : dataSet->Prior();
    else
        ctrl ? dataSet->Last() : dataSet->Next();
    return true;
}

// Starting to edit can make the link show the field's value again, and setText moves the cursor.
// Text, selection and cursor are therefore saved and restored, so the key that follows acts where
// the user placed it.
void TsCustomEdit::putLinkInEditKeepingText()
{
    const QString kept = text();
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int length = selectedText().size();
    link_->EditField();
    setText(kept);
    if (start >= 0)
        setSelection(start, length);
    else
        setCursorPosition(cursor);
}

bool TsCustomEdit::characterTyped(QKeyEvent* event)
{
    QString typed = event->text();
    if (typed.size() != 1)
        return false;
    QChar ch = typed.at(0);
    const ushort code = ch.unicode();
    // A pure list takes no free text: a character jumps to a matching item, with the current index
    // passed as the starting point. Escape without an open list goes on to the code below.
    if (buttonStyle_ == ebsComboList && !(code == 27 && !popup_)) {
        if (code >= 32) {
            const QString letter = code < 128 ? QString(ch).toUpper() : QString(ch);
            const int found = FindItem(letter, itemIndex_);
            if (found >= 0)
                SelectItem(found);
        }
        selectAll();
        return true;
    }
    ds::DataSet* dataSet = BoundDataSet();
    if (Field() && dataSet && !dataSet->Active()) {
        if (code != 27)
            QApplication::beep();
        return true;
    }
    // CheckKey may change ch, for example "." to "," where the comma is the decimal separator.
    // Control codes below 32 are not checked.
    if (code >= 32 && !CheckKey(ch, formatText_)) {
        QApplication::beep();
        return true;
    }
    // 8, 22 and 24 are the codes of Backspace, Ctrl+V and Ctrl+X, which change the text like
    // printable characters. Ctrl+C does not and goes on to QLineEdit.
    if (code >= 32 || code == 8 || code == 22 || code == 24) {
        if (formatText_.startsWith(QLatin1Char('U')))
            ch = ch.toUpper();
        else if (formatText_.startsWith(QLatin1Char('L')))
            ch = ch.toLower();
        if (link_->Primary && isReadOnly())
            setReadOnly(false);
        if (Field() && !link_->Primary)
            putLinkInEditKeepingText();
        if (code == 255)
            return true;
        // A changed character needs a new event, since the old one still carries the typed text:
        // "a" under format "U" is sent as "A". Key code 0 makes QLineEdit go by the text.
        if (ch != typed.at(0)) {
            QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(), QString(ch));
            QLineEdit::keyPressEvent(&replaced);
        } else {
            QLineEdit::keyPressEvent(event);
        }
        // Set after the key has been handled, because putLinkInEditKeepingText may clear the flag
        // when editing begins.
        if (Field())
            link_->SetModified(true);
        return true;
    }
    if (code == 27) {
        escapeTyped();
        return true;
    }
    return false;
}

// The first Escape undoes: a bound edit shows the field's value again, an unbound one the text it
// had on entry. The data set's edit state is not cancelled. With nothing changed, the key goes to
// the form.
void TsCustomEdit::escapeTyped()
{
    const bool boundModified = Field() && link_->Modified();
    if (isModified() || boundModified) {
        if (boundModified) {
            setModified(false);
            link_->Reset();
        } else {
            setText(enterText_);
            setModified(false);
        }
        selectAll();
        return;
    }
    // Not changed: the form gets the Escape (it closes a dialog).
    if (QWidget* form = window(); form && form != this) {
        // Queued because the form may close and delete this edit while its key handler is still
        // running. With the form as context, Qt drops the call if the form is gone by then.
        QMetaObject::invokeMethod(
            form,
            [form] {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(form, &escape);
            },
            Qt::QueuedConnection);
    }
}

// ---- TsEdit ----------------------------------------------------------------------------------

QString TsEdit::Text() const { return FormatByCode(FormatText(), QLineEdit::text(), true); }

void TsEdit::SetText(const QString& value) { setText(FormatByCode(FormatText(), value, false)); }

void TsEdit::SetButtonStyleValue(int style)
{
    // A number outside the known styles becomes ebsNone, so the cast never yields an undefined
    // style.
    SetButtonStyle(style >= ebsNone && style <= ebsSaveFile ? static_cast<TsEditButtonStyle>(style) : ebsNone);
}

void TsEdit::SetClicked(bool clicked)
{
    if (clicked)
        ButtonClick();
}

void RegisterEditClasses()
{
    // The check makes repeated calls harmless: the class is registered once.
    if (!stream::FindClass(u"TsEdit"))
        stream::RegisterClass<TsEdit>();
}
