// TsGrid: layout files, the grid's language file and the settings menu on the
// title row.

#include "forms/sGrid.h"

#include "basis/BasisDefs.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "basis/CallbackGuard.h"
#include "forms/sProper.h"
#include "platform/stream/ComponentStream.h"
#include "platform/stream/TextFile.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>

namespace {

// Appended to bare layout names only; a name with a directory has to bring its own extension.
const QString kLayoutExtension = QStringLiteral(".GDEF");

QString Setting(const char* name)
{
    return BasisDefs->GetValue(QString::fromLatin1(name));
}

// A layout name written with Windows separators still names a path here.
QString LocalPath(QString path)
{
#ifndef Q_OS_WIN
    // Outside Windows a backslash is an ordinary character in a file name, so without this the
    // whole name would be taken for a single file.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return path;
}

// Looks for both separators on every platform, since it is asked before LocalPath has converted
// the name.
bool HasDirectory(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

// Multiplies in 64 bits so that large sizes do not overflow, and cuts off the fraction: 65 at zoom
// 125 from a layout at 100 gives 81. layoutZoom must not be 0, which ScaleColumns ensures.
int ScaledSize(int size, int zoom, int layoutZoom)
{
    return int(qint64(size) * zoom / layoutZoom);
}

QFont ScaledFont(QFont font, int zoom, int layoutZoom)
{
    // A QFont is sized in pixels or in points, and the unused one reads -1. The unit in use is
    // kept, with 1 as the least size because Qt rejects 0.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, ScaledSize(font.pixelSize(), zoom, layoutZoom)));
    else if (font.pointSize() > 0)
        font.setPointSize(std::max(1, ScaledSize(font.pointSize(), zoom, layoutZoom)));
    return font;
}

// "Text (*.x)|*.x" as a file dialog wants it: the descriptions, which carry their patterns.
QString DialogFilter(const QString& filter)
{
    // Descriptions and patterns alternate. "Text|*.x" becomes "Text (*.x)", while a description
    // that already has a parenthesis, or has no pattern after it, stays as it is.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i < parts.size(); i += 2) {
        const QString pattern = i + 1 < parts.size() ? parts[i + 1] : QString();
        filters.append(parts[i].contains(QLatin1Char('(')) || pattern.isEmpty()
                           ? parts[i]
                           : parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

// --- loading ------------------------------------------------------------------------------

void TsGrid::Loaded()
{
    if (!loadDefs_.isEmpty())
        LoadLayout(loadDefs_);
}

// Returns the full path, or an empty string when no file is found, which LoadLayout answers with
// false and not with an error.
QString TsGrid::FindLayoutFile(const QString& name) const
{
    if (name.isEmpty())
        return {};
    // Such a name is taken as it stands: no extension is added and the Grids directories are not
    // searched.
    if (HasDirectory(name)) {
        const QString path = LocalPath(name);
        return QFileInfo::exists(path) ? path : QString();
    }
    // Empty roots are skipped: a layout is never looked up in the working directory.
    QStringList candidates;
    const QString mandPfad = LocalPath(Setting("MandPfad"));
    if (!mandPfad.isEmpty()) {
        const QString grids = PathJoin(mandPfad, QStringLiteral("Grids"));
        // The first existing file wins. For KUNDEN and group A the order is KUNDEN_A.GDEF, then
        // KUNDEN.GDEF, both under MandPfad, and last KUNDEN.GDEF under ExePath.
        candidates << PathJoin(grids, name + QLatin1Char('_') + Setting("GRUPPE") + kLayoutExtension)
                   << PathJoin(grids, name + kLayoutExtension);
    }
    const QString exePath = LocalPath(Setting("ExePath"));
    if (!exePath.isEmpty())
        candidates << PathJoin(PathJoin(exePath, QStringLiteral("Grids")), name + kLayoutExtension);
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

bool TsGrid::LoadLayout(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QString path = FindLayoutFile(name);
    if (path.isEmpty())
        return false;
    const QString text = stream::ReadAnsiTextFile(path);
    bool applied = false;
    try {
        applied = ApplyLayout(text);
    } catch (const stream::ReadError& error) {
        // The form being loaded names its own file; the line belongs to this one.
        throw stream::ReadError(path + QStringLiteral(", ") + error.message(), error.id(), error.line());
    }
    // File and name are recorded only after the layout was applied, so a failed load leaves the
    // previous ones in force.
    if (applied) {
        layoutFile_ = path;
        loadDefs_ = name;
        // Texts of the former layout must go first, because LoadGridLanguage collects new ones
        // only when the list is empty.
        LayoutTexts.clear();
        LoadGridLanguage(path);
    }
    return applied;
}

bool TsGrid::ApplyLayout(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    // Fitting is off while the columns are exchanged, so that the widths of the layout are not
    // refitted midway. The former setting is kept for ScaleColumns and the restore.
    const bool fitted = autoFit_;
    autoFit_ = false;
    // Also when reading fails: the fitting comes back and the layout update ends.
    const auto restoreFit = qScopeGuard([this, fitted] { SetAutoFitColWidths(fitted); });
    BeginLayoutUpdate();
    bool updateEnded = false;
    // Covers the way out through an exception. Guards run in reverse order, so the layout update
    // ends before the fitting is restored.
    const auto endUpdate = qScopeGuard([this, &updateEnded] {
        if (!updateEnded)
            EndLayoutUpdate();
    });

    TColumnsWrapper wrapper(this);
    // Reads into a wrapper of its own; if this throws, the grid's columns are still untouched,
    // since they are cleared only afterwards.
    stream::ReadComponent(&wrapper, text);
    columns_->clear();
    columns_->assign(*wrapper.Columns());
    const int zoom = BasisDefs->GetInt(QStringLiteral("Zoom"));
    // Passes the saved setting, because autoFit_ is false at this point.
    ScaleColumns(zoom, wrapper.Zoom, fitted);
    // Remembers the zoom the columns now stand at, for ChangeScale. 0 means that no usable ratio
    // was known, so a later ChangeScale is not skipped.
    columnsZoom_ = zoom > 0 && wrapper.Zoom > 0 ? zoom : 0;
    // Ends the update here and not in the guard, so that OnAfterLoadDef meets a grid whose layout
    // update is over.
    updateEnded = true;
    EndLayoutUpdate();
    if (OnAfterLoadDef)
        OnAfterLoadDef(this);
    return true;
}

void TsGrid::ChangeScale(int newZoom, int oldZoom)
{
    // A layout brought to the zoom when it was loaded is not scaled a second time.
    if (columnsZoom_ > 0 && columnsZoom_ == newZoom)
        return;
    // After a layout was loaded at zoom 125, a call with 125 and 100 returns above, while one with
    // 150 and 125 gets here and turns a scaled width of 80 into 96.
    columnsZoom_ = newZoom;
    BeginLayoutUpdate();
    const auto endUpdate = qScopeGuard([this] { EndLayoutUpdate(); });
    ScaleColumns(newZoom, oldZoom, autoFit_);
}

void TsGrid::ScaleColumns(int zoom, int layoutZoom, bool gridFitsWidths)
{
    // A layout made at zoom 0 (or a setting of 0) has no ratio: its sizes stay.
    if (zoom == layoutZoom || zoom <= 0 || layoutZoom <= 0)
        return;
    for (int i = 0; i < columns_->count(); ++i) {
        TsGridColumn* column = Column(i);
        // Only own fonts are scaled. SetFont on an inherited one would make it the column's own,
        // and it would stop following the grid's font.
        if (column->HasOwnFont())
            column->SetFont(ScaledFont(column->Font(), zoom, layoutZoom));
        if (column->Title()->HasOwnFont())
            column->Title()->SetFont(ScaledFont(column->Title()->Font(), zoom, layoutZoom));
        // A column whose width the grid fits to its own width keeps it.
        if (!(gridFitsWidths && column->AutoFitColWidth()))
            column->SetWidth(ScaledSize(column->Width(), zoom, layoutZoom));
    }
}

// --- language --------------------------------------------------------------------------------

void TsGrid::LoadGridLanguage(const QString& layoutFile)
{
    // Only the value "0" switches translation off; a missing CanLoadSprache lets it through.
    // Without a language nothing is collected either.
    if (Setting("CanLoadSprache") == QLatin1String("0") || Setting("Sprache").isEmpty())
        return;
    // Collected before the translation is applied, so LayoutTexts holds the wording of the layout
    // itself. A list already filled is kept, as the grid may show translated texts by then.
    if (LayoutTexts.isEmpty())
        CollectTexts(this, this, QString(), LayoutTexts);
    const QString fileName = LanguageFileName(layoutFile, QStringLiteral("TsGrid"));
    if (QFileInfo(fileName).isFile())
        ApplyLanguageLines(this, ReadLanguageFile(fileName));
}

void TsGrid::SaveGridLanguage(const QString& fileName, bool ask, bool merge)
{
    // Takes the texts the grid shows now and hands them over together with those remembered from
    // the layout.
    QStringList collected;
    CollectTexts(this, this, QString(), collected);
    SaveLanguageTexts(collected, LayoutTexts, fileName, ask, merge, QStringLiteral("sGrid_485"));
}

// --- settings menu -------------------------------------------------------------------------------

void TsGrid::BuildSettingsMenu()
{
    struct Item {
        int tag;
        const char* text;
        const char* id;
    };
    // The tag links an entry to its case in SettingsMenuChosen, and tag 0 makes a separator. A new
    // entry needs a case there, or choosing it does nothing.
    static const Item items[] = {
        {1, "Einstellungen laden", "sGrid_101"},
        {2, "Einstellungen speichern", "sGrid_102"},
        {4, "Fremdsprache speichern", "sGrid_104"},
        {0, "-", ""},
        {6, "Einstellungen bearbeiten", "sGrid_106"},
    };
    // The menu has no parent; the unique_ptr owns it, and building it again deletes the former
    // menu with its actions.
    settingsMenu_ = std::make_unique<QMenu>();
    settingsMenu_->setObjectName(QStringLiteral("PM_LoadDef"));
    for (const Item& item : items) {
        QAction* action = item.tag == 0
            ? settingsMenu_->addSeparator()
            : settingsMenu_->addAction(TextById(QString::fromUtf8(item.text), QString::fromLatin1(item.id)));
        // The action is already in the menu, hence the -1: names count from 0 and include the
        // separator, so the last entry is PM_LoadDef_4 although its tag is 6.
        action->setObjectName(QStringLiteral("PM_LoadDef_") + QString::number(settingsMenu_->actions().size() - 1));
        action->setData(item.tag);
        action->setProperty("Tag", item.tag);
        if (item.tag != 0)
            connect(action, &QAction::triggered, this, [this, tag = item.tag] { SettingsMenuChosen(tag); });
    }
}

void TsGrid::SettingsMenuChosen(int tag)
{
    RunUserCommand([this, tag] {
        switch (tag) {
        case 1:
            SendServiceRequest(QStringLiteral("LOADDEFOPENDLG"));
            break;
        case 2:
            SendServiceRequest(QStringLiteral("LOADDEFSAVEDLG"));
            break;
        case 4:
            SaveLanguageAs();
            break;
        case 6:
            SendServiceRequest(QStringLiteral("GRIDDESIGNER"));
            break;
        default:
            break;
        }
    });
}

void TsGrid::SendServiceRequest(const QString& name)
{
    ServiceRequest request;
    request.component = this;
    request.name = name;
    request.flag = true;
    QString result;
    BasisDefs->RequestService(request, result);
}

void TsGrid::SaveLanguageAs()
{
    const QString directory = PathJoin(LocalPath(Setting("ExePath")), QStringLiteral("Sprachen"));
    // For the layout KUNDEN and the language EN this proposes KUNDEN.EN.GDEF.
    const QString fileName = loadDefs_ + QLatin1Char('.') + Setting("Sprache") + kLayoutExtension;
    QString chosen;
    // A callback, when set, stands in for the dialog and gets the same directory and proposed
    // name. In both cases an empty result means that nothing is saved.
    if (ChooseLanguageFile) {
        chosen = ChooseLanguageFile(directory, fileName);
    } else {
        QFileDialog dialog(this, TextById(QStringLiteral("Fremdsprache speichern unter..."), QStringLiteral("sGrid_253")),
                           directory);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("GDEF"));
        dialog.setNameFilter(DialogFilter(
            TextById(QStringLiteral("Fremdsprachedateien(*.GDEF)|*.GDEF"), QStringLiteral("sGrid_252"))));
        dialog.selectFile(fileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (!chosen.isEmpty())
        SaveGridLanguage(chosen, true, false);
}

bool TsGrid::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = horizontalHeader();
    // A header is a scroll area, so mouse events usually reach its viewport and not the header
    // itself; both are checked.
    const bool onTitles = watched == header || watched == header->viewport();
    // Without a layout name the titles keep their normal behaviour. With one, settingsMenu_ must
    // already be built when the first right click arrives.
    if (onTitles && !loadDefs_.isEmpty()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // popup returns at once; the choice comes later through the action's triggered
                // signal.
                settingsMenu_->popup(mouse->globalPosition().toPoint());
                return true;
            }
        }
        // The menu replaces any context menu on the titles.
        if (event->type() == QEvent::ContextMenu)
            return true;
    }
    return QTableView::eventFilter(watched, event);
}
