#include "platform/dataset/MemTableTree.h"

#include "platform/dataset/DataSetErrors.h"
#include "platform/dataset/MemTable.h"

#include <QMetaType>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ds {

MemTableTree::MemTableTree(MemTable& table) : table_(table) {}

void MemTableTree::Activate(const QString& keyField, const QString& parentField)
{
    if (!table_.FindField(keyField) && !table_.FieldDefs().Find(keyField))
        RaiseDataSetError(QStringLiteral("Feld '%1' nicht gefunden"), QStringLiteral("dataset_10"), keyField);
    if (!table_.FindField(parentField) && !table_.FieldDefs().Find(parentField))
        RaiseDataSetError(QStringLiteral("Feld '%1' nicht gefunden"), QStringLiteral("dataset_10"), parentField);
    if (table_.Active())
        table_.CheckBrowseMode();
    const Bookmark current = table_.CurrentBookmarkRaw();
    keyField_ = keyField;
    parentField_ = parentField;
    active_ = true;
    table_.FilterChanged(current);
}

void MemTableTree::Deactivate()
{
    if (!active_)
        return;
    if (table_.Active())
        table_.CheckBrowseMode();
    const Bookmark current = table_.CurrentBookmarkRaw();
    active_ = false;
    table_.FilterChanged(current);
}

// --- structure ---------------------------------------------------------------------------

QString MemTableTree::KeyText(const QVariant& value) const
{
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: break;
    }
    return value.toString().trimmed();
}

void MemTableTree::Rebuild() const
{
    nodes_.clear();
    roots_.clear();
    indexById_.clear();
    indexByKey_.clear();
    valid_ = true;
    if (!active_ || !table_.Active())
        return;
    const int keyIndex = table_.FieldIndex(keyField_);
    const int parentIndex = table_.FieldIndex(parentField_);
    const int n = table_.StoredRowCount();
    nodes_.resize(static_cast<size_t>(n));
    indexById_.reserve(n);
    indexByKey_.reserve(n);
    for (int p = 0; p < n; ++p) {
        const MemTable::Row& row = table_.StoredRowRef(p);
        Node& node = nodes_[static_cast<size_t>(p)];
        node.id = row.id;
        node.stored = p;
        indexById_.insert(row.id, p);
        if (keyIndex >= 0) {
            const QString key = KeyText(row.values[static_cast<size_t>(keyIndex)]);
            if (!key.isEmpty() && !indexByKey_.contains(key))
                indexByKey_.insert(key, p);
        }
    }
    for (int p = 0; p < n; ++p) {
        int parent = -1;
        if (parentIndex >= 0 && keyIndex >= 0) {
            const QString key = KeyText(table_.StoredRowRef(p).values[static_cast<size_t>(parentIndex)]);
            if (!key.isEmpty())
                parent = indexByKey_.value(key, -1);
        }
        if (parent == p)
            parent = -1;
        nodes_[static_cast<size_t>(p)].parent = parent;
        if (parent >= 0)
            nodes_[static_cast<size_t>(parent)].children.push_back(p);
        else
            roots_.push_back(p);
    }
    // Levels from the roots; what no root reaches hangs in a cycle of parents. The first
    // such node in stored order becomes a top-level node, until every node is reached.
    std::vector<char> seen(static_cast<size_t>(n), 0);
    std::vector<int> stack;
    auto walk = [&](int root) {
        nodes_[static_cast<size_t>(root)].level = 1;
        stack.assign(1, root);
        while (!stack.empty()) {
            const int x = stack.back();
            stack.pop_back();
            seen[static_cast<size_t>(x)] = 1;
            for (int child : nodes_[static_cast<size_t>(x)].children) {
                if (seen[static_cast<size_t>(child)])
                    continue;
                nodes_[static_cast<size_t>(child)].level = nodes_[static_cast<size_t>(x)].level + 1;
                stack.push_back(child);
            }
        }
    };
    for (int root : roots_)
        walk(root);
    for (int p = 0; p < n; ++p) {
        if (seen[static_cast<size_t>(p)])
            continue;
        Node& node = nodes_[static_cast<size_t>(p)];
        auto& siblings = nodes_[static_cast<size_t>(node.parent)].children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), p), siblings.end());
        node.parent = -1;
        roots_.insert(std::lower_bound(roots_.begin(), roots_.end(), p), p);
        walk(p);
    }
    for (size_t i = 0; i < roots_.size(); ++i)
        nodes_[static_cast<size_t>(roots_[i])].childIndex = static_cast<int>(i);
    for (Node& node : nodes_)
        for (size_t i = 0; i < node.children.size(); ++i)
            nodes_[static_cast<size_t>(node.children[i])].childIndex = static_cast<int>(i);
}

int MemTableTree::NodeIndex(Bookmark node) const
{
    if (!active_ || node == 0)
        return -1;
    if (!valid_)
        Rebuild();
    return indexById_.value(node, -1);
}

