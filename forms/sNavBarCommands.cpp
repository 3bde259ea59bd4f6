// TsNavBar: enabled states, the click protocol and the standard actions, the
// lookup dialog, new-record defaults, the automatic opening at the first paint,
// master changes, the printer and filter menus, and the PRIOR / NEXT repeat.

#include "forms/sNavBar.h"

#include "basis/BasisDefs.h"
#include "basis/MsgBox.h"
#include "basis/NameValueList.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"
#include "basis/CallbackGuard.h"
#include "forms/sGridUi.h"
#include "platform/stream/TextFile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The repeat of a held button: the rate of the system timer's tick (about 60 steps a
// second) that users know from the platform the bar comes from, not a 1 ms storm.
constexpr int kRepeatIntervalMs = 16;

bool IsEditing(const ds::DataSet* data)
{
    return data && (data->State() == ds::DataSetState::Edit || data->State() == ds::DataSetState::Insert);
}

// These four codes leave the current record, so both action methods ask ConfirmDiscard before they
// call Move.
bool IsNavigationCode(const QString& code)
{
    return code == QLatin1String("FIRST") || code == QLatin1String("PRIOR") || code == QLatin1String("NEXT")
        || code == QLatin1String("LAST");
}

// A line Name=Value split at its first "="; false for a line without one.
bool SplitLine(const QString& line, QString& name, QString& value)
{
    const int eq = int(line.indexOf(QLatin1Char('=')));
    if (eq < 0)
        return false;
    // Only the name is trimmed. "Ort = a=b" gives the name "Ort" and the value " a=b", with its
    // leading blank and the second "=" kept.
    name = line.left(eq).trimmed();
    value = line.mid(eq + 1);
    return true;
}

} // namespace

// --- enabled states ----------------------------------------------------------------------

void TsNavBar::SetButtonEnabled(const QString& code, bool enabled) const
{
    if (QWidget* button = Button(code))
        button->setEnabled(enabled);
}

void TsNavBar::UpdateButtons()
{
    static const QStringList navigation = {QStringLiteral("FIRST"), QStringLiteral("PRIOR"),
                                           QStringLiteral("NEXT"), QStringLiteral("LAST")};
    if (GridButtonMode()) {
        SetButtonEnabled(QStringLiteral("CANCEL"), true);
        SetButtonEnabled(QStringLiteral("SAVE"), true);
    }
    ds::DataSet* data = DataSource() ? DataSource()->GetDataSet() : nullptr;
    const bool open = data && data->Active();
    // A data source without an open data set switches off SAVE and CANCEL as well, also in grid
    // button mode, because this runs after the lines above.
    if (DataSource() && !open) {
        for (const QString& code : navigation)
            SetButtonEnabled(code, false);
        for (const char* code : {"REFRESH", "COPY", "DELETE", "INSERT", "SAVE", "CANCEL"})
            SetButtonEnabled(QLatin1String(code), false);
        return;
    }
    SetButtonEnabled(QStringLiteral("REFRESH"), true);
    SetButtonEnabled(QStringLiteral("COPY"), true);
    SetButtonEnabled(QStringLiteral("DELETE"), enableDelete_);
    SetButtonEnabled(QStringLiteral("INSERT"), enableInsert_);
    // Without a data source, data is null, so the method must return before Bof() and Eof() are
    // asked. REFRESH, COPY, DELETE and INSERT keep the states just set, since OnButtonClick still
    // receives their clicks.
    if (!DataSource()) {
        for (const QString& code : navigation)
            SetButtonEnabled(code, false);
        return;
    }
    const bool bof = data->Bof();
    const bool eof = data->Eof();
    // Both flags together count as an empty data set: there is nothing to move to, copy or delete.
    // On the first of several records only bof is set, so FIRST and PRIOR go off while NEXT and
    // LAST stay on.
    if (bof && eof) {
        for (const QString& code : navigation)
            SetButtonEnabled(code, false);
        SetButtonEnabled(QStringLiteral("COPY"), false);
        SetButtonEnabled(QStringLiteral("DELETE"), false);
    } else {
        SetButtonEnabled(QStringLiteral("FIRST"), !bof);
        SetButtonEnabled(QStringLiteral("PRIOR"), !bof);
        SetButtonEnabled(QStringLiteral("NEXT"), !eof);
        SetButtonEnabled(QStringLiteral("LAST"), !eof);
    }
    if (!GridButtonMode()) {
        SetButtonEnabled(QStringLiteral("SAVE"), IsEditing(data));
        SetButtonEnabled(QStringLiteral("CANCEL"), IsEditing(data));
    }
}

