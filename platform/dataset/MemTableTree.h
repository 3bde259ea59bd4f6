#pragma once
// The tree view of a MemTable: nodes are rows, a key field (ID) and a parent field
// (Parent) link them.
//
// - A node whose parent value matches no node's key (0, empty, or a missing ID) is a
//   top-level node. Nodes caught in a cycle of parents are shown as top-level nodes
//   (the first of them in stored order breaks the cycle), so every node appears once.
// - The children of a node are in stored order; a row appended to the table becomes
//   the last child of its parent.
// - Nodes are expanded by default (SetDefaultExpanded changes that for new rows).
// - Tree order: every node, depth first, each parent before its children, siblings in
//   stored order, collapsed nodes included. A walk of n nodes costs O(n).
// - Shown rows: tree order without the descendants of collapsed nodes and, while the
//   table is filtered, without rows that fail the filter and their descendants.
//
// While the tree view is active, the table's cursor walks the shown rows: RecNo 1 is
// the first shown row, and a grid row number is a RecNo. Nodes are identified by
// their bookmark (ds::Bookmark), which stays valid while the row exists.
//
// The structure is rebuilt lazily after any change of the table (O(n) once).

#include "platform/dataset/DataSet.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

namespace ds {

class MemTable;

class MemTableTree {
public:
    explicit MemTableTree(MemTable& table);

    // Throws Exception when the table has no field of either name.
    void Activate(const QString& keyField = QStringLiteral("ID"),
                  const QString& parentField = QStringLiteral("Parent"));
    void Deactivate();
    bool Active() const { return active_; }
    QString KeyFieldName() const { return keyField_; }
    QString ParentFieldName() const { return parentField_; }
    bool DefaultExpanded() const { return defaultExpanded_; }
    void SetDefaultExpanded(bool expanded) { defaultExpanded_ = expanded; }

    // --- structure (work while active; empty answers otherwise) ---------------------
    std::vector<Bookmark> TreeOrder() const;
    // The same walk as stored positions, for reading rows with MemTable::StoredValue
    // without a bookmark lookup per node.
    std::vector<int> TreeOrderStoredRows() const;
    std::vector<Bookmark> ShownRows() const;
    // The node of a shown row, 1-based like RecNo; 0 outside.
    Bookmark ShownRowNode(int row) const;
    // 1-based row of a node among the shown rows; 0 when not shown.
    int ShownRowOf(Bookmark node) const;
    Bookmark CurrentNode() const; // the table's current row; 0 when none
    Bookmark FindNode(const QVariant& key) const; // by key value; 0 when none
    QVariant NodeKey(Bookmark node) const;
    Bookmark ParentOf(Bookmark node) const; // 0 for a top-level node
    // Children in stored order; node 0 gives the top-level nodes.
    std::vector<Bookmark> ChildrenOf(Bookmark node) const;
    bool HasChildren(Bookmark node) const;
    int ChildIndex(Bookmark node) const; // position among its parent's children
    // 1 for a top-level node.
    int Level(Bookmark node) const;
    // True when `ancestor` is `node` itself or one of its ancestors.
    bool IsInSubtree(Bookmark node, Bookmark ancestor) const;
    // Whether the node passes the table's filter (true while not filtered).
    bool NodePassesFilter(Bookmark node) const;
    // Every descendant in tree order (the node itself excluded).
    std::vector<Bookmark> Descendants(Bookmark node) const;

    // --- expansion ------------------------------------------------------------------------
    bool IsExpanded(Bookmark node) const;
    // With subtree: the node and all its descendants.
    void Expand(Bookmark node, bool subtree = false);
    void Collapse(Bookmark node, bool subtree = false);
    void ExpandAll();
    void CollapseAll();

    // --- changes ---------------------------------------------------------------------------
    // Moves nodes (with their subtrees) to a place in the shown rows: before shown row
    // `targetRow` (1-based; one past the last row appends), at tree level `level`
    // (1 = top level). The new parent is the nearest row above the target row whose
    // level is level - 1 (none for level 1); the node becomes that parent's child after
    // the children shown above the target row, and its parent field is set to the
    // parent's key (0 for the top level).
    // Refused (false, nothing changes) when a node is missing, the level is below 1 or
    // deeper than one below the row above, or the new parent lies in a moved node's own
    // subtree. With checkOnly the answer is given and nothing moves. The table must be
    // in browse state; the current row stays on the same record.
    bool MoveRecords(const std::vector<Bookmark>& nodes, int targetRow, int level, bool checkOnly = false);
    // Deletes every descendant of the node (not the node), shown or not, as one change
    // of the store: no delete events (a collapsed subtree has no rows the cursor could
    // stand on). The cursor ends on the node.
    void DeleteDescendants(Bookmark node);

    // For MemTable: the structure must be rebuilt before its next use.
    void Invalidate() { valid_ = false; }
    // For MemTable: the shown rows as stored positions.
    void AppendShownStoredRows(std::vector<int>& out) const;

private:
    void Rebuild() const;
    void ReadKeysAndParents() const;
    void PrefetchRow(int storedRow) const;
    void BreakParentCycles() const;
    void BuildChildren() const;
    void EnsureChildren() const;
    void BuildOrder(bool parentsFirst) const;
    int NodeIndex(Bookmark node) const; // -1 when unknown
    int KeyIndex(const QVariant& value) const; // node index of a key value, -1 when none
    int NumberIndex(qint64 number) const;
    const int* ChildBegin(int node) const;
    const int* ChildEnd(int node) const;
    void SetExpanded(Bookmark node, bool expanded, bool subtree);
    // Brings the table's shown rows up to date after one node changed its expansion,
    // touching only that node's subtree; false when they must be rebuilt instead.
    bool PatchShownRows(int node, bool expanded) const;

    MemTable& table_;
    bool active_ = false;
    bool defaultExpanded_ = true;
    QString keyField_;
    QString parentField_;
    mutable bool valid_ = false;
    mutable bool childrenValid_ = false; // the child lists are built on first use
    // The structure, one entry per node in stored order (a node's index is its stored
    // position). Kept as separate arrays so that walks touch little memory.
    mutable std::vector<Bookmark> ids_;
    mutable std::vector<int> parent_;     // -1 = top level
    mutable std::vector<int> firstChild_; // children: childStore_[firstChild_ .. + childCount_)
    mutable std::vector<int> childCount_;
    mutable std::vector<int> childIndex_; // position among the parent's children
    mutable std::vector<int> level_;      // 1 = top level
    mutable std::vector<int> size_;       // nodes in the subtree, the node included
    mutable std::vector<int> position_;   // place in tree order
    mutable std::vector<int> order_;      // node indexes in tree order
    mutable std::vector<int> roots_;
    mutable std::vector<int> childStore_;
    // Keys of integer key fields are numbers, others texts.
    mutable bool numericKeys_ = true;
    mutable QHash<qint64, int> indexByNumber_;
    // Numbers that lie close together are looked up directly: denseIndex_[key - denseBase_].
    mutable std::vector<int> denseIndex_;
    mutable qint64 denseBase_ = 0;
    mutable QHash<QString, int> indexByText_;
};

} // namespace ds
