/*
 * Presents the rows of a table as a tree by matching the value of a parent field with the key
 * field of other rows. Rebuild reads keys and parents, cuts cycles and lays the nodes out in tree
 * order, where a node's subtree is one unbroken stretch; queries rebuild on demand when the layout
 * is out of date. A node's index in the parallel arrays is its stored row position, while callers
 * hold bookmarks, with 0 for no node. Expansion state lives in the table's rows, so it outlasts a
 * rebuild. Moves and deletions change the table's rows and leave the tree to be derived from them
 * again.
 */
#include "platform/dataset/MemTableTree.h"

#include "platform/dataset/DataSetErrors.h"
#include "platform/dataset/MemTable.h"

#include <QMetaType>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ds {

MemTableTree::MemTableTree(MemTable& table) : table_(table) {}

// Switches the tree view on. A field may exist already or just be defined, so this also works
// before the table creates its fields. Both names are checked before any member changes, so an
// error leaves the previous setup as it was.
void MemTableTree::Activate(const QString& keyField, const QString& parentField)
{
    if (!table_.FindField(keyField) && !table_.FieldDefs().Find(keyField))
        RaiseDataSetError(QStringLiteral("Feld '%1' nicht gefunden"), QStringLiteral("dataset_10"), keyField);
    if (!table_.FindField(parentField) && !table_.FieldDefs().Find(parentField))
        RaiseDataSetError(QStringLiteral("Feld '%1' nicht gefunden"), QStringLiteral("dataset_10"), parentField);
    if (table_.Active())
        table_.CheckBrowseMode();
    // Read before active_ changes: the cursor is a position among the shown rows, and the same
    // position can name another row once tree order applies.
    const Bookmark current = table_.CurrentBookmarkRaw();
    keyField_ = keyField;
    parentField_ = parentField;
    active_ = true;
    table_.FilterChanged(current);
}

// Returns to the flat view with the cursor's record handed on to be kept. The field names and the
// rows' expansion flags are left as they are.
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

