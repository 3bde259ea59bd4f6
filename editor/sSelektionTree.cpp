/*
 * Shows a node table as a tree of labels and values and lets the values be edited. The view asks
 * Model for a cell's look and whether it may be edited, and Model puts these questions to the
 * grid's callbacks; Delegate picks the editor and hands its text back to Model. Which nodes are
 * open is kept in the table's tree view: FollowExpansion brings it into the widget, and the
 * expanded and collapsed handlers carry the user's clicks back. followingTable_ keeps these two
 * directions apart.
 */
#include "editor/sSelektionTree.h"

#include "basis/FlagScope.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

// The tree model with the dialog's answers for fonts, colours and editing.
class TNodeGrid::Model : public ds::TreeTableModel {
public:
    explicit Model(TNodeGrid& grid) : ds::TreeTableModel(&grid), grid_(grid) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        if ((role == Qt::FontRole || role == Qt::BackgroundRole) && grid_.OnCellParams) {
            QFont font = grid_.font();
            QColor background;
            // The callback fills font and colour together although only the one asked for is
            // returned, so it runs again for the other role and must not count on one call per
            // cell.
            grid_.OnCellParams(NodeOf(index), index.column(), font, background);
            if (role == Qt::FontRole)
                return font;
            // An invalid colour means the callback set none; the empty answer leaves the cell its
            // usual background.
            return background.isValid() ? QVariant(background) : QVariant();
        }
        return ds::TreeTableModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags result = ds::TreeTableModel::flags(index);
        // Only values are edited, and only where the node allows it.
        if (index.column() != 1 || (grid_.OnCanModify && !grid_.OnCanModify(NodeOf(index))))
            result &= ~Qt::ItemIsEditable;
        return result;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Read before the write, as the old text is gone afterwards. Typing 5 over 5 succeeds but
        // does not call OnValueChanged.
        const QString before = data(index, Qt::EditRole).toString();
        if (!ds::TreeTableModel::setData(index, value, role))
            return false;
        if (value.toString() != before && grid_.OnValueChanged)
            grid_.OnValueChanged();
        return true;
    }

private:
    TNodeGrid& grid_;
};

// Pick lists (styles 1 to 4) in a combo box, everything else in a line edit.
class TNodeGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TNodeGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int style = 0;
        QStringList list;
        if (grid_.OnEditStyle)
            grid_.OnEditStyle(grid_.model_->NodeOf(index), style, list);
        if (style == 1)
            list = {QStringLiteral("JA"), QStringLiteral("NEIN")};
        if (style >= 1 && style <= 4) {
            auto* box = new QComboBox(parent);
            // Style 2 holds the user to the list; styles 1, 3 and 4 also take typed text, so style
            // 1 offers JA and NEIN without enforcing them.
            box->setEditable(style != 2);
            box->addItems(list);
            box->setMaxVisibleItems(20);
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TNodeGrid& grid_;
};

TNodeGrid::TNodeGrid(QWidget* parent) : QTreeView(parent), model_(new Model(*this))
{
    setModel(model_);
    setItemDelegate(new Delegate(*this));
    setAlternatingRowColors(false);
    // One row height for all: the view then need not lay out every text to place the rows.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked);
    header()->setStretchLastSection(false);
    // A reset makes the view forget which nodes were open, so they are read from the table again.
    connect(model_, &QAbstractItemModel::modelReset, this, &TNodeGrid::FollowExpansion);
    connect(model_, &ds::TreeTableModel::expansionChanged, this,
            [this](const QModelIndex& index, bool expanded) { setExpanded(index, expanded); });
    // What the user opens or closes goes into the table's tree view; what the view
    // takes over from the table does not go back.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (ds::MemTable* table = model_->Table(); table && !followingTable_)
            table->Tree().Expand(model_->NodeOf(index));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (ds::MemTable* table = model_->Table(); table && !followingTable_)
            table->Tree().Collapse(model_->NodeOf(index));
    });
}

void TNodeGrid::SetTable(ds::MemTable* table)
{
    model_->SetTable(table);
    // The order fixes the column numbers: flags() and the cursor moves take column 1 for the
    // value.
    model_->SetColumns({QStringLiteral("Bezeichnung"), QStringLiteral("Wert")});
    FollowExpansion();
}

void TNodeGrid::Reload()
{
    // The model follows the table by itself; the view takes over its expansion.
    FollowExpansion();
    // The answers of OnCellParams can change without the model reporting it, hence the repaint.
    viewport()->update();
}

void TNodeGrid::FollowExpansion()
{
    // collapse() below reports each closing to the collapsed handler; with the flag set, that
    // handler does not write it back into the table.
    const FlagScope following(followingTable_);
    // Everything is opened first, so the walk below has only the closed nodes to deal with.
    expandAll();
    std::function<void(const QModelIndex&)> follow = [&](const QModelIndex& parent) {
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const QModelIndex index = model_->index(row, 0, parent);
            if (!model_->hasChildren(index))
                continue;
            if (!model_->IsExpanded(index))
                collapse(index);
            // Children of a closed node are visited too: when the user opens it later, the nodes
            // inside already have their right state.
            follow(index);
        }
    };
    follow(QModelIndex());
    const QModelIndex current = model_->Current();
    // The cursor lands in the value column, the only one that can be edited.
    if (current.isValid())
        setCurrentIndex(current.siblingAtColumn(1));
}

ds::Bookmark TNodeGrid::CurrentNode() const
{
    return model_->NodeOf(currentIndex());
}

int TNodeGrid::CurrentRow() const
{
    const ds::Bookmark node = CurrentNode();
    ds::MemTable* table = model_->Table();
    return table && node != 0 ? table->Tree().ShownRowOf(node) : 0;
}

bool TNodeGrid::SelectNode(ds::Bookmark node)
{
    const QModelIndex index = model_->IndexOf(node, 1);
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    return true;
}

void TNodeGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // Nodes are compared, not indexes: a move from label to value in one row needs no SetCurrent,
    // and a cursor that FollowExpansion took from the model is not sent back to it.
    if (current.isValid() && model_->NodeOf(current) != model_->NodeOf(model_->Current()))
        model_->SetCurrent(current);
    // Runs once the model has its new current node, and also for a move within a row or when no
    // cell is current any more.
    if (OnCellSelected)
        OnCellSelected();
}

void TNodeGrid::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    if (OnResized)
        OnResized();
}

ds::TreeTableModel* TNodeGrid::TreeModel() const
{
    return model_;
}