void MemTableTree::AppendSubtree(int node, std::vector<Bookmark>& out) const
{
    std::vector<int> stack(1, node);
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        out.push_back(nodes_[static_cast<size_t>(x)].id);
        const auto& children = nodes_[static_cast<size_t>(x)].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

std::vector<Bookmark> MemTableTree::TreeOrder() const
{
    std::vector<Bookmark> out;
    if (!active_)
        return out;
    if (!valid_)
        Rebuild();
    out.reserve(nodes_.size());
    for (int root : roots_)
        AppendSubtree(root, out);
    return out;
}

void MemTableTree::AppendShownStoredRows(std::vector<int>& out) const
{
    if (!valid_)
        Rebuild();
    out.reserve(nodes_.size());
    std::vector<int> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        const Node& node = nodes_[static_cast<size_t>(x)];
        if (!table_.RowPassesFilter(node.stored))
            continue; // a hidden node hides its subtree
        out.push_back(node.stored);
        if (!table_.StoredRowRef(node.stored).expanded)
            continue;
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            stack.push_back(*it);
    }
}

std::vector<Bookmark> MemTableTree::ShownRows() const
{
    std::vector<Bookmark> out;
    if (!active_ || !table_.Active())
        return out;
    const std::vector<int>& shown = table_.ShownStoredRows();
    out.reserve(shown.size());
    for (int stored : shown)
        out.push_back(table_.StoredRowRef(stored).id);
    return out;
}

Bookmark MemTableTree::ShownRowNode(int row) const
{
    if (!active_)
        return 0;
    return table_.RowBookmark(row - 1);
}

int MemTableTree::ShownRowOf(Bookmark node) const
{
    const int index = NodeIndex(node);
    if (index < 0)
        return 0;
    const std::vector<int>& shown = table_.ShownStoredRows();
    const int stored = nodes_[static_cast<size_t>(index)].stored;
    const auto it = std::find(shown.begin(), shown.end(), stored);
    return it == shown.end() ? 0 : static_cast<int>(it - shown.begin()) + 1;
}

Bookmark MemTableTree::CurrentNode() const
{
    return active_ ? table_.GetBookmark() : 0;
}

Bookmark MemTableTree::FindNode(const QVariant& key) const
{
    if (!active_)
        return 0;
    if (!valid_)
        Rebuild();
    const int index = indexByKey_.value(KeyText(key), -1);
    return index < 0 ? 0 : nodes_[static_cast<size_t>(index)].id;
}

QVariant MemTableTree::NodeKey(Bookmark node) const
{
    return table_.BookmarkValue(node, table_.FieldIndex(keyField_));
}

Bookmark MemTableTree::ParentOf(Bookmark node) const
{
    const int index = NodeIndex(node);
    if (index < 0)
        return 0;
    const int parent = nodes_[static_cast<size_t>(index)].parent;
    return parent < 0 ? 0 : nodes_[static_cast<size_t>(parent)].id;
}

std::vector<Bookmark> MemTableTree::ChildrenOf(Bookmark node) const
{
    std::vector<Bookmark> out;
    if (!active_)
        return out;
    if (!valid_)
        Rebuild();
    const std::vector<int>* children = &roots_;
    if (node != 0) {
        const int index = NodeIndex(node);
        if (index < 0)
            return out;
        children = &nodes_[static_cast<size_t>(index)].children;
    }
    out.reserve(children->size());
    for (int child : *children)
        out.push_back(nodes_[static_cast<size_t>(child)].id);
    return out;
}

bool MemTableTree::HasChildren(Bookmark node) const
{
    const int index = NodeIndex(node);
    return index >= 0 && !nodes_[static_cast<size_t>(index)].children.empty();
}

int MemTableTree::ChildIndex(Bookmark node) const
{
    const int index = NodeIndex(node);
    return index < 0 ? -1 : nodes_[static_cast<size_t>(index)].childIndex;
}

int MemTableTree::Level(Bookmark node) const
{
    const int index = NodeIndex(node);
    return index < 0 ? 0 : nodes_[static_cast<size_t>(index)].level;
}

bool MemTableTree::IsInSubtree(Bookmark node, Bookmark ancestor) const
{
    int index = NodeIndex(node);
    const int target = NodeIndex(ancestor);
    if (index < 0 || target < 0)
        return false;
    while (index >= 0) {
        if (index == target)
            return true;
        index = nodes_[static_cast<size_t>(index)].parent;
    }
    return false;
}

bool MemTableTree::NodePassesFilter(Bookmark node) const
{
    const int index = NodeIndex(node);
    return index >= 0 && table_.RowPassesFilter(nodes_[static_cast<size_t>(index)].stored);
}

std::vector<Bookmark> MemTableTree::Descendants(Bookmark node) const
{
    std::vector<Bookmark> out;
    const int index = NodeIndex(node);
    if (index < 0)
        return out;
    AppendSubtree(index, out);
    out.erase(out.begin()); // the node itself
    return out;
}