// --- the click protocol ----------------------------------------------------------------------

void TsNavBar::ButtonClick(QWidget* button)
{
    if (!button)
        return;
    // The handler comes before the built-in action and can suppress it by setting ok to false. If
    // it leaves ok alone, the action follows.
    if (OnButtonClick) {
        bool ok = true;
        setEnabled(false);
        {
            // The bar stays disabled while the handler runs, so a handler that processes events
            // cannot be entered again by a mouse click on the bar. The guard enables it again even
            // when the handler throws, and before the built-in action starts.
            const auto enableAgain = qScopeGuard([this] { setEnabled(true); });
            OnButtonClick(button, ok);
        }
        if (!ok)
            return;
    }
    const QString code = button->objectName();
    ds::DataSet* data = DataSource() ? DataSource()->GetDataSet() : nullptr;
    if (GridButtonMode())
        GridButtonModeAction(code, data);
    else
        StandardAction(code, data);
}

void TsNavBar::GridButtonModeAction(const QString& code, ds::DataSet* data)
{
    // In this mode SAVE and CANCEL end the surrounding dialog with a result and neither post nor
    // cancel the record. They need no data set, hence their place before the null check.
    if (code == QLatin1String("SAVE"))
        SetOwnerModalResult(mrOk);
    else if (code == QLatin1String("CANCEL"))
        SetOwnerModalResult(mrCancel);
    if (!data)
        return;
    if (IsNavigationCode(code)) {
        if (ConfirmDiscard(data))
            Move(code, data);
    } else if (code == QLatin1String("REFRESH")) {
        if (data->Active())
            data->Refresh();
    }
}

void TsNavBar::StandardAction(const QString& code, ds::DataSet* data)
{
    // EXIT and GRID also work without a data set, so they come before the null check. window()
    // returns the bar itself when it has no parent, and then nothing is closed.
    if (code == QLatin1String("EXIT")) {
        if (QWidget* form = window(); form && form != this)
            form->close();
    } else if (code == QLatin1String("GRID")) {
        RunLookupDialog();
    }
    if (!data)
        return;
    if (IsNavigationCode(code)) {
        if (ConfirmDiscard(data))
            Move(code, data);
    } else if (code == QLatin1String("DELETE") || code == QLatin1String("DDELETE")) {
        if (MsgBox(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
                   QStringLiteral("snavbar_936"))
            == mrYes)
            data->Delete();
    } else if (code == QLatin1String("INSERT")) {
        if (ConfirmDiscard(data))
            InsertRecord(data);
    } else if (code == QLatin1String("REFRESH")) {
        data->Refresh();
    } else if (code == QLatin1String("SAVE")) {
        data->Post();
    } else if (code == QLatin1String("CANCEL")) {
        data->Cancel();
    }
}

// True tells the caller to go on: either nothing was being edited, or the user agreed and the edit
// is already cancelled. Any answer but mrYes leaves the record in its editing state.
bool TsNavBar::ConfirmDiscard(ds::DataSet* data) const
{
    if (!IsEditing(data))
        return true;
    if (MsgBox(QStringLiteral("?J_N"), BasisDefs->GetValue(QStringLiteral("ProgTitle")),
               QStringLiteral("Wollen Sie die Eingabe verwerfen?"), QStringLiteral("snavbar_853"))
        != mrYes)
        return false;
    data->Cancel();
    return true;
}

