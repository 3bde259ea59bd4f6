// TForm1: the stored-selection list. The navigator's INSERT and SAVE, the keys of
// GR_Sel, loading and saving other selection files, and the change stamp.

#include "editor/sSelektion.h"

#include "editor/sDataGrid.h"

#include "forms/sGrid.h"
#include "selection/NodeTable.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/FlagScope.h"
#include "basis/MsgBox.h"
#include "basis/CallbackGuard.h"
#include "basis/widgets/ZoomLook.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>

// INSERT and SAVE clear ok and run the form's own commands instead. Other buttons, and a null
// sender with its empty code, leave ok untouched.
void TForm1::NavigatorButtonClick(QObject* sender, bool& ok)
{
    const QString code = sender ? sender->objectName() : QString();
    if (code == QLatin1String("INSERT")) {
        ok = false;
        RunUserCommand([this] { NewSelectionCommand(); });
    } else if (code == QLatin1String("SAVE")) {
        ok = false;
        RunUserCommand([this] { SaveSelectionQuietly(); });
    }
}

void TForm1::NewSelectionCommand()
{
    {
        // While the model fills the new selection, TreeValueChanged() must not take the tree's
        // changes for user edits and stamp the record. The flag ends with the block, before the
        // grid is refreshed.
        const FlagScope quiet(ignoreTreeEdits_);
        model_->NewSelection(windowTitle());
    }
    RefreshGrid();
}

// Does nothing for an unchanged selection. SavingQuietly is held only for the duration of the
// Post().
void TForm1::SaveSelectionQuietly()
{
    ds::MemTable& list = model_->SelectionList();
    if (!model_->CurrentSelectionChanged())
        return;
    const FlagScope quietly(model_->SavingQuietly);
    list.Post();
}

// Returns true when the key has been used up. The keypad flag is masked out first, so Enter and
// Insert on the keypad act like the main keys.
bool TForm1::GR_SelKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Tab && mods == Qt::NoModifier)
        || ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier)) {
        // With a cell editor open, Tab and Enter are not taken here; otherwise they move the focus
        // on as in a dialog.
        if (!GR_Sel->EditorShowing()) {
            focusNextChild();
            return true;
        }
        return false;
    }
    // Shift+Tab usually arrives as Backtab with the Shift modifier still set, so Backtab is
    // accepted without a look at the modifiers.
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier)) {
        focusPreviousChild();
        return true;
    }
    if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        RunUserCommand([this] { NewSelectionCommand(); });
        return true;
    }
    return false;
}

// False means that the user chose neither yes nor no, and the caller must then give up what it was
// about to do. True means that nothing was pending, or that the changes have been posted or
// cancelled.
bool TForm1::KeepPendingChanges()
{
    ds::MemTable& list = model_->SelectionList();
    if (!model_->CurrentSelectionChanged() || !model_->ListHandlersAttached())
        return true;
    const int answer = MsgBox(QStringLiteral("?_JNA"), windowTitle(), QStringLiteral("Aktuelle Selektion Speichern?"),
                              QStringLiteral("selektion_1430"));
    if (answer == mrYes) {
        const FlagScope quietly(model_->SavingQuietly);
        list.Post();
        return true;
    }
    if (answer == mrNo) {
        list.Cancel();
        return true;
    }
    return false;
}

void TForm1::LoadSelectionsFrom(const QString& path)
{
    // Replacing the list would drop the current selection's changes without a word.
    if (!KeepPendingChanges())
        return;
    {
        // Loading alters the tree as well, and these changes must not stamp a record through
        // TreeValueChanged().
        const FlagScope quiet(ignoreTreeEdits_);
        model_->LoadOtherSelectionFile(path);
    }
    // The box shows the aliases of the model's field list, so it is refilled only after the model
    // has loaded.
    RebuildFieldBox();
    RefreshGrid();
}

void TForm1::SaveSelectionsTo(const QString& path)
{
    model_->SaveSelectionsXml(path, QStringLiteral("Selektion"), model_->SelectionList());
}

void TForm1::ChooseAndLoad()
{
    const QString directory = QFileInfo(model_->SelectionFile).absolutePath();
    QString path;
    // A set ChooseFileToLoad replaces the Qt dialog. Either way an empty path means that nothing
    // was chosen, and the list stays as it is.
    if (ChooseFileToLoad) {
        path = ChooseFileToLoad(directory, QStringLiteral("*.sl*"));
    } else {
        QFileDialog dialog(this, QStringLiteral("Selektion laden"), directory);
        dialog.setObjectName(QStringLiteral("OpenDialog1"));
        dialog.setNameFilters({QStringLiteral("Selektionsdatei (*.sel)"), QStringLiteral("Standard Selektionsdatei (*.stdsel)")});
        dialog.setDefaultSuffix(QStringLiteral("stdsel"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.selectFile(QStringLiteral("*.sl*"));
        dialog.setFont(font());
        UseZoomStyle(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (!path.isEmpty())
        LoadSelectionsFrom(path);
}

void TForm1::ChooseAndSave()
{
    QString path;
    if (ChooseFileToSave) {
        path = ChooseFileToSave(model_->SelectionFile);
    } else {
        QFileDialog dialog(this, QStringLiteral("Selektion Speichern"));
        dialog.setObjectName(QStringLiteral("SaveDialog1"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("Selektionsdatei (*.sel)"));
        // A name typed without an extension gets this one: "Kunden" is saved as "Kunden.sel".
        dialog.setDefaultSuffix(QStringLiteral("sel"));
        dialog.selectFile(model_->SelectionFile);
        dialog.setFont(font());
        UseZoomStyle(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (!path.isEmpty())
        SaveSelectionsTo(path);
}

void TForm1::ShowStamp(const QString& caption)
{
    LA_Aenderung->setText(caption);
}

// Puts the record into edit mode and stamps it with the time and the user at the first edit. Once
// CurrentSelectionChanged() is true, further edits return early and leave the stamp alone. Without
// an active, filled list there is no record to stamp.
void TForm1::TreeValueChanged()
{
    if (ignoreTreeEdits_)
        return;
    ds::MemTable& list = model_->SelectionList();
    if (model_->CurrentSelectionChanged() || !list.Active() || list.IsEmpty())
        return;
    // The record must be in edit mode before its fields are written.
    list.Edit();
    list.FieldByName(SelectionFields::AendDatum)->SetAsDateTime(Now());
    SetFieldText(*list.FieldByName(SelectionFields::AendBed), BasisDefs->GetValue(QStringLiteral("Bedname")));
}