namespace {

// A key as a number: integers, integral floats and texts of digits.
bool numericKey(const QVariant& value, qint64& number)
{
    // An invalid value is no key at all, which differs from the key 0.
    if (!value.isValid())
        return false;
    // Integer fields hold int or qlonglong: read them without a conversion.
    switch (value.typeId()) {
    case QMetaType::Int:
        number = *static_cast<const int*>(value.constData());
        return true;
    case QMetaType::LongLong:
        number = *static_cast<const qlonglong*>(value.constData());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        number = value.toLongLong();
        return true;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Fractions are refused rather than cut off: 3.0 gives 3, 3.5 gives no key. The bound lies
        // just under 2^53, up to which a double holds every integer exactly.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9e15)
            return false;
        number = static_cast<qint64>(d);
        return true;
    }
    default: break;
    }
    bool ok = false;
    // Text such as " 42 " gives 42; empty or other text fails the conversion, so the caller must
    // go by the result and not by number.
    number = value.toString().trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

// Looks a key value up in the index of the last build, so the tree must be valid when this is
// called. Returns -1 for a null, empty or unknown key; when several rows share a key, it gives the
// first in stored order.
int MemTableTree::KeyIndex(const QVariant& value) const
{
    if (!value.isValid())
        return -1;
    if (numericKeys_) {
        qint64 number = 0;
        return numericKey(value, number) ? NumberIndex(number) : -1;
    }
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? -1 : indexByText_.value(text, -1);
}

int MemTableTree::NumberIndex(qint64 number) const
{
    // A filled denseIndex_ means the hash was not used in this build. With denseBase_ 10, number
    // 12 is read from slot 2; gaps between keys hold -1, the same answer as for a number outside
    // the array.
    if (!denseIndex_.empty()) {
        const qint64 slot = number - denseBase_;
        return slot >= 0 && slot < qint64(denseIndex_.size()) ? denseIndex_[static_cast<size_t>(slot)] : -1;
    }
    return indexByNumber_.value(number, -1);
}

// Start of a node's children in childStore_; a negative node stands for the invisible root and
// gives the top-level nodes. The child lists must have been built, and the pointer holds until
// they are built again.
const int* MemTableTree::ChildBegin(int node) const
{
    if (node < 0)
        return roots_.data();
    return childStore_.data() + firstChild_[static_cast<size_t>(node)];
}

// One past the last child; equal to ChildBegin for a node without children, so loops over the pair
// need no special case.
const int* MemTableTree::ChildEnd(int node) const
{
    if (node < 0)
        return roots_.data() + roots_.size();
    const size_t i = static_cast<size_t>(node);
    return childStore_.data() + firstChild_[i] + childCount_[i];
}

// Rows live apart on the heap; asking for them ahead keeps a long table from waiting on
// memory at every row (the value columns are read in order and need no help).
void MemTableTree::PrefetchRow(int p) const
{
    // The bound keeps the look-ahead inside the row store; the last 16 rows are simply read
    // without a hint.
    if (p + 16 < table_.StoredRowCount())
        __builtin_prefetch(&table_.StoredRowRef(p + 16));
}

// Node ids, the key index and every node's parent, in one pass over the rows.
void MemTableTree::ReadKeysAndParents() const
{
    const int keyIndex = table_.FieldIndex(keyField_);
    const int parentIndex = table_.FieldIndex(parentField_);
    const Field* keyField = table_.Fields(keyIndex);
    // The key field's type decides how both fields are compared: with an integer key, a parent
    // stored as the text "12" still finds key 12.
    numericKeys_ = keyField && IsIntegerType(keyField->DataType());
    const int n = table_.StoredRowCount();
    const size_t count = static_cast<size_t>(n);
    ids_.resize(count);
    // -1 marks a top-level node, and it stays for a row whose parent is null, unknown or the row
    // itself.
    parent_.assign(count, -1);
    // Without both fields there is nothing to link, but ids and treeIndex are still filled, so the
    // rows form a valid flat tree.
    if (keyIndex < 0 || parentIndex < 0) {
        for (int p = 0; p < n; ++p) {
            MemTable::Row& row = table_.StoredRowRef(p);
            ids_[static_cast<size_t>(p)] = row.id;
            row.treeIndex = p;
        }
        return;
    }
    // Numeric keys: the key and parent numbers; text keys: the parent texts.
    std::vector<qint64> keys;
    std::vector<qint64> parents;
    // The flags are needed because 0 is an ordinary key: a 0 in keys or parents alone does not
    // tell a read value from a missing one.
    std::vector<char> flags; // bit 0: has a key number, bit 1: has a parent number
    std::vector<QString> parentTexts;
    if (numericKeys_) {
        keys.assign(count, 0);
        parents.assign(count, 0);
        flags.assign(count, 0);
    } else {
        parentTexts.resize(count);
        indexByText_.reserve(n);
    }
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    for (int p = 0; p < n; ++p) {
        PrefetchRow(p);
        MemTable::Row& row = table_.StoredRowRef(p);
        const size_t i = static_cast<size_t>(p);
        ids_[i] = row.id;
        // Lets NodeIndex get from a bookmark to the arrays through the row, without a map of its
        // own.
        row.treeIndex = p;
        const QVariant& key = table_.Cell(p, keyIndex);
        const QVariant& parent = table_.Cell(p, parentIndex);
        if (numericKeys_) {
            if (numericKey(key, keys[i])) {
                flags[i] |= 1;
                low = std::min(low, keys[i]);
                high = std::max(high, keys[i]);
            }
            if (numericKey(parent, parents[i]))
                flags[i] |= 2;
        } else {
            const QString text = key.toString().trimmed();
            // The first row with a text keeps it; later duplicates are nodes too, but no child can
            // be attached to them. Empty text is not indexed.
            if (!text.isEmpty() && !indexByText_.contains(text))
                indexByText_.insert(text, p);
            if (parent.isValid())
                parentTexts[i] = parent.toString().trimmed();
        }
    }
    // Parents are resolved after all keys are known, since a parent may be stored below its child.
    if (!numericKeys_) {
        for (size_t i = 0; i < count; ++i) {
            const int q = parentTexts[i].isEmpty() ? -1 : indexByText_.value(parentTexts[i], -1);
            parent_[i] = q == static_cast<int>(i) ? -1 : q;
        }
        return;
    }
    // Still at their starting values, so no row had a usable key number and all nodes stay
    // top-level.
    if (low > high)
        return;
    // The first node of a key wins; keys close together go into a plain array.
    const bool dense = high - low < 4 * qint64(n) + 64;
    // With 100 rows a span below 464 (4 * 100 + 64) is dense: keys 1 to 464 use the array, while a
    // highest key of 465 switches to the hash. This bounds the array by the row count, however
    // large the keys are.
    if (dense) {
        denseBase_ = low;
        denseIndex_.assign(static_cast<size_t>(high - low + 1), -1);
    } else {
        indexByNumber_.reserve(n);
    }
    for (size_t i = 0; i < count; ++i) {
        if (!(flags[i] & 1))
            continue;
        if (dense) {
            int& slot = denseIndex_[static_cast<size_t>(keys[i] - low)];
            // A slot that is taken stays with the earlier row, as in the hash branch.
            if (slot < 0)
                slot = static_cast<int>(i);
        } else if (!indexByNumber_.contains(keys[i])) {
            indexByNumber_.insert(keys[i], static_cast<int>(i));
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (!(flags[i] & 2))
            continue;
        // A parent number that no row has as its key gives -1. So a parent of 0 makes a top-level
        // node unless some row really has key 0.
        const int q = NumberIndex(parents[i]);
        parent_[i] = q == static_cast<int>(i) ? -1 : q;
    }
}

// Follows every chain of parents once. A chain that runs into itself is a cycle; its
// first member in stored order becomes a top-level node.
void MemTableTree::BreakParentCycles() const
{
    // Each node has one parent at most, so a chain can be followed without a stack. Example: row 0
    // has parent 1, row 1 has parent 2, row 2 has parent 1. The chain from 0 meets row 1 again;
    // the cycle is 1 and 2, so row 1 becomes top-level, and rows 0 and 2 hang below it.
    const size_t n = parent_.size();
    std::vector<char> state(n, 0); // 0 unseen, 1 on the current chain, 2 done
    std::vector<int> chain;
    for (size_t start = 0; start < n; ++start) {
        if (state[start])
            continue;
        chain.clear();
        int x = static_cast<int>(start);
        while (x >= 0 && state[static_cast<size_t>(x)] == 0) {
            state[static_cast<size_t>(x)] = 1;
            chain.push_back(x);
            x = parent_[static_cast<size_t>(x)];
        }
        // State 1 means the chain met itself. State 2 would mean it joined a chain handled
        // earlier, which already leads to a top-level node.
        if (x >= 0 && state[static_cast<size_t>(x)] == 1) {
            int first = x;
            // Walks the cycle alone, leaving out the nodes that merely lead into it; cutting one
            // of those would leave the cycle closed.
            for (int y = parent_[static_cast<size_t>(x)]; y != x; y = parent_[static_cast<size_t>(y)])
                first = std::min(first, y);
            parent_[static_cast<size_t>(first)] = -1;
        }
        // Must follow the cycle test, which relies on state 1 marking this chain and no other.
        for (int y : chain)
            state[static_cast<size_t>(y)] = 2;
    }
}

// Children in stored order, all in one array.
void MemTableTree::BuildChildren() const
{
    // A counting sort by parent. With parents -1, -1, 0, 0, 1 the counts are 2, 1, 0, 0, 0, the
    // lists start at 0, 2, 3, 3, 3, and childStore_ becomes 2, 3, 4 with nodes 0 and 1 as roots.
    const size_t n = parent_.size();
    childCount_.assign(n, 0);
    firstChild_.assign(n, 0);
    childIndex_.assign(n, 0);
    for (int parent : parent_)
        if (parent >= 0)
            ++childCount_[static_cast<size_t>(parent)];
    int offset = 0;
    for (size_t i = 0; i < n; ++i) {
        firstChild_[i] = offset;
        offset += childCount_[i];
        // Reset to serve as the fill position in the loop below, which brings it back to the full
        // count.
        childCount_[i] = 0;
    }
    childStore_.resize(static_cast<size_t>(offset));
    roots_.clear();
    for (size_t p = 0; p < n; ++p) {
        const int parent = parent_[p];
        if (parent < 0) {
            childIndex_[p] = static_cast<int>(roots_.size());
            roots_.push_back(static_cast<int>(p));
        } else {
            const size_t q = static_cast<size_t>(parent);
            childIndex_[p] = childCount_[q];
            childStore_[static_cast<size_t>(firstChild_[q] + childCount_[q]++)] = static_cast<int>(p);
        }
    }
}

// Tree order with subtree sizes and levels. When every parent is stored before its
// children (the usual case: nodes are appended below existing ones) this takes three
// passes over small arrays; otherwise a depth-first walk fixes the order first.
void MemTableTree::BuildOrder(bool parentsFirst) const
{
    // The parents must be free of cycles: nodes on one cannot be reached from a root and would get
    // no place in the order.
    const size_t n = parent_.size();
    size_.assign(n, 1);
    position_.assign(n, 0);
    order_.assign(n, 0);
    level_.assign(n, 1);
    if (parentsFirst) {
        // Backwards, so that a node's size already includes its descendants, all stored after it,
        // when it is added to its parent.
        for (size_t p = n; p-- > 0;)
            if (parent_[p] >= 0)
                size_[static_cast<size_t>(parent_[p])] += size_[p];
        // Each node's next free place for a child; siblings come in stored order.
        std::vector<int> next(n, 0);
        int rootNext = 0;
        for (size_t p = 0; p < n; ++p) {
            const int parent = parent_[p];
            int& slot = parent < 0 ? rootNext : next[static_cast<size_t>(parent)];
            // With parents -1, -1, 0, 1, 0 the sizes are 3, 2, 1, 1, 1. Node 0 takes place 0 and
            // reserves up to 2, node 1 takes 3, nodes 2 and 4 take 1 and 2 below node 0, and node
            // 3 takes 4: the order is 0, 2, 4, 1, 3.
            position_[p] = slot;
            slot += size_[p];
            next[p] = position_[p] + 1;
            level_[p] = parent < 0 ? 1 : level_[static_cast<size_t>(parent)] + 1;
            order_[static_cast<size_t>(position_[p])] = static_cast<int>(p);
        }
        return;
    }
    BuildChildren();
    childrenValid_ = true;
    // Filled in reverse so that the first root is popped first; the children below are pushed last
    // to first for the same reason.
    std::vector<int> stack(roots_.rbegin(), roots_.rend());
    size_t placed = 0;
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        position_[static_cast<size_t>(x)] = static_cast<int>(placed);
        order_[placed++] = x;
        for (const int* c = ChildEnd(x); c != ChildBegin(x);)
            stack.push_back(*--c);
    }
    // In reverse tree order a node comes after its whole subtree, so its size is complete when it
    // is passed up.
    for (size_t i = n; i-- > 0;) {
        const size_t x = static_cast<size_t>(order_[i]);
        if (parent_[x] >= 0)
            size_[static_cast<size_t>(parent_[x])] += size_[x];
    }
    // Forwards again, because a level needs the parent's level first.
    for (size_t i = 0; i < n; ++i) {
        const size_t x = static_cast<size_t>(order_[i]);
        level_[x] = parent_[x] < 0 ? 1 : level_[static_cast<size_t>(parent_[x])] + 1;
    }
}

void MemTableTree::Rebuild() const
{
    // The indexes must start empty: leftovers would win over new rows as the first holder of a
    // key, and a filled denseIndex_ would make NumberIndex ignore the hash.
    ids_.clear();
    parent_.clear();
    indexByNumber_.clear();
    indexByText_.clear();
    denseIndex_.clear();
    valid_ = true;
    childrenValid_ = false;
    // With the view off or the table closed, parent_ stays empty and the result is a valid tree
    // without nodes.
    if (active_ && table_.Active())
        ReadKeysAndParents();
    // A parent stored before its child cannot close a cycle; only other trees need the check.
    bool parentsFirst = true;
    // Holds when each parent index is smaller than its child's; -1 for top-level nodes passes as
    // well.
    for (size_t p = 0; p < parent_.size() && parentsFirst; ++p)
        parentsFirst = parent_[p] < static_cast<int>(p);
    if (!parentsFirst)
        BreakParentCycles();
    BuildOrder(parentsFirst);
}

// The child lists are built apart from the order because the parents-first layout does without
// them; callers that need siblings ask here.
void MemTableTree::EnsureChildren() const
{
    if (!valid_)
        Rebuild();
    if (!childrenValid_) {
        BuildChildren();
        childrenValid_ = true;
    }
}

int MemTableTree::NodeIndex(Bookmark node) const
{
    if (!active_ || node == 0)
        return -1;
    // Must come before treeIndex is read: after rows are moved or removed, the number in the row
    // belongs to the previous build.
    if (!valid_)
        Rebuild();
    const MemTable::Row* row = table_.byId_.value(node, nullptr);
    return row ? row->treeIndex : -1;
}

// Covers all nodes, including those that are filtered out or below a collapsed node.
std::vector<Bookmark> MemTableTree::TreeOrder() const
{
    std::vector<Bookmark> out;
    if (!active_)
        return out;
    if (!valid_)
        Rebuild();
    out.resize(order_.size());
    for (size_t i = 0; i < order_.size(); ++i)
        out[i] = ids_[static_cast<size_t>(order_[i])];
    return out;
}

std::vector<int> MemTableTree::TreeOrderStoredRows() const
{
    if (!active_)
        return {};
    if (!valid_)
        Rebuild();
    return order_; // a node's index is its stored position
}

// Tree order, skipping the subtree of a collapsed node and of a node the filter hides;
// a subtree is one stretch of the tree order.
void MemTableTree::AppendShownStoredRows(std::vector<int>& out) const
{
    if (!valid_)
        Rebuild();
    out.reserve(order_.size());
    for (size_t i = 0; i < order_.size();) {
        const int x = order_[i];
        const size_t subtree = static_cast<size_t>(size_[static_cast<size_t>(x)]);
        // A hidden node takes its descendants with it, even those that would pass the filter
        // themselves.
        if (!table_.RowPassesFilter(x)) {
            i += subtree;
            continue;
        }
        out.push_back(x);
        // Going on by 1 enters the subtree, going on by its size passes over it. In the order 0,
        // 2, 4, 1, 3 with node 0 collapsed (size 3), the walk jumps from place 0 to 3 and shows 0,
        // 1, 3.
        i += table_.StoredRowRef(x).expanded ? 1 : subtree;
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

// Rows are counted from 1 here but from 0 in the table, hence the shift.
Bookmark MemTableTree::ShownRowNode(int row) const
{
    if (!active_)
        return 0;
    return table_.RowBookmark(row - 1);
}

// The reverse of ShownRowNode, by a linear search; 0 when the node is unknown, filtered out or
// below a collapsed node.
int MemTableTree::ShownRowOf(Bookmark node) const
{
    const int index = NodeIndex(node);
    if (index < 0)
        return 0;
    const std::vector<int>& shown = table_.ShownStoredRows();
    const int stored = index;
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
    const int index = KeyIndex(key);
    return index < 0 ? 0 : ids_[static_cast<size_t>(index)];
}

// Read from the table and not from the tree's arrays, so it needs no build; null when the row is
// gone.
QVariant MemTableTree::NodeKey(Bookmark node) const
{
    return table_.BookmarkValue(node, table_.FieldIndex(keyField_));
}

// 0 stands both for a top-level node and for an unknown one. A node cut out of a cycle counts as
// top-level, whatever its parent field says.
Bookmark MemTableTree::ParentOf(Bookmark node) const
{
    const int index = NodeIndex(node);
    if (index < 0)
        return 0;
    const int parent = parent_[static_cast<size_t>(index)];
    return parent < 0 ? 0 : ids_[static_cast<size_t>(parent)];
}

std::vector<Bookmark> MemTableTree::ChildrenOf(Bookmark node) const
{
    std::vector<Bookmark> out;
    if (!active_)
        return out;
    EnsureChildren();
    int index = -1;
    if (node != 0) {
        index = NodeIndex(node);
        // Without this return an unknown bookmark would keep index -1 and list the top-level
        // nodes.
        if (index < 0)
            return out;
    }
    out.reserve(static_cast<size_t>(ChildEnd(index) - ChildBegin(index)));
    for (const int* c = ChildBegin(index); c != ChildEnd(index); ++c)
        out.push_back(ids_[static_cast<size_t>(*c)]);
    return out;
}

bool MemTableTree::HasChildren(Bookmark node) const
{
    const int index = NodeIndex(node);
    // The size counts the node itself, so more than 1 means descendants. Children hidden by the
    // filter count too.
    return index >= 0 && size_[static_cast<size_t>(index)] > 1;
}

// The 0-based place among the siblings in stored order, filtered ones included; top-level nodes
// are counted among themselves.
int MemTableTree::ChildIndex(Bookmark node) const
{
    const int index = NodeIndex(node);
    if (index < 0)
        return -1;
    EnsureChildren();
    return childIndex_[static_cast<size_t>(index)];
}

// Top-level nodes have level 1, which leaves 0 for an unknown node.
int MemTableTree::Level(Bookmark node) const
{
    const int index = NodeIndex(node);
    return index < 0 ? 0 : level_[static_cast<size_t>(index)];
}

// Climbs from the node towards the root. A node is in its own subtree, which MoveRecords relies
// on; the climb ends because Rebuild has cut the cycles.
bool MemTableTree::IsInSubtree(Bookmark node, Bookmark ancestor) const
{
    int index = NodeIndex(node);
    const int target = NodeIndex(ancestor);
    if (index < 0 || target < 0)
        return false;
    while (index >= 0) {
        if (index == target)
            return true;
        index = parent_[static_cast<size_t>(index)];
    }
    return false;
}

// Tests the node alone: it can pass and still not be shown because an ancestor is filtered out or
// collapsed.
bool MemTableTree::NodePassesFilter(Bookmark node) const
{
    const int index = NodeIndex(node);
    return index >= 0 && table_.RowPassesFilter(index);
}

std::vector<Bookmark> MemTableTree::Descendants(Bookmark node) const
{
    std::vector<Bookmark> out;
    const int index = NodeIndex(node);
    if (index < 0)
        return out;
    // A node at place 3 with size 4 has its descendants at places 4 to 6. They come in tree order,
    // whether shown or not.
    const size_t first = static_cast<size_t>(position_[static_cast<size_t>(index)]);
    const size_t end = first + static_cast<size_t>(size_[static_cast<size_t>(index)]);
    out.reserve(end - first - 1);
    for (size_t i = first + 1; i < end; ++i) // the node itself stands first
        out.push_back(ids_[static_cast<size_t>(order_[i])]);
    return out;
}

// --- expansion ----------------------------------------------------------------------------------

bool MemTableTree::IsExpanded(Bookmark node) const
{
    const MemTable::Row* row = table_.byId_.value(node, nullptr);
    return row ? row->expanded : false;
}

// Sets the flag of one node or of its whole subtree and then has the table update its shown rows
// and cursor. An unknown bookmark changes nothing.
void MemTableTree::SetExpanded(Bookmark node, bool expanded, bool subtree)
{
    MemTable::Row* row = table_.byId_.value(node, nullptr);
    if (!row)
        return;
    const bool changed = row->expanded != expanded;
    // Taken before the shown rows are patched, as the cursor's position would point to another row
    // afterwards.
    table_.cursorBeforeExpansion_ = table_.CurrentBookmarkRaw();
    row->expanded = expanded;
    if (subtree) {
        // With the view off, Descendants is empty and just the node's own flag changes.
        for (Bookmark descendant : Descendants(node))
            if (MemTable::Row* r = table_.byId_.value(descendant, nullptr))
                r->expanded = expanded;
        table_.ShownRowsChanged();
        return;
    }
    // One node: its subtree is patched into the shown rows, so that opening or
    // closing a group costs what the group holds, not what the tree holds.
    const bool kept = !changed || PatchShownRows(table_.PositionOf(*row), expanded);
    table_.ShownRowsChanged(kept);
}

// Expects the flag to be changed already and the shown rows still to reflect the old state.
// Expanding a node that was already open would insert its rows a second time, which is why
// SetExpanded skips the call then. False means there was no current list to patch, so the table
// has to rebuild it.
bool MemTableTree::PatchShownRows(int node, bool expanded) const
{
    if (!active_ || !valid_ || !table_.shownValid_ || table_.tree_.get() != this)
        return false;
    std::vector<int>& shown = table_.shown_;
    const auto at = std::find(shown.begin(), shown.end(), node);
    if (at == shown.end())
        return true; // a hidden node's subtree stays hidden
    // The place right after the node, where its shown descendants start.
    const size_t first = static_cast<size_t>(at - shown.begin()) + 1;
    const size_t x = static_cast<size_t>(node);
    const int end = position_[x] + size_[x]; // the subtree is tree order (position_[x], end)
    if (!expanded) {
        size_t last = first;
        // The shown rows are in tree order, so the descendants follow the node directly. For place
        // 4 and size 3, end is 7, and the rows at places 5 and 6 are removed.
        while (last < shown.size() && position_[static_cast<size_t>(shown[last])] < end)
            ++last;
        shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(first), shown.begin() + static_cast<std::ptrdiff_t>(last));
        return true;
    }
    std::vector<int> added;
    // The same walk as in AppendShownStoredRows, limited to this subtree: inner nodes that were
    // left collapsed stay closed.
    for (int i = position_[x] + 1; i < end;) {
        const int y = order_[static_cast<size_t>(i)];
        const int subtree = size_[static_cast<size_t>(y)];
        if (!table_.RowPassesFilter(y)) {
            i += subtree;
            continue;
        }
        added.push_back(y);
        i += table_.StoredRowRef(y).expanded ? 1 : subtree;
    }
    shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(first), added.begin(), added.end());
    return true;
}

void MemTableTree::Expand(Bookmark node, bool subtree)
{
    SetExpanded(node, true, subtree);
}

void MemTableTree::Collapse(Bookmark node, bool subtree)
{
    SetExpanded(node, false, subtree);
}

// Sets the flags even while the view is off, so they take effect when it is switched on. The shown
// rows are refreshed once, after all flags are set.
void MemTableTree::ExpandAll()
{
    for (auto& row : table_.rows_)
        row->expanded = true;
    table_.ShownRowsChanged();
}

// Leaves the top-level nodes that pass the filter as the shown rows of an active tree.
void MemTableTree::CollapseAll()
{
    for (auto& row : table_.rows_)
        row->expanded = false;
    table_.ShownRowsChanged();
}

// --- changes -----------------------------------------------------------------------------------------

bool MemTableTree::MoveRecords(const std::vector<Bookmark>& nodes, int targetRow, int level, bool checkOnly)
{
    // Works in browse state alone, because parent values are written straight into the store. All
    // the tests come before the first change, so a refused move leaves the table untouched.
    if (!active_ || !table_.Active() || table_.State() != DataSetState::Browse || nodes.empty() || level < 1)
        return false;
    for (Bookmark node : nodes)
        if (NodeIndex(node) < 0)
            return false;
    const std::vector<Bookmark> shown = ShownRows();
    const int count = static_cast<int>(shown.size());
    // Rows count from 1; count + 1 means below the last shown row.
    if (targetRow < 1 || targetRow > count + 1)
        return false;
    const Bookmark above = targetRow >= 2 ? shown[static_cast<size_t>(targetRow - 2)] : 0;
    // The new level may be one deeper than the row above the target at most; with nothing above,
    // only level 1 fits.
    if (level > (above ? Level(above) + 1 : 1))
        return false;
    Bookmark newParent = 0;
    if (level > 1) {
        // Climbs to the ancestor one level above the wanted one. With the row above at level 3,
        // level 4 makes that row the parent, while level 2 climbs to its ancestor at level 1.
        newParent = above;
        while (newParent != 0 && Level(newParent) > level - 1)
            newParent = ParentOf(newParent);
    }
    // Putting a node below itself or one of its descendants would close a cycle.
    for (Bookmark node : nodes)
        if (newParent != 0 && IsInSubtree(newParent, node))
            return false;
    if (checkOnly)
        return true;

    // Where among the new siblings: after those that stand above the target row.
    auto treePosition = [this](Bookmark node) { return position_[static_cast<size_t>(NodeIndex(node))]; };
    // Tree places are compared here, before any parent or row is changed, so they all belong to
    // the same build.
    const int targetPosition =
        targetRow <= count ? treePosition(shown[static_cast<size_t>(targetRow - 1)]) : static_cast<int>(order_.size());
    const QSet<Bookmark> moving(nodes.begin(), nodes.end());
    Bookmark before = 0;
    Bookmark after = 0;
    for (Bookmark sibling : ChildrenOf(newParent)) {
        // Nodes being moved cannot mark the spot, as they are about to leave their own places.
        if (moving.contains(sibling))
            continue;
        if (treePosition(sibling) < targetPosition) {
            after = sibling;
        } else {
            before = sibling;
            break;
        }
    }

    const Bookmark current = table_.CurrentBookmarkRaw();
    const int parentIndex = table_.FieldIndex(parentField_);
    const Field* parentField = table_.Fields(parentIndex);
    // A move to the top level writes 0 as the parent, converted to the parent field's type like
    // any other key.
    const QVariant parentKey = newParent != 0 ? NodeKey(newParent) : QVariant(0);
    const QVariant parentValue = NormalizeValue(parentField->DataType(), parentField->Size(), parentKey);
    Bookmark anchor = after;
    for (Bookmark node : nodes) {
        table_.Cell(table_.StoredPosition(node), parentIndex) = parentValue;
        // Looked up afresh for every node, since the previous move may have shifted the rows.
        // Descendants are not moved in the store; they follow through their parent values.
        const int from = table_.StoredPosition(node);
        if (before != 0) {
            int to = table_.StoredPosition(before);
            // Taking out a row from further up shifts the sibling: from 2 to a sibling at 5, the
            // target becomes 4, directly ahead of it. Each node goes in right before the same
            // sibling, so the nodes keep their given order.
            if (from < to)
                --to;
            table_.MoveStoredRow(from, to);
        } else if (anchor != 0) {
            int to = table_.StoredPosition(anchor);
            // From 8 with the anchor at 3 the node goes to 4; from 1 it goes to 3, as the anchor
            // slides to 2. The node then becomes the anchor, so the next one lands behind it.
            if (from > to)
                ++to;
            table_.MoveStoredRow(from, to);
            anchor = node;
        } else {
            // No other siblings: the first node keeps its stored place, and the rest line up after
            // it.
            anchor = node;
        }
    }
    table_.StructureChanged(current);
    table_.NotifyDataEvent(DataEvent::DataSetChange);
    return true;
}

// Removes everything below the node, including rows that are filtered out or collapsed, and keeps
// the node itself.
void MemTableTree::DeleteDescendants(Bookmark node)
{
    if (!active_ || !table_.Active())
        return;
    table_.CheckBrowseMode();
    // Collected as bookmarks before the removal, because stored positions shift once rows are
    // gone.
    const std::vector<Bookmark> descendants = Descendants(node);
    if (descendants.empty())
        return;
    table_.RemoveRows(QSet<Bookmark>(descendants.begin(), descendants.end()));
    // The cursor goes to the node that was kept; the flags and the scroll event follow only if it
    // could be placed there.
    if (table_.InternalGotoBookmark(node)) {
        table_.SetBofEof(false, false);
        table_.NotifyDataEvent(DataEvent::DataSetScroll);
    }
}

} // namespace ds