void TsNavBar::Move(const QString& code, ds::DataSet* data)
{
    if (code == QLatin1String("FIRST"))
        data->First();
    else if (code == QLatin1String("PRIOR"))
        data->Prior();
    else if (code == QLatin1String("NEXT"))
        data->Next();
    else if (code == QLatin1String("LAST"))
        data->Last();
}

void TsNavBar::InsertRecord(ds::DataSet* data)
{
    // The SQL table searches the record and creates it when missing (the key
    // search with "kxFindEdit"); any other data set just starts a new record.
    if (SameName(QString::fromLatin1(data->metaObject()->className()), QLatin1String("TsTable")))
        data->Lookup(data->property("KeyFields").toString(), QString(), QStringLiteral("kxFindEdit"));
    else
        data->Insert();
    // The focus goes to the form's first tab stop so that typing can start in the new record at
    // once.
    QWidget* form = window();
    if (form && form != this)
        if (QWidget* first = FirstTabStop(form))
            first->setFocus(Qt::OtherFocusReason);
}

void TsNavBar::SetOwnerModalResult(int result)
{
    // Does nothing when the bar's window is not a QDialog.
    if (auto* form = qobject_cast<QDialog*>(window()))
        form->done(result);
}

// --- the lookup dialog --------------------------------------------------------------------

void TsNavBar::RunLookupDialog()
{
    if (dialog_->Dialog.isEmpty())
        return;
    ds::DataSet* data = DataSource() ? DataSource()->GetDataSet() : nullptr;
    // A closed data set is treated like none: the dialog still opens, but its answer is not
    // written anywhere. A locating lookup needs an open data set and ends here without one.
    if (data && !data->Active())
        data = nullptr;
    if (dialog_->Locate && !data)
        return;

    QStringList start;
    // Replaces field names by the current contents. With the line "Nr=KUNDENNR" and 4711 in that
    // field, "Nr=4711" is passed on; a line without "=" or with an unknown field stays as it is.
    if (data && !dialog_->Start.isEmpty()) {
        for (const QString& line : stream::SplitLines(dialog_->Start)) {
            QString name, fieldName;
            ds::Field* field = SplitLine(line, name, fieldName) ? data->FindField(fieldName.trimmed()) : nullptr;
            start.append(field ? name + QLatin1Char('=') + field->AsString() : line);
        }
    }
    // This comes after the start values are read, so they still hold what the user typed before
    // the edit is dropped. A record being inserted is not cancelled here.
    if (dialog_->Locate && data && data->State() == ds::DataSetState::Edit)
        data->Cancel();

    ServiceRequest request;
    request.component = window();
    request.persistent = this;
    request.dataSet = data;
    request.name = QStringLiteral("kxGridButton.dll");
    request.flag = true;
    // value(0) gives an empty string when the list is empty, as it is without an open data set.
    request.start = start.value(0);
    request.defaultValue = dialog_->Default;
    request.returnValue = dialog_->Return;
    request.filter = dialog_->Filter;
    request.zusatz = dialog_->Zusatz;
    QString answer;
    BasisDefs->RequestService(request, answer);

    if (!answer.isEmpty() && !dialog_->Locate && data) {
        // Edit() is called only when needed, so an answer that arrives during an insert fills the
        // new record.
        if (!IsEditing(data))
            data->Edit();
        for (const QString& line : stream::SplitLines(answer)) {
            QString fieldName, value;
            if (!SplitLine(line, fieldName, value))
                continue;
            // Answer lines that name an unknown field are skipped, and the others still take
            // effect.
            if (ds::Field* field = data->FindField(fieldName))
                field->SetAsString(EncodeSpecialChars(value, false));
        }
    }
    QCoreApplication::processEvents();
}

// --- new-record defaults -----------------------------------------------------------------------

void TsNavBar::FillNewRecordDefaults()
{
    ds::DataSet* data = DataSource() ? DataSource()->GetDataSet() : nullptr;
    // Defaults are written only while a record is being inserted, so existing records are never
    // overwritten by them. The button states are refreshed in either case.
    if (data && data->State() == ds::DataSetState::Insert && !dialog_->Default.isEmpty()) {
        for (const QString& line : stream::SplitLines(dialog_->Default)) {
            QString fieldName, value;
            if (!SplitLine(line, fieldName, value))
                continue;
            if (ds::Field* field = data->FindField(fieldName))
                field->SetAsString(value);
        }
    }
    UpdateButtons();
}

