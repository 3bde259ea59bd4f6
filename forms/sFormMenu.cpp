// TsForm: the form menu and its five commands. On Windows the commands sit in the
// window's system menu; elsewhere the same menu opens on a right click outside
// any control and on Ctrl+Shift+F10.

#include "forms/sForm.h"

#include "basis/TextHelpers.h"
#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextIds.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <windows.h>
#endif

namespace {

QString setting(const char* name) { return BasisDefs->GetValue(QString::fromLatin1(name)); }

QString progTitle() { return setting("ProgTitle"); }

QString maskDirectory(const QString& base) { return QDir(base).filePath(QStringLiteral("Masken")); }

// Compares the absolute, cleaned paths without regard to case, so "C:/App/Masken/" and
// "c:/app/masken" count as one directory. It is a comparison of text only: neither directory has
// to exist, and links are not resolved.
bool sameDirectory(const QString& a, const QString& b)
{
    return QDir::cleanPath(QDir(a).absolutePath()).compare(QDir::cleanPath(QDir(b).absolutePath()), Qt::CaseInsensitive)
        == 0;
}

// "Text(*.txt)|*.txt|All|*.*" pairs of description and patterns, as the file
// dialogs of the layouts write them, in the form QFileDialog reads.
QString dialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // "Text(*.txt)|*.txt|All|*.*" gives "Text(*.txt) (*.txt);;All (*.*)". A last description
    // without patterns is dropped, and text without any pair is returned as it came.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates the patterns of one filter with blanks, so "*.txt;*.msk" has to become
        // "*.txt *.msk".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.isEmpty() ? pairs : filters.join(QStringLiteral(";;"));
}

// The save dialog of commands 3 and 4; empty when the user backs out.
QString askSaveFileName(QWidget* parent, const QString& title, const QString& directory, const QString& fileName,
                        const QString& filterPairs, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, directory, dialogFilter(filterPairs));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile); // the directory must exist; QFileDialog asks before overwriting
    // A name typed without an extension gets this one: "KUNDE" comes back as "KUNDE.txt".
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// A mask directly in Masken under ExePath shows its bare name, one from any other directory gets
// "-DB": Bildschirm "KUNDE" speichern or Bildschirm "KUNDE-DB" speichern. The leading blank
// belongs to the inserted part, so without a mask the caption has no double blank.
QString TsForm::SaveMaskCaption() const
{
    QString maskPart;
    if (!MaskName.isEmpty()) {
        const QFileInfo mask(MaskName);
        const QString shown = sameDirectory(mask.absolutePath(), maskDirectory(setting("ExePath")))
                                  ? mask.completeBaseName()
                                  : mask.completeBaseName() + QStringLiteral("-DB");
        maskPart = QStringLiteral(" \"") + shown + QLatin1Char('"');
    }
    return TextByIdFmt(QStringLiteral("Bildschirm%s speichern"), QStringLiteral("sForm_317"), {maskPart}, 0);
}

// Runs after the first show and again after SaveMask, because the caption of command 3 and the
// presence of command 5 depend on MaskName. The Qt menu is filled first and then copied to the
// platform's menu.
void TsForm::BuildSystemMenu()
{
    // Commands of an earlier build go first, last to first, so a rebuild never doubles them.
    const QList<QAction*> actions = formMenu_->actions();
    // The list is a copy, so removing actions from the menu does not disturb the loop. Only ids 1
    // to 99 are taken out; an action added with other data stays.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        const int id = (*it)->data().toInt();
        if (id >= 1 && id <= 99) {
            formMenu_->removeAction(*it);
            delete *it;
        }
    }

    appendMenuItem(cmdSeparator1, {});
    appendMenuItem(cmdPrintForm, TextById(QStringLiteral("Bildschirm ausdrucken"), QStringLiteral("sForm_314")));
    if (setting("Designer") != QLatin1String("0"))
        appendMenuItem(cmdDesignForm, TextById(QStringLiteral("Bildschirm designen"), QStringLiteral("sForm_315")));
    appendMenuItem(cmdSeparator2, {});
    appendMenuItem(cmdSaveMask, SaveMaskCaption());
    appendMenuItem(cmdSaveLanguage, TextById(QStringLiteral("Fremdsprache speichern"), QStringLiteral("sForm_318")));
    // Going back to the built-in layout is offered only while a mask is named.
    if (!MaskName.isEmpty()) {
        appendMenuItem(cmdSeparator3, {});
        appendMenuItem(cmdBuiltInLayout, TextById(QStringLiteral("Standardmaske laden"), QStringLiteral("sForm_318")));
    }
    syncPlatformSystemMenu();
}

