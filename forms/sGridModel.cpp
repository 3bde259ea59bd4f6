/*
 * Shows the grid a window onto the source model: a run of its rows and the columns the layout
 * names, in layout order. The window is top_ and rows_, computed by Place so that the cursor's
 * record lands on a wanted line; columns_ maps grid columns to source columns. Dataset events come
 * in through link_ and lead to Settle, which moves the window, unless a move is in progress.
 * Structural changes of the source pass through BeginSourceReset and EndSourceReset instead. Cell
 * reads and writes reach the source through mapToSource.
 */
#include "forms/sGridModel.h"

#include "basis/CallbackGuard.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/DataSetTableModel.h"

#include <QFont>

#include <algorithm>

TsGridModel::TsGridModel(TsGrid* grid, ds::DataSetTableModel* source)
    : QAbstractProxyModel(grid), grid_(grid), source_(source), link_(std::make_unique<ds::FunctionDataLink>())
{
    QAbstractProxyModel::setSourceModel(source);
    ConnectSource();
    RebuildColumns();
    // The first row puts the cursor on the top line, the last row on the bottom line.
    auto lineAfterReload = [this] {
        const ds::DataSet* data = link_->GetDataSet();
        if (data && data->Active() && data->Bof())
            return 0;
        if (data && data->Active() && data->Eof())
            return std::max(0, visibleRows_ - 1);
        return line_;
    };
    link_->onActiveChanged = [this, lineAfterReload] {
        if (ds::DataSet* data = link_->GetDataSet(); data && visibleRows_ > 0)
            data->SetVisibleRows(visibleRows_);
        // With 0 here no bookmark can match in Reloaded, so opening or closing a dataset counts as
        // a jump.
        lastBookmark_ = 0;
        Reloaded(lineAfterReload());
    };
    link_->onDataSetChanged = [this, lineAfterReload] { Reloaded(lineAfterReload()); };
    link_->onUpdateData = [this] { emit updateDataRequested(); };
    link_->onLayoutChanged = [this] { Reloaded(line_); };
    link_->onEditingChanged = [this] { Reloaded(line_); };
    link_->onDataSetScrolled = [this](int distance) { CursorMoved(distance); };
    link_->onRecordChanged = [](ds::Field*) {};
}

TsGridModel::~TsGridModel()
{
    // Done in the body, while the members that the link's callbacks use still exist.
    link_.reset();
}

void TsGridModel::SetDataSource(ds::DataSource* source)
{
    link_->SetDataSource(source);
}

void TsGridModel::ConnectSource()
{
    // Any change of the source's rows or columns places the screenful anew.
    auto* s = source_.data();
    connect(s, &QAbstractItemModel::modelAboutToBeReset, this, &TsGridModel::BeginSourceReset);
    connect(s, &QAbstractItemModel::modelReset, this, &TsGridModel::EndSourceReset);
    for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved,
                        &QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsAboutToBeRemoved})
        connect(s, signal, this, &TsGridModel::BeginSourceReset);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(s, signal, this, &TsGridModel::EndSourceReset);
    connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { BeginSourceReset(); });
    connect(s, &QAbstractItemModel::rowsMoved, this, [this] { EndSourceReset(); });
    connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { BeginSourceReset(); });
    connect(s, &QAbstractItemModel::layoutChanged, this, [this] { EndSourceReset(); });
    connect(s, &QAbstractItemModel::dataChanged, this, &TsGridModel::SourceDataChanged);
    connect(s, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation, int, int) {
        const int last = (orientation == Qt::Horizontal ? columnCount() : rowCount()) - 1;
        if (last >= 0)
            emit headerDataChanged(orientation, 0, last);
    });
}

void TsGridModel::BeginSourceReset()
{
    // Announcements can overlap, and beginResetModel must be paired with a single endResetModel,
    // so only the first one opens the reset.
    if (resetting_)
        return;
    resetting_ = true;
    beginResetModel();
}

void TsGridModel::EndSourceReset()
{
    // An end without an open reset, for instance the second of two overlapping ones, makes a
    // complete reset of its own, so columns and rows are placed again after it too.
    if (!resetting_)
        beginResetModel();
    resetting_ = false;
    RebuildColumns();
    const Placement placement = Place(line_);
    top_ = placement.top;
    rows_ = placement.rows;
    endResetModel();
}

