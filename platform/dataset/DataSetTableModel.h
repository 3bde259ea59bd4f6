#pragma once
// DataSetTableModel puts a data set into a QTableView: one row per row of the data
// set (plus the new record while inserting), one column per visible field.
//
// Display and edit roles give the field's text (Field::AsString). setData goes through
// the data set: move to the row, Edit(), assign the text, Post() (unless AutoPost is
// off) - so the data set's handlers decide. An exception (an EAbort from a
// before-post handler as well) cancels the edit, leaves the row as it was, sets
// LastError() and makes setData return false; editFailed() tells the view (empty text
// for an EAbort). The model follows the data set through a DataLink.

#include "platform/dataset/DataSource.h"

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <vector>

namespace ds {

class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSetTableModel(QObject* parent = nullptr);
    ~DataSetTableModel() override;

    // The model follows the source (or, with SetDataSet, a source of its own).
    void SetDataSource(DataSource* source);
    DataSource* GetDataSource() const;
    void SetDataSet(DataSet* dataSet);
    DataSet* GetDataSet() const;

    // Default true: a cell edit posts at once; false leaves the record in edit state.
    bool AutoPost() const { return autoPost_; }
    void SetAutoPost(bool autoPost) { autoPost_ = autoPost; }
    // Read-only models refuse edits; the data set's CanModify and the field's ReadOnly
    // are honoured as well.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    QString LastError() const { return lastError_; }

    // The field of a column; nullptr outside.
    Field* ColumnField(int column) const;
    int FieldColumn(const QString& fieldName) const; // -1 when not shown
    // Row of the data set's cursor; -1 when none.
    int CurrentRow() const;
    // Moves the data set's cursor to a row (scroll events; pending edits are posted).
    void SetCurrentRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The data set's cursor moved to another row (or the rows were reloaded).
    void currentRowChanged(int row);
    void editFailed(const QString& message);

private:
    class Link;
    friend class Link;

    void Reload(bool refreshCells = true);
    void RecordChanged(Field* field);
    void UpdateCurrentRow();
    void RebuildColumns();
    QVariant CellValue(int row, Field* field) const;

    std::unique_ptr<Link> link_;
    std::unique_ptr<DataSource> ownSource_;
    std::vector<int> columns_; // field indexes of the visible fields
    int rows_ = 0;
    int currentRow_ = -1;
    bool autoPost_ = true;
    bool readOnly_ = false;
    QString lastError_;
};

} // namespace ds
