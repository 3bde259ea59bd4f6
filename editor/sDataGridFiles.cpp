// The grid's rows as a text image: loading, exporting, and the definition files
// ("Grids/<name>" under ExePath) that carry one.

#include "editor/sDataGrid.h"

#include "editor/sDataGridModel.h"
#include "selection/ModelScopes.h"
#include "selection/NodeTable.h"

#include "basis/BasisDefs.h"
#include "basis/Codec.h"
#include "basis/FlagScope.h"
#include "basis/MsgBox.h"
#include "basis/Names.h"
#include "basis/TextHelpers.h"
#include "platform/dataset/MemTableTree.h"
#include "platform/dataset/ToolDataSetToString.h"

#include <QFile>
#include <QFileInfo>

using ds::Bookmark;
using ds::DataSetState;

namespace {

// A dataset text has a header of name=code entries ended by the record mark.
bool IsDatasetText(const QString& text)
{
    // Everything before the first record mark counts as the header, and a text without any record
    // mark is refused straight away.
    const qsizetype end = text.indexOf(RecordMark);
    if (end < 0)
        return false;
    // One entry with an equals sign is enough: a header split into "A", "B=1" and "C" passes on
    // its second entry, while "A" and "C" alone do not.
    const QString header = text.left(end);
    for (const QString& entry : header.split(FieldMark, Qt::SkipEmptyParts))
        if (entry.contains(QLatin1Char('=')))
            return true;
    return false;
}

} // namespace

// --- text image ------------------------------------------------------------------------------------

void TsDatagrid::LoadTextImage(const QString& image)
{
    // The open cell editor belongs to a row that is about to be replaced, so it closes before
    // either branch loads.
    CloseCellEditor();
    if (!OwnsNodeTable()) {
        // The owner's numbering would renumber the rows of the image: it loads them.
        if (OnsLoadImage)
            OnsLoadImage(this, image);
        AfterImageLoaded();
        return;
    }
    // The guards declared inside the block are destroyed in reverse order, the tree's first and
    // loading_ last, even when the reader throws. The filter, the cursor and AfterImageLoaded
    // below therefore run after a partial load as well.
    try {
        FlagScope loading(loading_);
        ds::ControlsDisabler suspended(*nodes_);
        // A pending edit is thrown away here because its row is being replaced; TextExport posts
        // it instead.
        if (nodes_->State() == DataSetState::Edit || nodes_->State() == DataSetState::Insert)
            nodes_->Cancel();
        // Appending with the tree view off keeps the load linear.
        nodes_->Tree().Deactivate();
        TreeReactivation reactivate(*nodes_);
        StringToMemTable(*nodes_, image, DatasetTextOptions{true, true});
    } catch (const Exception&) {
        // The reader keeps every complete row read so far.
    }
    nodes_->SetFiltered(filtered_);
    nodes_->First();
    AfterImageLoaded();
}

// Both ways of loading end here. An empty table has no first index, and the current cell is then
// left alone; otherwise movingTable_ is set while the cell moves.
void TsDatagrid::AfterImageLoaded()
{
    RefreshBoundValues();
    const QModelIndex first = model_->index(0, ValueColumn);
    if (first.isValid()) {
        FlagScope moving(movingTable_);
        setCurrentIndex(first);
    }
}

QString TsDatagrid::TextExport()
{
    const Bookmark current = nodes_->GetBookmark();
    QString text;
    {
        ds::ControlsDisabler suspended(*nodes_);
        // Posting first puts a half-entered row into the exported text.
        if (nodes_->State() == DataSetState::Edit || nodes_->State() == DataSetState::Insert)
            nodes_->Post();
        nodes_->Tree().Deactivate();
        // Rows hidden by the filter belong to the text too, so the filter is off while the table
        // is written and returns to filtered_ afterwards.
        nodes_->SetFiltered(false);
        {
            TreeReactivation reactivate(*nodes_);
            text = DataSetToString(*nodes_, DatasetTextOptions{true, false});
        }
        nodes_->SetFiltered(filtered_);
        // The bookmark was taken before the filter changed, so it is tested again before the
        // cursor returns to it; 0 means there was no row to return to.
        if (current != 0 && nodes_->BookmarkValid(current))
            nodes_->GotoBookmark(current);
    }
    return text;
}

QString TsDatagrid::GriddefsPath() const
{
    const QString exePath = BasisDefs ? BasisDefs->GetValue(QStringLiteral("ExePath")) : QString();
    return PathJoin(PathJoin(exePath, QStringLiteral("Grids")), griddefs_);
}

// A missing name or file counts as success, so false means only that a file is there but could not
// be used.
bool TsDatagrid::LoadGriddefsFile()
{
    return ReadGriddefsFile() != GriddefsRead::Failed;
}

TsDatagrid::GriddefsRead TsDatagrid::ReadGriddefsFile()
{
    if (griddefs_.isEmpty())
        return GriddefsRead::Missing;
    const QString path = GriddefsPath();
    if (!QFileInfo::exists(path))
        return GriddefsRead::Missing;
    QFile file(path);
    // A directory of that name passes the existence test above and is reported here as unreadable,
    // not as missing.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        ShowGriddefsError(path, QStringLiteral("sDataGrid_497"));
        return GriddefsRead::Failed;
    }
    const QString text = AnsiToString(file.readAll());
    if (!IsDatasetText(text)) {
        ShowGriddefsError(path, QStringLiteral("sDataGrid_498"));
        return GriddefsRead::Failed;
    }
    SetFielddefsText(text);
    return GriddefsRead::Loaded;
}

void TsDatagrid::ShowGriddefsError(const QString& path, const QString& id)
{
    // The stored definition goes together with the rows, so the grid does not keep showing an
    // earlier definition after a failed read.
    fielddefs_.clear();
    {
        FlagScope loading(loading_);
        nodes_->EmptyTable();
    }
    const QString text = id == QLatin1String("sDataGrid_497")
                             ? QStringLiteral("Die Gitterdefinition '%s' kann nicht gelesen werden.")
                             : QStringLiteral("Die Datei '%s' enthält keine Gitterdefinition.");
    // Listeners of the signal get the finished message before the message box opens.
    emit griddefsFailed(TextByIdFmt(text, id, {path}, 0));
    MsgBox(QStringLiteral("!O"), QStringLiteral("Griddefs"), text, id, {path}, 0);
}
