/*
 * Keeps the current cell and the selection in the value column, whichever column was asked for.
 * The grid can refuse a move of the current cell, while select only shifts its ranges.
 */
#include "editor/sDataGridSelection.h"

#include "editor/sDataGrid.h"

TsDatagridSelection::TsDatagridSelection(TsDatagrid* grid, QAbstractItemModel* model)
    : QItemSelectionModel(model, grid), grid_(grid)
{
}

void TsDatagridSelection::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // Neither clearing the current cell nor setting the same one again asks the grid.
    if (index.isValid() && index != currentIndex() && !grid_->CanSelectCell(index))
        return;
    QItemSelectionModel::setCurrentIndex(index.isValid() ? index.siblingAtColumn(TsDatagrid::ValueColumn) : index,
                                         command);
}

void TsDatagridSelection::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    // A range over both columns of rows 2 to 4 becomes the value cells of rows 2 to 4.
    QItemSelection values;
    for (const QItemSelectionRange& range : selection) {
        const QModelIndex top = QModelIndex(range.topLeft()).siblingAtColumn(TsDatagrid::ValueColumn);
        const QModelIndex bottom = QModelIndex(range.bottomRight()).siblingAtColumn(TsDatagrid::ValueColumn);
        if (top.isValid() && bottom.isValid())
            values.select(top, bottom);
    }
    QItemSelectionModel::select(values, command);
}
