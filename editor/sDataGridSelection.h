#pragma once
// TsDatagridSelection: the cell selection of TsDatagrid. The label cell is refused
// in favour of the value cell of its row, and OnsSelectCell may refuse a cell
// before anything moves.

#include <QItemSelectionModel>

class TsDatagrid;

class TsDatagridSelection : public QItemSelectionModel {
    Q_OBJECT

public:
    TsDatagridSelection(TsDatagrid* grid, QAbstractItemModel* model);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    using QItemSelectionModel::select;

private:
    TsDatagrid* grid_;
};