// --- automatic opening and master changes ------------------------------------------------------

void TsNavBar::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!firstPaintPending_)
        return;
    // Cleared before the call is queued, so further paints in the meantime do not queue a second
    // opening.
    firstPaintPending_ = false;
    // Opening the data set repaints the controls that show it: not from inside a paint.
    QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { FirstPaint(); }); }, Qt::QueuedConnection);
}

void TsNavBar::FirstPaint()
{
    firstPaintPending_ = false;
    // processEvents() can run code that deletes the bar, so self is checked after each such call
    // before a member is touched.
    const QPointer<TsNavBar> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    if (OnBeforeOpen)
        OnBeforeOpen(this);
    if (Autoopen) {
        // With a master source nothing is opened here and OnAfterOpen is not called. The flag
        // leads to the master change message at the end of this method.
        if (MasterSource()) {
            masterChangePending_ = true;
        } else {
            QCoreApplication::processEvents();
            if (!self)
                return;
            ds::DataSet* data = DataSource() ? DataSource()->GetDataSet() : nullptr;
            if (data && !data->Active()) {
                // The object lives only to the end of this block, so it is gone before OnAfterOpen
                // runs.
                ds::ControlsDisabler suspended(*data);
                data->Open();
            }
            if (OnAfterOpen)
                OnAfterOpen(this);
        }
    }
    // Also delivers a change that MasterChanged noted while the bar was not visible.
    if (masterChangePending_)
        PostMasterChangeMessage();
}

void TsNavBar::MasterChanged()
{
    if (isVisible())
        PostMasterChangeMessage();
    else
        masterChangePending_ = true;
}

void TsNavBar::PostMasterChangeMessage()
{
    // Cleared first, so a change noted earlier is not posted a second time. The queued call runs
    // from the event loop, after the caller has returned, and Qt drops it if the bar is deleted
    // before then.
    masterChangePending_ = false;
    QMetaObject::invokeMethod(this, [this] { RunUserCommand([this] { MasterChangeMessage(); }); }, Qt::QueuedConnection);
}

// --- menus ----------------------------------------------------------------------------------------

void TsNavBar::ReportClicked(QObject* item)
{
    RunUserCommand([this, item] {
        if (OnReportClick)
            OnReportClick(item);
    });
}

// --- repeat of PRIOR and NEXT while held ----------------------------------------------------------

void TsNavBar::ButtonMouseDown(TsToolButton* button, Qt::MouseButton which)
{
    if (which != Qt::LeftButton)
        return;
    // Each press starts again with the long delay, which RepeatTick then shortens. A button held
    // for one second makes its first repeat after 400 ms and at most about 37 more in the
    // remaining 600 ms.
    repeatTimer_->setInterval(400);
    repeatButton_ = button;
    const QString name = button->objectName();
    // contains() is true for an empty string, so a button without a name has to be ruled out
    // first.
    if (!name.isEmpty() && QStringLiteral("PRIOR NEXT").contains(name))
        repeatTimer_->start();
}

void TsNavBar::ButtonMouseUp()
{
    repeatTimer_->stop();
    repeatButton_.clear();
}

void TsNavBar::RepeatTick()
{
    TsToolButton* button = repeatButton_;
    // The repeat ends by itself once UpdateButtons has disabled the button, as it does with NEXT
    // at the end of the data.
    if (!button || !button->isEnabled() || !button->isDown()) {
        ButtonMouseUp();
        return;
    }
    repeatTimer_->setInterval(kRepeatIntervalMs);
    try {
        ButtonClick(button);
    } catch (...) {
        // Without this stop the timer would keep firing after an error and could raise the same
        // one again every 16 ms.
        repeatTimer_->stop();
        throw;
    }
}
