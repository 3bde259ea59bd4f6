#include "forms/sGridModel.h"

#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/DataSetTableModel.h"

#include <QFont>

TsGridModel::TsGridModel(TsGrid* grid, ds::DataSetTableModel* source)
    : QAbstractProxyModel(grid), grid_(grid), source_(source)
{
    QAbstractProxyModel::setSourceModel(source);
    ConnectSource();
    RebuildColumns();
}

void TsGridModel::ConnectSource()
{
    // Rows pass one to one; any change of the source's columns changes the mapping.
    auto* s = source_.data();
    connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); resetting_ = true; });
    connect(s, &QAbstractItemModel::modelReset, this, [this] {
        if (!resetting_)
            beginResetModel();
        resetting_ = false;
        RebuildColumns();
        endResetModel();
    });
    connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(s, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(s, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { emit layoutAboutToBeChanged(); });
    connect(s, &QAbstractItemModel::rowsMoved, this, [this] { emit layoutChanged(); });
    connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(s, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    connect(s, &QAbstractItemModel::dataChanged, this, &TsGridModel::SourceDataChanged);
    connect(s, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation, int, int) {
        const int last = (orientation == Qt::Horizontal ? columnCount() : rowCount()) - 1;
        if (last >= 0)
            emit headerDataChanged(orientation, 0, last);
    });
    for (auto signal : {&QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsAboutToBeRemoved})
        connect(s, signal, this, [this] { beginResetModel(); });
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved}) {
        connect(s, signal, this, [this] {
            RebuildColumns();
            endResetModel();
        });
    }
}

std::vector<int> TsGridModel::ComputeColumns() const
{
    std::vector<int> mapping;
    if (!source_)
        return mapping;
    const TsGridColumns* columns = grid_->Columns();
    if (columns->count() == 0) {
        for (int c = 0; c < source_->columnCount(); ++c)
            mapping.push_back(c);
        return mapping;
    }
    for (int i = 0; i < columns->count(); ++i)
        mapping.push_back(source_->FieldColumn(columns->Column(i)->FieldName()));
    return mapping;
}

void TsGridModel::UpdateColumns()
{
    std::vector<int> mapping = ComputeColumns();
    if (mapping != columns_) {
        beginResetModel();
        columns_ = std::move(mapping);
        endResetModel();
        return;
    }
    if (!columns_.empty()) {
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

int TsGridModel::SourceColumn(int column) const
{
    return column >= 0 && column < int(columns_.size()) ? columns_[size_t(column)] : -1;
}

ds::Field* TsGridModel::ColumnField(int column) const
{
    const int sourceColumn = SourceColumn(column);
    return sourceColumn >= 0 && source_ ? source_->ColumnField(sourceColumn) : nullptr;
}

QModelIndex TsGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TsGridModel::parent(const QModelIndex&) const
{
    return {};
}

int TsGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !source_ ? 0 : source_->rowCount();
}

int TsGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QModelIndex TsGridModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !source_)
        return {};
    const int sourceColumn = SourceColumn(proxyIndex.column());
    return sourceColumn < 0 ? QModelIndex() : source_->index(proxyIndex.row(), sourceColumn);
}

QModelIndex TsGridModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c] == sourceIndex.column())
            return index(sourceIndex.row(), int(c));
    return {};
}

void TsGridModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (columns_.empty() || !topLeft.isValid())
        return;
    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
}

QVariant TsGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TsGridColumn* column = grid_->Column(index.column());
    switch (role) {
    case Qt::FontRole:
        if (column && column->HasOwnFont())
            return column->Font();
        break;
    case Qt::BackgroundRole:
        if (column && column->HasColor())
            return column->Color();
        break;
    default:
        break;
    }
    const QModelIndex sourceIndex = mapToSource(index);
    return sourceIndex.isValid() ? source_->data(sourceIndex, role) : QVariant();
}

bool TsGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex sourceIndex = mapToSource(index);
    return sourceIndex.isValid() && (flags(index) & Qt::ItemIsEditable) && source_->setData(sourceIndex, value, role);
}

Qt::ItemFlags TsGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const QModelIndex sourceIndex = mapToSource(index);
    if (!sourceIndex.isValid())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags flags = source_->flags(sourceIndex);
    const TsGridColumn* column = grid_->Column(index.column());
    if (!grid_->CellEditingAllowed() || (column && column->ReadOnly()))
        flags &= ~Qt::ItemIsEditable;
    return flags;
}

QVariant TsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return grid_->IndicatorText(section);
        return {};
    }
    const TsGridColumn* column = grid_->Column(section);
    if (role == Qt::DisplayRole && column && !column->Title()->Caption().isEmpty())
        return column->Title()->Caption();
    if (role == Qt::FontRole && column && column->Title()->HasOwnFont())
        return column->Title()->Font();
    const int sourceColumn = SourceColumn(section);
    if (sourceColumn >= 0 && source_)
        return source_->headerData(sourceColumn, orientation, role);
    if (role == Qt::DisplayRole && column)
        return column->FieldName();
    return {};
}
