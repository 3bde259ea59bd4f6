/*
 * Presents a table's records as Qt items, nested when the table's tree view is active and flat
 * otherwise. Reload copies the structure into items_, one flat list in which items name their
 * parent and children by position; a model index carries its item's position as internal id, so
 * index(), parent() and data() need no walk of the tree. Notices from the table come in through
 * the Link and end in Reload, RecordChanged or EmitCurrent, while edits, cursor moves and
 * expansion requests from a view go to the table. Cell values are not kept here but read from the
 * table on request.
 */
#include "platform/dataset/TreeTableModel.h"

#include "basis/CallbackGuard.h"
#include "platform/dataset/CellEdit.h"

namespace ds {

// Layout and activity changes rebuild the columns too; a plain data change keeps them and leaves
// it to Reload whether a model reset is needed.
class TreeTableModel::Link : public DataLink {
public:
    explicit Link(TreeTableModel& model) : model_(model) {}

protected:
    void ActiveChanged() override { model_.Reload(true); }
    void LayoutChanged() override { model_.Reload(true); }
    void DataSetChanged() override
    {
        // SetExpanded mutes this while it works: it already knows the one item that changes, so a
        // walk of the whole tree would be wasted.
        if (!model_.muted_)
            model_.Reload(false);
    }
    // Moving the cursor changes no item.
    void DataSetScrolled(int) override { model_.EmitCurrent(); }
    void RecordChanged(Field* field) override { model_.RecordChanged(field); }
    // Starting or ending an edit switches where CellValue reads the current record from, so the
    // whole row is refreshed; null stands for all columns.
    void EditingChanged() override { model_.RecordChanged(nullptr); }

private:
    TreeTableModel& model_;
};

TreeTableModel::TreeTableModel(QObject* parent)
    : QAbstractItemModel(parent), link_(std::make_unique<Link>(*this)), source_(std::make_unique<DataSource>())
{
    // Attached in the body, when all members exist, because a notice from the link runs Reload on
    // them.
    link_->SetDataSource(source_.get());
}

TreeTableModel::~TreeTableModel()
{
    // Members die in reverse order of declaration and link_ is declared first, so without this
    // line it would outlive items_ and the other members its notices use.
    link_.reset();
}

void TreeTableModel::SetTable(MemTable* table)
{
    // Set before the data source, so that a notice raised by SetDataSet already finds the new
    // table.
    table_ = table;
    source_->SetDataSet(table);
    Reload(true);
}

MemTable* TreeTableModel::Table() const
{
    return table_.data();
}

void TreeTableModel::SetColumns(const QStringList& fieldNames)
{
    columnNames_ = fieldNames;
    Reload(true);
}

// Fills columns_ with field indexes: with fields 0 and 2 visible and field 1 hidden it becomes {0,
// 2}, and model column 1 shows field 2. Names from SetColumns keep their order and are taken even
// when the field is not visible; unknown names are skipped. A closed table gives no columns.
void TreeTableModel::RebuildColumns()
{
    columns_.clear();
    if (!table_ || !table_->Active())
        return;
    if (columnNames_.isEmpty()) {
        for (int i = 0; i < table_->FieldCount(); ++i)
            if (table_->Fields(i)->Visible())
                columns_.push_back(i);
        return;
    }
    for (const QString& name : columnNames_) {
        const int index = table_->FieldIndex(name);
        if (index >= 0)
            columns_.push_back(index);
    }
}

// Writes into the caller's vectors and leaves the model untouched, so that Reload can compare the
// new structure with the old one before it tells the views anything.
void TreeTableModel::BuildItems(std::vector<Item>& items, std::vector<int>& roots) const
{
    items.clear();
    roots.clear();
    if (!table_ || !table_->Active())
        return;
    const MemTableTree& tree = table_->Tree();
    if (!tree.Active()) {
        for (int row = 0; row < table_->RecordCount(); ++row) {
            Item item;
            item.node = table_->RowBookmark(row);
            item.row = row;
            item.expanded = false;
            roots.push_back(static_cast<int>(items.size()));
            items.push_back(item);
        }
        return;
    }
    // Depth first; a node the filter hides takes its subtree with it.
    struct Pending {
        Bookmark node;
        int parent;
    };
    std::vector<Pending> stack;
    // Pushed in reverse, since the stack returns the last entry first. With top nodes 10 and 20,
    // and 11 below 10, the nodes leave the stack as 10, 11, 20 and get positions 0, 1, 2 and rows
    // 0, 0, 1.
    const std::vector<Bookmark> top = tree.ChildrenOf(0);
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        stack.push_back({*it, -1});
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        if (!tree.NodePassesFilter(next.node))
            continue;
        const int index = static_cast<int>(items.size());
        Item item;
        item.node = next.node;
        item.parent = next.parent;
        item.expanded = tree.IsExpanded(next.node);
        // siblings may refer into items, whose storage can move when it grows, so the position is
        // entered here before the item itself is appended. The row counts the siblings accepted so
        // far, so hidden nodes leave no gaps.
        std::vector<int>& siblings = next.parent < 0 ? roots : items[static_cast<size_t>(next.parent)].children;
        item.row = static_cast<int>(siblings.size());
        siblings.push_back(index);
        items.push_back(item);
        const std::vector<Bookmark> children = tree.ChildrenOf(next.node);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, index});
    }
}

