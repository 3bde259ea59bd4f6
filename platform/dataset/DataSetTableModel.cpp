/*
 * Shows a data set as a flat table and writes cell edits back through it. The nested link turns
 * the data set's notifications into Reload(), which renews the cached row count and column map, or
 * RecordChanged(), which only repaints cells of the current row. Cell values are not cached:
 * data() maps the column to its field, and CellValue() reads the edit buffer or a stored row. The
 * cursor belongs to the data set; the model only remembers the row it last announced.
 */
#include "platform/dataset/DataSetTableModel.h"

#include "basis/CallbackGuard.h"
#include "basis/Names.h"

#include "platform/dataset/CellEdit.h"

namespace ds {

namespace {

bool isNumeric(FieldType type)
{
    return IsIntegerType(type) || IsFloatType(type);
}

} // namespace

class DataSetTableModel::Link : public DataLink {
public:
    explicit Link(DataSetTableModel& model) : model_(model) {}

protected:
    void ActiveChanged() override { model_.Reload(); }
    void LayoutChanged() override { model_.Reload(); }
    void DataSetChanged() override { model_.Reload(); }
    // A scroll changes no cell values, so repainting is skipped; the row count is still compared,
    // because a move can change it.
    void DataSetScrolled(int) override { model_.Reload(false); }
    void RecordChanged(Field* field) override { model_.RecordChanged(field); }
    void EditingChanged() override { model_.Reload(); }

private:
    DataSetTableModel& model_;
};

DataSetTableModel::DataSetTableModel(QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this))
{
}

DataSetTableModel::~DataSetTableModel()
{
    // Members are destroyed in reverse order, which would remove ownSource_ before the link;
    // resetting here makes the link go first, while the model it calls is still whole.
    link_.reset();
}

void DataSetTableModel::SetDataSource(DataSource* source)
{
    link_->SetDataSource(source);
    // Only after the link has moved to the new source may the private one be deleted. It is kept
    // when the caller passes that very source back in.
    if (source != ownSource_.get())
        ownSource_.reset();
}

DataSource* DataSetTableModel::GetDataSource() const
{
    return link_->GetDataSource();
}

void DataSetTableModel::SetDataSet(DataSet* dataSet)
{
    if (!ownSource_)
        ownSource_ = std::make_unique<DataSource>();
    ownSource_->SetDataSet(dataSet);
    link_->SetDataSource(ownSource_.get());
}

DataSet* DataSetTableModel::GetDataSet() const
{
    return link_->GetDataSet();
}

Field* DataSetTableModel::ColumnField(int column) const
{
    const DataSet* dataSet = GetDataSet();
    if (!dataSet || column < 0 || column >= static_cast<int>(columns_.size()))
        return nullptr;
    // columns_ holds field indexes, so hidden fields leave gaps: with fields 0 and 2 visible,
    // column 1 is field 2.
    return dataSet->Fields(columns_[static_cast<size_t>(column)]);
}

int DataSetTableModel::FieldColumn(const QString& fieldName) const
{
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
        if (SameName(ColumnField(c)->FieldName(), fieldName))
            return c;
    return -1;
}

int DataSetTableModel::CurrentRow() const
{
    const DataSet* dataSet = GetDataSet();
    return dataSet && link_->Active() ? dataSet->ActiveRow() : -1;
}

void DataSetTableModel::SetCurrentRow(int row)
{
    DataSet* dataSet = GetDataSet();
    // Staying on the same row must not reach SetRecNo(), which would end a pending edit. It also
    // stops the echo when a view answers currentRowChanged() by selecting that row.
    if (!dataSet || !link_->Active() || row == CurrentRow())
        return;
    dataSet->SetRecNo(row + 1);
}

void DataSetTableModel::RebuildColumns()
{
    columns_.clear();
    const DataSet* dataSet = GetDataSet();
    if (!dataSet || !link_->Active())
        return;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (dataSet->Fields(i)->Visible())
            columns_.push_back(i);
}