// --- expansion ----------------------------------------------------------------------------------

bool MemTableTree::IsExpanded(Bookmark node) const
{
    const MemTable::Row* row = table_.byId_.value(node, nullptr);
    return row ? row->expanded : false;
}

void MemTableTree::SetExpanded(Bookmark node, bool expanded, bool subtree)
{
    MemTable::Row* row = table_.byId_.value(node, nullptr);
    if (!row)
        return;
    row->expanded = expanded;
    if (subtree)
        for (Bookmark descendant : Descendants(node))
            if (MemTable::Row* r = table_.byId_.value(descendant, nullptr))
                r->expanded = expanded;
    table_.ShownRowsChanged();
}

void MemTableTree::Expand(Bookmark node, bool subtree)
{
    SetExpanded(node, true, subtree);
}

void MemTableTree::Collapse(Bookmark node, bool subtree)
{
    SetExpanded(node, false, subtree);
}

void MemTableTree::ExpandAll()
{
    for (auto& row : table_.rows_)
        row->expanded = true;
    table_.ShownRowsChanged();
}

void MemTableTree::CollapseAll()
{
    for (auto& row : table_.rows_)
        row->expanded = false;
    table_.ShownRowsChanged();
}

// --- changes -----------------------------------------------------------------------------------------

bool MemTableTree::MoveRecords(const std::vector<Bookmark>& nodes, int targetRow, int level, bool checkOnly)
{
    if (!active_ || !table_.Active() || table_.State() != DataSetState::Browse || nodes.empty() || level < 1)
        return false;
    for (Bookmark node : nodes)
        if (NodeIndex(node) < 0)
            return false;
    const std::vector<Bookmark> shown = ShownRows();
    const int count = static_cast<int>(shown.size());
    if (targetRow < 1 || targetRow > count + 1)
        return false;
    const Bookmark above = targetRow >= 2 ? shown[static_cast<size_t>(targetRow - 2)] : 0;
    if (level > (above ? Level(above) + 1 : 1))
        return false;
    Bookmark newParent = 0;
    if (level > 1) {
        newParent = above;
        while (newParent != 0 && Level(newParent) > level - 1)
            newParent = ParentOf(newParent);
    }
    for (Bookmark node : nodes)
        if (newParent != 0 && IsInSubtree(newParent, node))
            return false;
    if (checkOnly)
        return true;

    // Where among the new siblings: after those that stand above the target row.
    const std::vector<Bookmark> order = TreeOrder();
    QHash<Bookmark, int> position;
    position.reserve(static_cast<qsizetype>(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        position.insert(order[i], static_cast<int>(i));
    const int targetPosition =
        targetRow <= count ? position.value(shown[static_cast<size_t>(targetRow - 1)]) : static_cast<int>(order.size());
    const QSet<Bookmark> moving(nodes.begin(), nodes.end());
    Bookmark before = 0;
    Bookmark after = 0;
    for (Bookmark sibling : ChildrenOf(newParent)) {
        if (moving.contains(sibling))
            continue;
        if (position.value(sibling) < targetPosition) {
            after = sibling;
        } else {
            before = sibling;
            break;
        }
    }

    const Bookmark current = table_.CurrentBookmarkRaw();
    const int parentIndex = table_.FieldIndex(parentField_);
    const Field* parentField = table_.Fields(parentIndex);
    const QVariant parentKey = newParent != 0 ? NodeKey(newParent) : QVariant(0);
    const QVariant parentValue = NormalizeValue(parentField->DataType(), parentField->Size(), parentKey);
    Bookmark anchor = after;
    for (Bookmark node : nodes) {
        table_.byId_.value(node)->values[static_cast<size_t>(parentIndex)] = parentValue;
        const int from = table_.StoredPosition(node);
        if (before != 0) {
            int to = table_.StoredPosition(before);
            if (from < to)
                --to;
            table_.MoveStoredRow(from, to);
        } else if (anchor != 0) {
            int to = table_.StoredPosition(anchor);
            if (from > to)
                ++to;
            table_.MoveStoredRow(from, to);
            anchor = node;
        } else {
            anchor = node;
        }
    }
    table_.StructureChanged(current);
    table_.NotifyDataEvent(DataEvent::DataSetChange);
    return true;
}

void MemTableTree::DeleteDescendants(Bookmark node)
{
    if (!active_ || !table_.Active())
        return;
    table_.CheckBrowseMode();
    const std::vector<Bookmark> descendants = Descendants(node);
    if (descendants.empty())
        return;
    table_.RemoveRows(QSet<Bookmark>(descendants.begin(), descendants.end()));
    if (table_.InternalGotoBookmark(node)) {
        table_.SetBofEof(false, false);
        table_.NotifyDataEvent(DataEvent::DataSetScroll);
    }
}

} // namespace ds