// Takes over the table's present state by the mildest means: if the same nodes stand in the same
// places, the views get dataChanged and keep their selection and scroll position, otherwise the
// model is reset. A full reload also rebuilds the columns and resets in any case.
void TreeTableModel::Reload(bool full)
{
    std::vector<Item> items;
    std::vector<int> roots;
    BuildItems(items, roots);
    std::vector<int> oldColumns = columns_;
    if (full)
        RebuildColumns();
    // Positions follow depth-first order, so equal node and parent at each position, with equal
    // roots, mean an equal tree.
    bool sameShape = !full && items.size() == items_.size() && roots == roots_ && columns_ == oldColumns;
    for (size_t i = 0; sameShape && i < items.size(); ++i)
        sameShape = items[i].node == items_[i].node && items[i].parent == items_[i].parent;
    if (!sameShape) {
        const std::vector<int> newColumns = columns_;
        // beginResetModel signals the views, which may still query the model; until then the old
        // columns must stand beside the old items.
        columns_ = oldColumns;
        beginResetModel();
        columns_ = newColumns;
        items_ = std::move(items);
        roots_ = std::move(roots);
        itemById_.clear();
        for (size_t i = 0; i < items_.size(); ++i)
            itemById_.insert(items_[i].node, static_cast<int>(i));
        endResetModel();
        // A reset makes a view forget which nodes are open, so the state of each node with
        // children is sent again.
        EmitExpansion(false, {});
    } else {
        // Kept for EmitExpansion, which compares it with items_ position by position.
        const std::vector<Item> before = items_;
        for (size_t i = 0; i < items.size(); ++i)
            items_[i].expanded = items[i].expanded;
        if (!items_.empty() && !columns_.empty()) {
            const int lastColumn = static_cast<int>(columns_.size()) - 1;
            // One dataChanged covers rows of a single parent, so the top level and each group of
            // children need their own.
            emit dataChanged(index(0, 0), index(static_cast<int>(roots_.size()) - 1, lastColumn));
            for (size_t i = 0; i < items_.size(); ++i) {
                const Item& item = items_[i];
                if (!item.children.empty()) {
                    const QModelIndex parentIndex = createIndex(item.row, 0, quintptr(i));
                    emit dataChanged(index(0, 0, parentIndex),
                                     index(static_cast<int>(item.children.size()) - 1, lastColumn, parentIndex));
                }
            }
        }
        EmitExpansion(true, before);
    }
    EmitCurrent();
}

