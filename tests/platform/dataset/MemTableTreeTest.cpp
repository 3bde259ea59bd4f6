// The tree view over ID / Parent: tree order, shown rows, expansion, moving records to
// a row and level, and removing a subtree.

#include "DataSetTestUtil.h"

#include "platform/dataset/MemTableTree.h"

#include <gtest/gtest.h>

using namespace ds;
using dstest::AddRow;
using dstest::MakeTable;

namespace {

// The column order matters to the callers: rows are filled by position, and the move test reads
// Parent as field 1.
std::unique_ptr<MemTable> NodeTable()
{
    return MakeTable({{"ID", FieldType::Integer, 0, false}, {"Parent", FieldType::SmallInt, 0, false},
                      {"Bezeichnung", FieldType::String, 50, false}, {"Visible", FieldType::String, 3, false}});
}

// Stored order differs from tree order on purpose: children follow stored order.
std::unique_ptr<MemTable> SelectionTree()
{
    // Einst, Sel and Sort are at the top; Sel holds A and B, A holds A1, and Sort holds S1. B (6)
    // is stored before A1 (5), yet A1 comes first in tree order because it lies below A. Node 8
    // names a parent 99 that does not exist.
    auto table = NodeTable();
    AddRow(*table, {1, 0, QStringLiteral("Einst"), QStringLiteral("V")});
    AddRow(*table, {2, 0, QStringLiteral("Sel"), QStringLiteral("V")});
    AddRow(*table, {3, 0, QStringLiteral("Sort"), QStringLiteral("V")});
    AddRow(*table, {4, 2, QStringLiteral("A"), QStringLiteral("V")});
    AddRow(*table, {6, 2, QStringLiteral("B"), QStringLiteral("")});
    AddRow(*table, {5, 4, QStringLiteral("A1"), QStringLiteral("V")});
    AddRow(*table, {7, 3, QStringLiteral("S1"), QStringLiteral("V")});
    AddRow(*table, {8, 99, QStringLiteral("orphan"), QStringLiteral("V")});
    table->Tree().Activate("ID", "Parent");
    table->First();
    return table;
}

// Reads through bookmarks, so the cursor does not move and nodes hidden by a collapse can be named
// as well.
QStringList Names(const MemTable& table, const std::vector<Bookmark>& nodes)
{
    QStringList out;
    const int field = table.FieldIndex("Bezeichnung");
    for (Bookmark node : nodes)
        out << table.BookmarkValue(node, field).toString();
    return out;
}

QStringList ShownNames(MemTable& table)
{
    return Names(table, table.Tree().ShownRows());
}

// Turns an ID into the bookmark that the tree calls expect; an unknown ID gives 0.
Bookmark Node(const MemTable& table, int id)
{
    return table.Tree().FindNode(id);
}

TEST(MemTableTree, TreeOrderIsDepthFirstInStoredOrder)
{
    auto table = SelectionTree();
    const MemTableTree& tree = table->Tree();
    EXPECT_EQ(Names(*table, tree.TreeOrder()),
              QStringList({"Einst", "Sel", "A", "A1", "B", "Sort", "S1", "orphan"}));
    EXPECT_EQ(Names(*table, tree.ChildrenOf(0)), QStringList({"Einst", "Sel", "Sort", "orphan"}))
        << "a missing parent makes a top-level node";
    // Levels count from 1 at the top, so Sel is 1, A is 2 and A1 is 3. ChildIndex counts from 0,
    // which makes B, the second child of Sel, index 1.
    EXPECT_EQ(tree.Level(Node(*table, 5)), 3);
    EXPECT_EQ(tree.ParentOf(Node(*table, 5)), Node(*table, 4));
    EXPECT_EQ(tree.ChildIndex(Node(*table, 6)), 1);
    EXPECT_TRUE(tree.IsInSubtree(Node(*table, 5), Node(*table, 2)));
    EXPECT_FALSE(tree.IsInSubtree(Node(*table, 7), Node(*table, 2)));
    EXPECT_EQ(tree.NodeKey(Node(*table, 7)).toInt(), 7);
    // The bookmark 0 stands for no node, and ChildrenOf takes the same 0 to mean the top level.
    EXPECT_EQ(tree.FindNode(42), 0u);

    table->Tree().Collapse(Node(*table, 2));
    EXPECT_EQ(Names(*table, tree.TreeOrder()).size(), 8) << "collapsed nodes stay in tree order";

    // The row is added while Sel is collapsed, and it still counts among the children of Sel.
    AddRow(*table, {9, 2, QStringLiteral("C"), QStringLiteral("V")});
    EXPECT_EQ(Names(*table, tree.ChildrenOf(Node(*table, 2))), QStringList({"A", "B", "C"}))
        << "an appended node is its parent's last child";
}

TEST(MemTableTree, CursorWalksTheShownRows)
{
    auto table = SelectionTree();
    MemTableTree& tree = table->Tree();
    EXPECT_EQ(table->RecordCount(), 8);
    // With the tree active, record numbers count the shown rows in tree order: Einst, Sel, A, A1.
    // In stored order the fourth row would be A.
    table->SetRecNo(4);
    EXPECT_EQ(table->FieldByName("Bezeichnung")->AsString(), "A1");

    tree.Collapse(Node(*table, 4));
    EXPECT_EQ(ShownNames(*table), QStringList({"Einst", "Sel", "A", "B", "Sort", "S1", "orphan"}));
    EXPECT_EQ(table->FieldByName("Bezeichnung")->AsString(), "A") << "a hidden row hands the cursor to its parent";

    // The second argument carries the change down the whole subtree. A plain Expand then opens Sel
    // alone, so A stays collapsed and A1 stays hidden; Expand with true opens both and brings all
    // eight rows back.
    tree.Collapse(Node(*table, 2), true);
    tree.Expand(Node(*table, 2));
    EXPECT_EQ(ShownNames(*table), QStringList({"Einst", "Sel", "A", "B", "Sort", "S1", "orphan"}))
        << "the subtree stayed collapsed";
    tree.Expand(Node(*table, 2), true);
    EXPECT_EQ(table->RecordCount(), 8);

    tree.CollapseAll();
    EXPECT_EQ(ShownNames(*table), QStringList({"Einst", "Sel", "Sort", "orphan"}));
    // Shown rows count from 1, so Sort is row 3 of the four top-level rows. A1 is hidden under
    // collapsed nodes and therefore has row 0.
    EXPECT_EQ(tree.ShownRowNode(3), Node(*table, 3));
    EXPECT_EQ(tree.ShownRowOf(Node(*table, 8)), 4);
    EXPECT_EQ(tree.ShownRowOf(Node(*table, 5)), 0);
    tree.ExpandAll();
    EXPECT_EQ(dstest::Column(*table, "ID"), QStringList({"1", "2", "4", "5", "6", "3", "7", "8"}));
}

TEST(MemTableTree, FilterHidesANodeWithItsSubtree)
{
    auto table = SelectionTree();
    // B1 passes the filter itself, but its parent B has an empty Visible. Both disappear, which
    // leaves seven of the nine rows.
    AddRow(*table, {10, 6, QStringLiteral("B1"), QStringLiteral("V")});
    table->SetFilter("Visible = 'V'");
    table->SetFiltered(true);
    EXPECT_EQ(ShownNames(*table), QStringList({"Einst", "Sel", "A", "A1", "Sort", "S1", "orphan"}));
    table->SetFiltered(false);
    EXPECT_EQ(table->RecordCount(), 9);
}

TEST(MemTableTree, ChildrenStoredBeforeTheirParents)
{
    auto table = NodeTable();
    // Each child here is stored ahead of its parent, so parents cannot be resolved in a single
    // pass that relies on having met them already. The Visible column is left unset, as no filter
    // is used.
    AddRow(*table, {5, 4, QStringLiteral("grandchild")});
    AddRow(*table, {4, 1, QStringLiteral("child")});
    AddRow(*table, {6, 1, QStringLiteral("second child")});
    AddRow(*table, {1, 0, QStringLiteral("root")});
    table->Tree().Activate();
    const MemTableTree& tree = table->Tree();
    EXPECT_EQ(Names(*table, tree.TreeOrder()), QStringList({"root", "child", "grandchild", "second child"}));
    EXPECT_EQ(tree.Level(Node(*table, 5)), 3);
    EXPECT_EQ(Names(*table, tree.Descendants(Node(*table, 1))), QStringList({"child", "grandchild", "second child"}));
    EXPECT_EQ(tree.ChildIndex(Node(*table, 6)), 1);
    EXPECT_TRUE(tree.HasChildren(Node(*table, 4)));
    EXPECT_FALSE(tree.HasChildren(Node(*table, 6)));
    // These are stored positions counted from 0 and listed in tree order: root was added last (3),
    // followed by child (1), grandchild (0) and second child (2).
    std::vector<int> stored = tree.TreeOrderStoredRows();
    EXPECT_EQ(stored, std::vector<int>({3, 1, 0, 2}));
}

TEST(MemTableTree, CyclesOfParentsShowEveryNodeOnce)
{
    auto table = NodeTable();
    AddRow(*table, {1, 0, QStringLiteral("root")});
    // Nodes 10 and 11 name each other as parent and 12 names itself, so none of them can be
    // reached from the top level. They must still appear, each once and in a walk that ends; the
    // cycle is entered at x, which is stored first.
    AddRow(*table, {10, 11, QStringLiteral("x")});
    AddRow(*table, {11, 10, QStringLiteral("y")});
    AddRow(*table, {12, 12, QStringLiteral("self")});
    table->Tree().Activate();
    EXPECT_EQ(Names(*table, table->Tree().TreeOrder()), QStringList({"root", "x", "y", "self"}));
    EXPECT_EQ(table->RecordCount(), 4);
}

TEST(MemTableTree, MoveRecordsToARowAndLevel)
{
    struct Case {
        const char* label;
        int moved;
        // The row of the tree order, counted from 1 and taken before the move, at which the node
        // is to stand. With eight rows, 9 means behind the last one.
        int targetRow;
        int level;
        bool accepted;
        QStringList order; // tree order afterwards
        int parentAfter;
    };
    const QStringList unchanged{"Einst", "Sel", "A", "A1", "B", "Sort", "S1", "orphan"};
    // The level picks the parent from the rows above the target. Row 8 at level 2 lies behind S1,
    // so A becomes a child of Sort (3) and takes A1 with it. Row 5 at level 3 lies behind A1,
    // which would make A its own parent. Row 2 lies behind Einst at level 1, so level 2 is the
    // deepest allowed there and 3 is refused.
    const Case cases[] = {
        {"sibling before A", 6, 3, 2, true, {"Einst", "Sel", "B", "A", "A1", "Sort", "S1", "orphan"}, 2},
        {"child of A before A1", 6, 4, 3, true, {"Einst", "Sel", "A", "B", "A1", "Sort", "S1", "orphan"}, 4},
        {"subtree travels along", 4, 8, 2, true, {"Einst", "Sel", "B", "Sort", "S1", "A", "A1", "orphan"}, 3},
        {"to the end at the top", 7, 9, 1, true, {"Einst", "Sel", "A", "A1", "B", "Sort", "orphan", "S1"}, 0},
        {"into its own subtree", 4, 5, 3, false, unchanged, 2},
        {"deeper than below the row above", 6, 2, 3, false, unchanged, 2},
        {"row out of range", 6, 0, 1, false, unchanged, 2},
        {"row past the end", 6, 10, 1, false, unchanged, 2},
        {"level zero", 6, 3, 0, false, unchanged, 2},
    };
    for (const Case& c : cases) {
        auto table = SelectionTree();
        // The cursor is set on Sel, which no case moves, so any change of the current record comes
        // from the move itself.
        table->SetRecNo(2);
        const Bookmark moved = Node(*table, c.moved);
        // With true as the last argument the call only tests the move. It must give the same
        // answer as the real call below and leave the order untouched.
        EXPECT_EQ(table->Tree().MoveRecords({moved}, c.targetRow, c.level, true), c.accepted) << c.label;
        EXPECT_EQ(Names(*table, table->Tree().TreeOrder()), unchanged) << c.label << ": a check moves nothing";
        EXPECT_EQ(table->Tree().MoveRecords({moved}, c.targetRow, c.level), c.accepted) << c.label;
        EXPECT_EQ(Names(*table, table->Tree().TreeOrder()), c.order) << c.label;
        EXPECT_EQ(table->BookmarkValue(moved, 1).toInt(), c.parentAfter) << c.label;
        EXPECT_EQ(table->FieldByName("Bezeichnung")->AsString(), "Sel") << c.label << ": the cursor keeps its record";
    }
}

TEST(MemTableTree, DeleteDescendantsRemovesHiddenRowsToo)
{
    auto table = SelectionTree();
    MemTableTree& tree = table->Tree();
    // Collapsing A hides A1, so a removal that went by the shown rows would leave A1 behind.
    tree.Collapse(Node(*table, 4));
    int deleteEvents = 0;
    table->BeforeDelete.connect([&](DataSet&) { ++deleteEvents; });
    // A, A1 and B go, which leaves five of the eight stored rows, and Sel itself stays. The cursor
    // was on Einst and is on Sel afterwards; BeforeDelete does not fire for the removed rows.
    tree.DeleteDescendants(Node(*table, 2));
    EXPECT_EQ(Names(*table, tree.TreeOrder()), QStringList({"Einst", "Sel", "Sort", "S1", "orphan"}));
    EXPECT_EQ(table->StoredRowCount(), 5);
    EXPECT_EQ(table->FieldByName("Bezeichnung")->AsString(), "Sel");
    EXPECT_EQ(deleteEvents, 0);
    // The cursor is already on Sel, so this ordinary Delete removes the node that has just lost
    // its children.
    table->Delete();
    EXPECT_EQ(Names(*table, tree.ChildrenOf(0)), QStringList({"Einst", "Sort", "orphan"}));
}

} // namespace
