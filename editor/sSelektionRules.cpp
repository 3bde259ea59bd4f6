// TForm1: the display rules of GR_1 and the tree's commands.

#include "editor/sSelektion.h"

#include "editor/sDataGrid.h"

#include "selection/NodeTable.h"

#include "basis/TextHelpers.h"

#include <QHeaderView>
#include <QListWidget>
#include <QRegularExpression>
#include <QToolButton>

namespace {

// A null bookmark gives row 0, so callers need no test of their own for a missing current node.
int shownRow(const TSelectionModel& model, ds::Bookmark node)
{
    return node != 0 ? model.NodeTable().Tree().ShownRowOf(node) : 0;
}

} // namespace

bool TForm1::IsGroupNode(ds::Bookmark node) const
{
    return model_->NodeText(node, NodeFields::Parent).startsWith(QLatin1Char('0'));
}

bool TForm1::IsReadOnlyNode(ds::Bookmark node) const
{
    // Upper or lower case J marks the node; an empty text means it can be edited.
    return model_->NodeText(node, NodeFields::ReadOnly).startsWith(QLatin1Char('J'), Qt::CaseInsensitive);
}

void TForm1::TreeCellParams(ds::Bookmark node, int col, QFont& font, QColor& background) const
{
    if (col == TsDatagrid::LabelColumn)
        font.setBold(IsGroupNode(node));
    else if (col == TsDatagrid::ValueColumn)
        background = IsReadOnlyNode(node) ? GR_1->palette().color(QPalette::Button) : palette().color(QPalette::Base);
}

// The node's own Button and Liste texts come first, then its place in the tree overrides them:
// below the condition group the style is 5, below the sort group it is 2 with the two direction
// words. The id tests exempt the group nodes themselves.
void TForm1::ValueEditStyle(ds::Bookmark node, int& style, QStringList& pickList) const
{
    const TSelectionModel& model = *model_;
    style = TextToInt(model.NodeText(node, NodeFields::Button));
    // Any of the three line ends separates entries, and blank lines yield none.
    pickList = model.NodeText(node, NodeFields::Liste).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    const int row = shownRow(model, node);
    const int id = model.NodeId(node);
    if (id != model.ConditionGroupId && model.IsInGroup(row, model.ConditionGroupId, true)) {
        style = 5;
    } else if (id != model.SortGroupId && model.IsInGroup(row, model.SortGroupId, true)) {
        style = 2;
        pickList = {model.Words.ascending, model.Words.descending};
    } else if (id == model.SortGroupId && style == 2 && pickList.isEmpty()) {
        for (int i = 0; i < LB_Fields->count(); ++i)
            pickList << LB_Fields->item(i)->text();
    }
}

int TForm1::CurrentTreeRow() const
{
    return shownRow(*model_, GR_1->CurrentNode());
}

void TForm1::UpdateTreeButtons()
{
    const int row = CurrentTreeRow();
    const bool inConditions = model_->IsInGroup(row, model_->ConditionGroupId, true);
    const bool inSort = model_->IsInGroup(row, model_->SortGroupId, true);
    SB_Add->setEnabled(inConditions || inSort);
    SB_Delete->setEnabled(inConditions || inSort);
    SB_OR->setEnabled(inConditions);
}

void TForm1::FitValueColumn()
{
    QHeaderView* header = GR_1->header();
    // If ZoomedPixels leaves numbers unscaled, a grid of 400 with a label column of 150 gives 200.
    // At a width of 220 only 20 would remain, so the minimum of 40 applies.
    header->resizeSection(TsDatagrid::ValueColumn,
                          std::max(ZoomedPixels(40),
                                   GR_1->width() - header->sectionSize(TsDatagrid::LabelColumn) - ZoomedPixels(50)));
}

void TForm1::RefreshGrid()
{
    // The repaint fetches fonts and colours anew; the buttons depend on the current row, which a
    // reload may have changed.
    GR_1->viewport()->update();
    UpdateTreeButtons();
}

ds::Bookmark TForm1::CurrentNode() const
{
    return GR_1->CurrentNode();
}
