#pragma once
// TsGridModel: the columns of a TsGrid over the data set's table model. Grid
// column i shows the field named by column i of the grid's collection (or, with
// an empty collection, the data set's visible fields in their order); the title,
// the fonts, the colour and the read-only rule come from the column. Rows are
// the source's rows one to one, so the current row is the data set's.

#include "platform/dataset/DataSetTableModel.h"

#include <QAbstractProxyModel>
#include <QPointer>

#include <vector>

namespace ds { class Field; }
class TsGrid;
class TsGridColumn;

class TsGridModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    TsGridModel(TsGrid* grid, ds::DataSetTableModel* source);

    ds::DataSetTableModel* Source() const { return source_; }
    // After the grid's columns changed: a reset when the columns now show other
    // fields, otherwise a repaint of titles and cells.
    void UpdateColumns();
    // The source column of a grid column; -1 when its field is not shown by the source.
    int SourceColumn(int column) const;
    ds::Field* ColumnField(int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void ConnectSource();
    std::vector<int> ComputeColumns() const;
    void RebuildColumns() { columns_ = ComputeColumns(); }
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    TsGrid* grid_;
    QPointer<ds::DataSetTableModel> source_;
    std::vector<int> columns_; // source column per grid column
    bool resetting_ = false;
};