// Nodes without children are passed over. With onlyChanged set, before must match items_ in length
// and order, which Reload ensures by using it just for an unchanged shape.
void TreeTableModel::EmitExpansion(bool onlyChanged, const std::vector<Item>& before)
{
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.children.empty())
            continue;
        if (onlyChanged && before[i].expanded == item.expanded)
            continue;
        emit expansionChanged(createIndex(item.row, 0, quintptr(i)), item.expanded);
    }
}

// Compares with the bookmark reported last, so repeated notices for the same record stay silent. A
// closed or absent table counts as bookmark 0, which gives an invalid index.
void TreeTableModel::EmitCurrent()
{
    const Bookmark current = table_ && table_->Active() ? table_->GetBookmark() : 0;
    if (current == current_)
        return;
    current_ = current;
    emit currentChanged(IndexOf(current));
}

// Refreshes the current record's row, or one cell when a field is given. A record the filter
// hides, or a field without a column, causes no signal.
void TreeTableModel::RecordChanged(Field* field)
{
    if (!table_ || columns_.empty())
        return;
    const Bookmark current = table_->GetBookmark();
    const int item = itemById_.value(current, -1);
    if (item < 0)
        return;
    const int row = items_[static_cast<size_t>(item)].row;
    int first = 0;
    int last = static_cast<int>(columns_.size()) - 1;
    if (field) {
        first = last = -1;
        for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
            if (columns_[static_cast<size_t>(c)] == field->Index())
                first = last = c;
        if (first < 0)
            return;
    }
    emit dataChanged(createIndex(row, first, quintptr(item)), createIndex(row, last, quintptr(item)));
}

// The pointer leads into items_ and is valid until the next reset; null means an invalid index,
// one of another model or one out of range.
const TreeTableModel::Item* TreeTableModel::ItemOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() >= items_.size())
        return nullptr;
    return &items_[static_cast<size_t>(index.internalId())];
}

QModelIndex TreeTableModel::IndexOf(Bookmark node, int column) const
{
    const int item = itemById_.value(node, -1);
    if (item < 0 || column < 0 || column >= static_cast<int>(columns_.size()))
        return QModelIndex();
    return createIndex(items_[static_cast<size_t>(item)].row, column, quintptr(item));
}

Bookmark TreeTableModel::NodeOf(const QModelIndex& index) const
{
    const Item* item = ItemOf(index);
    return item ? item->node : 0;
}

bool TreeTableModel::IsExpanded(const QModelIndex& index) const
{
    const Item* item = ItemOf(index);
    return item && item->expanded;
}

Field* TreeTableModel::ColumnField(int column) const
{
    if (!table_ || column < 0 || column >= static_cast<int>(columns_.size()))
        return nullptr;
    return table_->Fields(columns_[static_cast<size_t>(column)]);
}

void TreeTableModel::SetCurrent(const QModelIndex& index)
{
    const Bookmark node = NodeOf(index);
    if (!table_ || node == 0)
        return;
    MemTableTree& tree = table_->Tree();
    // Opens the closed ancestors from the parent upwards until ParentOf gives 0. The node was
    // copied out first, because these calls are not muted and a reload may replace items_.
    if (tree.Active())
        for (Bookmark up = tree.ParentOf(node); up != 0; up = tree.ParentOf(up))
            if (!tree.IsExpanded(up))
                tree.Expand(up);
    if (table_->GetBookmark() != node)
        table_->GotoBookmark(node);
}

void TreeTableModel::SetExpanded(const QModelIndex& index, bool expanded)
{
    const Item* item = ItemOf(index);
    if (!table_ || !item || !table_->Tree().Active())
        return;
    const int at = static_cast<int>(index.internalId());
    {
        const bool wasMuted = muted_;
        muted_ = true;
        try {
            if (expanded)
                table_->Tree().Expand(item->node);
            else
                table_->Tree().Collapse(item->node);
        } catch (...) {
            // Restored on failure as well, or later data changes would no longer reach the views.
            muted_ = wasMuted;
            throw;
        }
        muted_ = wasMuted;
    }
    items_[static_cast<size_t>(at)].expanded = expanded;
    // Collapsing may have handed the cursor to this node.
    EmitCurrent();
}