// Rows as the data set has them now; while inserting, the new record is one more row.
void DataSetTableModel::Reload(bool refreshCells)
{
    const DataSet* dataSet = GetDataSet();
    int rows = 0;
    std::vector<int> oldColumns = columns_;
    if (dataSet && link_->Active())
        rows = dataSet->RecordCount() + (dataSet->State() == DataSetState::Insert ? 1 : 0);
    std::vector<int> newColumns;
    if (dataSet && link_->Active())
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (dataSet->Fields(i)->Visible())
                newColumns.push_back(i);
    // A reset makes views drop their selection and open editors, so it happens only when the shape
    // differs. An insert into 5 stored rows gives 6 and resets; an edit of an existing row keeps 5
    // and only repaints.
    if (rows != rows_ || newColumns != oldColumns) {
        beginResetModel();
        columns_ = newColumns;
        rows_ = rows;
        endResetModel();
    } else if (refreshCells && rows_ > 0 && !columns_.empty()) {
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
    }
    // Comes last, so that a view told of the new current row already knows the rows it lies in.
    UpdateCurrentRow();
}

void DataSetTableModel::RecordChanged(Field* field)
{
    const int row = CurrentRow();
    // The cursor may already stand on a row that Reload() has not counted yet; no index exists for
    // it.
    if (row < 0 || row >= rows_ || columns_.empty())
        return;
    if (field) {
        const int column = FieldColumn(field->FieldName());
        if (column >= 0)
            emit dataChanged(index(row, column), index(row, column));
        return;
    }
    emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

void DataSetTableModel::UpdateCurrentRow()
{
    const int row = CurrentRow();
    if (row == currentRow_)
        return;
    // Stored before the signal, so that a slot leading back here finds nothing left to announce.
    currentRow_ = row;
    emit currentRowChanged(row);
}

QVariant DataSetTableModel::CellValue(int row, Field* field) const
{
    const DataSet* dataSet = field->GetDataSet();
    const DataSetState state = dataSet->State();
    const int active = dataSet->ActiveRow();
    if ((state == DataSetState::Edit || state == DataSetState::Insert) && row == active)
        return field->Value();
    // The new record takes a row of its own and pushes later ones down. With an insert at row 2,
    // row 1 reads stored row 1, row 2 the edit buffer and row 3 stored row 2.
    const int stored = (state == DataSetState::Insert && row > active) ? row - 1 : row;
    return dataSet->RowValue(stored, field->Index());
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : rows_;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    return GuardCallback(QVariant(), [&]() -> QVariant {
        if (!index.isValid() || index.row() >= rows_)
            return QVariant();
        Field* field = ColumnField(index.column());
        if (!field)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ValueToText(field->DataType(), CellValue(index.row(), field));
        case Qt::TextAlignmentRole:
            if (isNumeric(field->DataType()))
                return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
            return QVariant();
        default:
            return QVariant();
        }
    });
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    return GuardCallback(false, [&]() -> bool {
        // Tests the same flags the view sees, so a direct call cannot edit a read-only cell
        // either.
        if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        DataSet* dataSet = GetDataSet();
        Field* field = ColumnField(index.column());
        if (!dataSet || !field)
            return false;
        const int row = index.row();
        const CellEditResult result = EditCell(*dataSet, *link_, *field, value, autoPost_, [&] {
            const DataSetState state = dataSet->State();
            const bool onEditedRow =
                (state == DataSetState::Edit || state == DataSetState::Insert) && row == dataSet->ActiveRow();
            // SetRecNo() would post or cancel the record being edited. Skipping it on that row
            // lets several cells join one edit when AutoPost is off.
            if (!onEditedRow)
                dataSet->SetRecNo(row + 1);
        });
        lastError_ = result.message;
        if (result.failed)
            emit editFailed(lastError_);
        return result.done;
    });
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GuardCallback(QVariant(), [&]() -> QVariant {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (orientation == Qt::Horizontal) {
            const Field* field = ColumnField(section);
            return field ? QVariant(field->DisplayLabel()) : QVariant();
        }
        return section >= 0 && section < rows_ ? QVariant(section + 1) : QVariant();
    });
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const
{
    return GuardCallback(Qt::ItemFlags(Qt::NoItemFlags), [&]() -> Qt::ItemFlags {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        const Field* field = ColumnField(index.column());
        // Editing goes through text, so blob cells are never editable.
        if (field && !readOnly_ && field->CanModify() && field->DataType() != FieldType::Blob)
            result |= Qt::ItemIsEditable;
        return result;
    });
}

} // namespace ds