// An empty text makes a separator. The id is kept as the action's data: the triggered handler
// passes it to SysCommand, and a rebuild finds its own entries by it, separators included.
void TsForm::appendMenuItem(int id, const QString& text)
{
    QAction* action = text.isEmpty() ? formMenu_->addSeparator() : formMenu_->addAction(text);
    action->setData(id);
}

void TsForm::contextMenuEvent(QContextMenuEvent* event)
{
#ifndef Q_OS_WIN
    // Only a right click on the form's bare surface opens the menu; over a child widget, or when
    // the keyboard asked for it, the event takes QDialog's way.
    if (event->reason() == QContextMenuEvent::Mouse && !childAt(event->pos())) {
        event->accept();
        popupFormMenu(event->globalPos());
        return;
    }
#endif
    QDialog::contextMenuEvent(event);
}

void TsForm::popupFormMenu(const QPoint& globalPos)
{
    // The menu is empty until BuildSystemMenu has run, so the shortcut does nothing before that.
    // popup returns at once; the chosen command arrives later through the triggered signal.
    if (!formMenu_->isEmpty())
        formMenu_->popup(globalPos);
}

// Both ways into the commands, the Qt menu and the Windows system menu, end here. EAbort ends a
// command without a message.
void TsForm::SysCommand(int id)
{
    // A command's failure is shown here: nothing may leave an event handler.
    try {
        runCommand(id);
    } catch (const EAbort&) {
    } catch (const Exception& error) {
        ShowError(QStringLiteral("X"), progTitle(), error);
    } catch (const std::exception& error) {
        MsgBox(QStringLiteral("X"), progTitle(), QString::fromLocal8Bit(error.what()));
    }
}

void TsForm::runCommand(int id)
{
    switch (id) {
    case cmdPrintForm:
        PrintForm();
        break;
    case cmdDesignForm:
        designForm();
        break;
    case cmdSaveMask:
        saveMaskAs();
        break;
    case cmdSaveLanguage:
        saveLanguageAs();
        break;
    case cmdBuiltInLayout:
        returnToBuiltInLayout();
        break;
    // Separator ids and unknown numbers land here, since nativeEvent passes on everything from 1
    // to 99.
    default:
        break;
    }
}

// Returns true once it has told the user why the command cannot run; the caller then has to stop.
// Zoom is checked first, so at most one message appears. The "%" argument fills the %s of the zoom
// text, which then reads "Zoom 100 %".
bool TsForm::refuseDesignWork(const QString& zoomText, const QString& designModeText,
                              const QString& designModeId) const
{
    if (Zoom != 100) {
        MsgBox(QStringLiteral("!O"), progTitle(), zoomText, QStringLiteral("sForm_390"), {QStringLiteral("%")}, 0);
        return true;
    }
    if (BasisDefs->GetInt(QStringLiteral("Designmodus")) == 1) {
        MsgBox(QStringLiteral("!O"), progTitle(), designModeText, designModeId);
        return true;
    }
    return false;
}

void TsForm::designForm()
{
    // A designer would live in the host's main window; the library's forms never
    // are that window, so after the checks there is nobody to hand the form to.
    refuseDesignWork(QStringLiteral("Die Masken können nur mit Zoom 100 %s designed werden!"),
                     QStringLiteral("Die Masken können nur bei ausgeschaltetem Designmodus designed werden!"),
                     QStringLiteral("sForm_306"));
}