QModelIndex TreeTableModel::Current() const
{
    return table_ && table_->Active() ? IndexOf(table_->GetBookmark()) : QModelIndex();
}

QModelIndex TreeTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= static_cast<int>(columns_.size()))
        return QModelIndex();
    const std::vector<int>* children = &roots_;
    if (parent.isValid()) {
        // Children hang on column 0 alone, as rowCount also assumes.
        if (parent.column() != 0)
            return QModelIndex();
        const Item* item = ItemOf(parent);
        if (!item)
            return QModelIndex();
        children = &item->children;
    }
    if (row >= static_cast<int>(children->size()))
        return QModelIndex();
    return createIndex(row, column, quintptr((*children)[static_cast<size_t>(row)]));
}

// The parent index needs the parent's own row among its siblings, which BuildItems stored in the
// item.
QModelIndex TreeTableModel::parent(const QModelIndex& child) const
{
    const Item* item = ItemOf(child);
    if (!item || item->parent < 0)
        return QModelIndex();
    return createIndex(items_[static_cast<size_t>(item->parent)].row, 0, quintptr(item->parent));
}

int TreeTableModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(roots_.size());
    if (parent.column() != 0)
        return 0;
    const Item* item = ItemOf(parent);
    return item ? static_cast<int>(item->children.size()) : 0;
}

int TreeTableModel::columnCount(const QModelIndex& parent) const
{
    (void)parent;
    return static_cast<int>(columns_.size());
}

bool TreeTableModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

// During an edit the record's field holds the unposted value; other records are read by bookmark,
// without moving the cursor. The caller must have checked that there is a table.
QVariant TreeTableModel::CellValue(const Item& item, Field* field) const
{
    if (table_->State() == DataSetState::Edit && table_->GetBookmark() == item.node)
        return field->Value();
    return table_->BookmarkValue(item.node, field->Index());
}

QVariant TreeTableModel::data(const QModelIndex& index, int role) const
{
    return GuardCallback(QVariant(), [&]() -> QVariant {
        const Item* item = ItemOf(index);
        Field* field = ColumnField(index.column());
        if (!item || !field)
            return QVariant();
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return ValueToText(field->DataType(), CellValue(*item, field));
        return QVariant();
    });
}

bool TreeTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    return GuardCallback(false, [&]() -> bool {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        Field* field = ColumnField(index.column());
        const Bookmark node = NodeOf(index);
        if (!table_ || !field || node == 0)
            return false;
        MemTable* table = table_.data();
        // The cursor moves to the node unless that very record is already being edited, so that
        // values entered in its other cells stay in the same edit.
        const CellEditResult result = EditCell(*table, *link_, *field, value, autoPost_, [&] {
            if (!(table->State() == DataSetState::Edit && table->GetBookmark() == node))
                SetCurrent(index);
        });
        lastError_ = result.message;
        if (result.failed)
            emit editFailed(lastError_);
        return result.done;
    });
}

QVariant TreeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GuardCallback(QVariant(), [&]() -> QVariant {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QVariant();
        const Field* field = ColumnField(section);
        return field ? QVariant(field->DisplayLabel()) : QVariant();
    });
}

Qt::ItemFlags TreeTableModel::flags(const QModelIndex& index) const
{
    return GuardCallback(Qt::ItemFlags(Qt::NoItemFlags), [&]() -> Qt::ItemFlags {
        if (!ItemOf(index))
            return Qt::NoItemFlags;
        Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const Field* field = ColumnField(index.column());
        // setData asks these flags again, so read-only state and the Blob exclusion also hold for
        // callers that are not views.
        if (field && !readOnly_ && field->CanModify() && field->DataType() != FieldType::Blob)
            result |= Qt::ItemIsEditable;
        return result;
    });
}

} // namespace ds