std::vector<int> TsGridModel::ComputeColumns() const
{
    std::vector<int> mapping;
    if (!source_)
        return mapping;
    const TsGridColumns* columns = grid_->Columns();
    // Without layout columns the grid shows the source columns one to one. Otherwise there is one
    // entry for each layout column, even one without a source column, so that a grid column number
    // fits both the collection and columns_.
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
    // Only a different mapping needs a reset, which costs the view its selection and current cell.
    // With the same mapping, titles, fonts or colours may still have changed, so header and cells
    // are announced as changed.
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

// --- the screenful ---------------------------------------------------------------------

void TsGridModel::SetVisibleRows(int rows)
{
    rows = std::max(0, rows);
    if (rows == visibleRows_)
        return;
    visibleRows_ = rows;
    if (ds::DataSet* data = link_->GetDataSet(); data && rows > 0)
        data->SetVisibleRows(rows);
    Settle(line_);
}

int TsGridModel::CursorLine() const
{
    return GridRow(source_ ? source_->CurrentRow() : -1);
}

int TsGridModel::GridRow(int sourceRow) const
{
    const int row = sourceRow - top_;
    return sourceRow >= 0 && row >= 0 && row < rows_ ? row : -1;
}

TsGridModel::Placement TsGridModel::Place(int line) const
{
    const int count = source_ ? source_->rowCount() : 0;
    if (visibleRows_ <= 0)
        return {0, count};
    const int cursor = source_ ? source_->CurrentRow() : -1;
    int top = cursor < 0 ? top_ : cursor - std::clamp(line, 0, visibleRows_ - 1);
    // A full screen where the rows allow it, even when the cursor's line must give way.
    top = std::max(0, std::min(top, count - visibleRows_));
    return {top, std::clamp(count - top, 0, visibleRows_)};
}

void TsGridModel::Settle(int line)
{
    wantedLine_ = visibleRows_ > 0 ? std::clamp(line, 0, visibleRows_ - 1) : std::max(0, line);
    const Placement placement = Place(line);
    // A new row count has to be a reset, while a mere shift of the window is announced as changed
    // data, which leaves the view's selection and current cell in place.
    if (placement.rows != rows_) {
        beginResetModel();
        top_ = placement.top;
        rows_ = placement.rows;
        endResetModel();
    } else if (placement.top != top_) {
        top_ = placement.top;
        if (rows_ > 0 && !columns_.empty())
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
    // The indicator column is repainted by the grid when it follows the cursor; a
    // header change here would lay the whole view out again at every step.
    const int cursor = source_ ? source_->CurrentRow() : -1;
    // Place may have moved the cursor off the wanted line, so line_ is taken from the real
    // position; without a cursor the wanted line is remembered.
    line_ = cursor >= 0 ? std::max(0, cursor - top_) : wantedLine_;
    emit placed();
}

void TsGridModel::EndMove(int line)
{
    // moving_ counts nested moves. CursorMoved and Reloaded do nothing until the outermost move
    // ends, and the window is then placed once.
    if (moving_ > 0)
        --moving_;
    if (moving_ == 0)
        Settle(line);
}

void TsGridModel::CursorMoved(int distance)
{
    if (moving_ > 0)
        return;
    const ds::DataSet* data = link_->GetDataSet();
    lastBookmark_ = data ? data->GetBookmark() : 0;
    Settle(line_ + distance);
    emit cursorMoved(distance, false);
}

void TsGridModel::Reloaded(int line)
{
    if (moving_ > 0)
        return;
    // A reload on the same record (a post, a refresh) is no jump.
    const ds::DataSet* data = link_->GetDataSet();
    const ds::Bookmark bookmark = data && data->Active() ? data->GetBookmark() : 0;
    // The order of the tests matters: a bookmark other than 0 implies that data is not null. The
    // same record counts as a jump only at Bof or Eof.
    const bool jumped = bookmark == 0 || bookmark != lastBookmark_ || data->Bof() || data->Eof();
    lastBookmark_ = bookmark;
    Settle(line);
    emit cursorMoved(0, jumped);
}

// --- the model ----------------------------------------------------------------------------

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
    return parent.isValid() || !source_ ? 0 : rows_;
}

int TsGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QModelIndex TsGridModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !source_)
        return {};
    // A layout column without a source column has no source index; data and setData take the
    // invalid result as an empty cell that cannot be written.
    const int sourceColumn = SourceColumn(proxyIndex.column());
    return sourceColumn < 0 ? QModelIndex() : source_->index(SourceRow(proxyIndex.row()), sourceColumn);
}

QModelIndex TsGridModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int row = GridRow(sourceIndex.row());
    if (row < 0)
        return {};
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c] == sourceIndex.column())
            return index(row, int(c));
    return {};
}

void TsGridModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (columns_.empty() || !topLeft.isValid() || rows_ == 0)
        return;
    // Clips the changed rows to the window. With top_ 40 and rows_ 10, source rows 35 to 42 become
    // grid rows 0 to 2, while row 60 gives first 20 and last 9, so nothing is emitted. The full
    // width is announced because the grid's column order may differ from the source's.
    const int first = std::max(topLeft.row() - top_, 0);
    const int last = std::min(bottomRight.row() - top_, rows_ - 1);
    if (first > last)
        return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    // The indicator shows the record's state.
    emit headerDataChanged(Qt::Vertical, first, last);
}

QVariant TsGridModel::data(const QModelIndex& index, int role) const
{
    return GuardCallback(QVariant(), [&]() -> QVariant {
        if (!index.isValid())
            return {};
        // The column's own font and colour come before the source's; other roles, and columns
        // without such settings, are answered by the source.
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
    });
}

bool TsGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    return GuardCallback(false, [&]() -> bool {
        const QModelIndex sourceIndex = mapToSource(index);
        // flags is asked again, so a read-only column refuses a write from any caller, not just
        // from an editor.
        return sourceIndex.isValid() && (flags(index) & Qt::ItemIsEditable) && source_->setData(sourceIndex, value, role);
    });
}

Qt::ItemFlags TsGridModel::flags(const QModelIndex& index) const
{
    return GuardCallback(Qt::ItemFlags(Qt::NoItemFlags), [&]() -> Qt::ItemFlags {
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
    });
}

QVariant TsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GuardCallback(QVariant(), [&]() -> QVariant {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole)
                return grid_->IndicatorText(SourceRow(section));
            return {};
        }
        const TsGridColumn* column = grid_->Column(section);
        // An empty Caption falls through to the source's header, and the field name is the last
        // resort for a column without a source column.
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
    });
}
