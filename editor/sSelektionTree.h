#pragma once
// TNodeGrid: the tree of the current selection as the dialog shows it, a label column
// (Bezeichnung) and a value column (Wert) over the model's node table. The dialog
// answers its display rules through the callbacks: cell look, the value cell's editor
// style and pick list, which cells may be edited, and what follows a selected cell or
// a changed value.

#include "platform/dataset/MemTable.h"
#include "platform/dataset/TreeTableModel.h"

#include <QColor>
#include <QFont>
#include <QTreeView>

#include <functional>

class TNodeGrid : public QTreeView {
    Q_OBJECT

public:
    // Column 0 Bezeichnung, column 1 Wert.
    using CellParamsEvent = std::function<void(ds::Bookmark node, int column, QFont& font, QColor& background)>;
    using EditStyleEvent = std::function<void(ds::Bookmark node, int& style, QStringList& pickList)>;
    using NodeTest = std::function<bool(ds::Bookmark node)>;

    explicit TNodeGrid(QWidget* parent = nullptr);

    void SetTable(ds::MemTable* table);
    ds::TreeTableModel* TreeModel() const;
    // Shows the table's nodes again, expanded as the table's tree view says.
    void Reload();
    // The node of the current row; 0 when none.
    ds::Bookmark CurrentNode() const;
    // The current row's place among the shown rows, 1 for the first; 0 when none.
    int CurrentRow() const;
    bool SelectNode(ds::Bookmark node);
    int ColumnWidth(int column) const { return columnWidth(column); }
    void SetColumnWidth(int column, int width) { setColumnWidth(column, width); }

    CellParamsEvent OnCellParams;
    EditStyleEvent OnEditStyle;
    NodeTest OnCanModify;
    std::function<void()> OnCellSelected;
    std::function<void()> OnValueChanged;
    std::function<void()> OnResized;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    class Delegate;
    void FollowExpansion();

    Model* model_;
    bool followingTable_ = false;
};