void TsForm::saveMaskAs()
{
    if (refuseDesignWork(QStringLiteral("Die Masken können nur mit Zoom 100 %s gespeichert werden!"),
                         QStringLiteral("Die Masken können nur bei ausgeschaltetem Designmodus gespeichert werden!"),
                         QStringLiteral("sForm_317")))
        return;
    QCoreApplication::processEvents();
    // The proposed directory is the one under MandPfad, even for a mask read from ExePath.
    // findMaskFile looks there first, so a copy saved there is preferred the next time the mask is
    // loaded by its bare name.
    const QString fileName = MaskName.isEmpty() ? FormClassName + QStringLiteral(".txt") : QFileInfo(MaskName).fileName();
    const QString chosen = askSaveFileName(
        this, TextById(QStringLiteral("Maske speichern unter..."), QStringLiteral("sForm_279")),
        maskDirectory(setting("MandPfad")), fileName,
        TextById(QStringLiteral("Maskendateien(*.txt)|*.txt"), QStringLiteral("sForm_278")), QStringLiteral("txt"));
    if (!chosen.isEmpty())
        SaveMask(chosen);
}

void TsForm::saveLanguageAs()
{
    const QFileInfo mask(MaskName);
    const QString extension = MaskName.isEmpty() ? QStringLiteral("txt") : mask.suffix();
    const QString base = MaskName.isEmpty() ? FormClassName : mask.completeBaseName();
    // With Sprache "ENG" the mask KUNDE.txt gives "KUNDE.ENG.txt", the same pattern SaveMask uses
    // for the language file it writes.
    const QString fileName = base + QLatin1Char('.') + setting("Sprache") + QLatin1Char('.') + extension;
    const QString chosen = askSaveFileName(
        this, TextById(QStringLiteral("Fremdsprache speichern unter..."), QStringLiteral("sForm_303")),
        QDir(setting("ExePath")).filePath(QStringLiteral("Sprachen")), fileName,
        TextByIdFmt(QStringLiteral("Fremdsprachedateien(*.%s)|*.%s"), QStringLiteral("sForm_366"),
                    {extension, extension}, 1),
        extension);
    if (!chosen.isEmpty())
        SaveLanguage(chosen, true, false);
}

void TsForm::returnToBuiltInLayout()
{
    if (MsgBox(QStringLiteral("?J_N"), progTitle(), QStringLiteral("Standardmaske übernehmen ?"),
               QStringLiteral("sForm_401"))
        != mrYes)
        return;
    // The form stays as it is; the next form made without a mask uses the built-in layout.
    MaskName.clear();
    if (OnMaskChanged)
        OnMaskChanged(this);
}

#ifdef Q_OS_WIN
void TsForm::syncPlatformSystemMenu()
{
    // FALSE asks for this window's own copy of the system menu, which may be changed; winId
    // creates the native window if there is none yet.
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    if (!menu)
        return;
    // Deleting by position moves the later entries up, so the loop runs from the end. Windows' own
    // commands have ids from 0xF000 and stay.
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        const UINT id = GetMenuItemID(menu, position);
        if (id >= 1 && id <= 99)
            DeleteMenu(menu, position, MF_BYPOSITION);
    }
    for (QAction* action : formMenu_->actions()) {
        const UINT id = UINT(action->data().toInt());
        if (action->isSeparator())
            AppendMenuW(menu, MF_SEPARATOR, id, nullptr);
        else
            AppendMenuW(menu, MF_STRING, id, reinterpret_cast<LPCWSTR>(action->text().utf16()));
    }
}

bool TsForm::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // The range matches the ids BuildSystemMenu gives out. Returning true keeps Windows from
    // handling the message as well.
    if (msg->message == WM_SYSCOMMAND && msg->wParam >= 1 && msg->wParam <= 99) {
        SysCommand(int(msg->wParam));
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#else
// Elsewhere the form menu itself is what the user opens, so there is no second menu to keep in
// step.
void TsForm::syncPlatformSystemMenu() {}
#endif
