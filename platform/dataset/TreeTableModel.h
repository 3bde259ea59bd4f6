#pragma once
// TreeTableModel puts a MemTable with an active tree view into a QTreeView: one item
// per node (filter applied: a node hidden by the filter hides its subtree), children
// in stored order, one column per visible field (or the fields given by SetColumns).
//
// The model shows every node; expansion lives in the tree view of the table.
// IsExpanded() tells a view how to show a node, and expansionChanged() reports changes
// made through the table, so that a view can follow with QTreeView::setExpanded.
// setData goes through the table's Edit()/Post() like DataSetTableModel.

#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableTree.h"
#include "platform/dataset/DataSource.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace ds {

class TreeTableModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TreeTableModel(QObject* parent = nullptr);
    ~TreeTableModel() override;

    // The table's tree view must be active to show a tree; otherwise the model is flat.
    void SetTable(MemTable* table);
    MemTable* Table() const;
    // Field names to show, in order; empty = all visible fields.
    void SetColumns(const QStringList& fieldNames);
    bool AutoPost() const { return autoPost_; }
    void SetAutoPost(bool autoPost) { autoPost_ = autoPost; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    QString LastError() const { return lastError_; }

    QModelIndex IndexOf(Bookmark node, int column = 0) const;
    Bookmark NodeOf(const QModelIndex& index) const;
    bool IsExpanded(const QModelIndex& index) const;
    Field* ColumnField(int column) const;
    // Moves the table's cursor to the node (expanding its ancestors in the table).
    void SetCurrent(const QModelIndex& index);
    // Expands or collapses the node in the table's tree view. Only that item changes
    // here (no walk of the tree), so that a view following a user's click stays cheap
    // on large trees; expansionChanged is not emitted for it.
    void SetExpanded(const QModelIndex& index, bool expanded);
    QModelIndex Current() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void currentChanged(const QModelIndex& current);
    void expansionChanged(const QModelIndex& index, bool expanded);
    void editFailed(const QString& message);

private:
    class Link;
    friend class Link;

    struct Item {
        Bookmark node = 0;
        int parent = -1; // index into items_, -1 = top level
        int row = 0;     // position among its parent's children
        std::vector<int> children;
        bool expanded = true;
    };

    void Reload(bool full);
    void BuildItems(std::vector<Item>& items, std::vector<int>& roots) const;
    void RebuildColumns();
    void RecordChanged(Field* field);
    void EmitExpansion(bool onlyChanged, const std::vector<Item>& before);
    void EmitCurrent();
    QVariant CellValue(const Item& item, Field* field) const;
    const Item* ItemOf(const QModelIndex& index) const;

    std::unique_ptr<Link> link_;
    std::unique_ptr<DataSource> source_;
    QPointer<MemTable> table_;
    QStringList columnNames_;
    std::vector<int> columns_;
    std::vector<Item> items_;
    std::vector<int> roots_;
    QHash<Bookmark, int> itemById_;
    bool autoPost_ = true;
    bool readOnly_ = false;
    Bookmark current_ = 0;
    QString lastError_;
    bool muted_ = false; // the model itself changes the table: no reload
};

} // namespace ds
