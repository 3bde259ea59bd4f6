/*
 * Checks how a TSelectionModel builds and keeps its tree: the three groups and their key counters,
 * the numbering of posted rows, the and/or words before the labels, the text image, the membership
 * of shown rows and the change notices. Each test builds its own models, mostly with startTree and
 * the add helpers, whose returned IDs serve to read single fields back through nodeText. Labels
 * are read after ApplyPrefixes has settled their words, and a text image is taken over after
 * RefreshTextImage has written it.
 */
#include "SelectionTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace seltest;

TEST(SelectionTree, NewTreeHasTheThreeGroupsAndResetsTheKeys)
{
    TSelectionModel model;
    model.NewTree();
    EXPECT_EQ(model.SettingsGroupId, 1);
    EXPECT_EQ(model.ConditionGroupId, 2);
    EXPECT_EQ(model.SortGroupId, 3);
    EXPECT_EQ(labelsInTreeOrder(model), (QStringList{u("Einstellungen"), u("Selektion"), u("Sortierung")}));
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(nodeText(model, id, NodeFields::Parent), u("0"));
        EXPECT_EQ(nodeText(model, id, NodeFields::ReadOnly), u("JA"));
        EXPECT_EQ(nodeText(model, id, NodeFields::Visible), u("V"));
        // Counters all 0 before the first tree: every group key is "0".
        EXPECT_EQ(nodeText(model, id, NodeFields::Feldname), u("0"));
    }
    // With the tree in place the counters stand at their start values: conditions at 2000, sorts
    // at 1000 and settings at 4, the number after the three group IDs.
    EXPECT_EQ(model.NextConditionKey, 2000);
    EXPECT_EQ(model.SettingsKey, 4);
    EXPECT_EQ(model.NextSortKey, 1000);

    // A second tree is keyed with the counters as they stand.
    model.NewTree();
    // NewTree keys its groups first and sets the counters afterwards. The second tree therefore
    // shows what the first one left: 4 for settings, 2000 for conditions and 1000 for sorts.
    EXPECT_EQ(nodeText(model, 1, NodeFields::Feldname), u("4"));
    EXPECT_EQ(nodeText(model, 2, NodeFields::Feldname), u("2000"));
    EXPECT_EQ(nodeText(model, 3, NodeFields::Feldname), u("1000"));
    // Three rows and not six: a new tree replaces the old one, so its groups have the IDs 1 to 3
    // again.
    EXPECT_EQ(model.NodeTable().StoredRowCount(), 3);
}

TEST(SelectionTree, PostingRuleNumbersEveryNewNode)
{
    TSelectionModel model;
    startTree(model);
    // The groups hold the IDs 1 to 3, so these four conditions take 4 to 7.
    for (int i = 0; i < 4; ++i)
        addCondition(model, model.ConditionGroupId, u("Ort ="), u("x"));
    ASSERT_NE(model.FindNodeById(7), 0u);
    // The caller asks for ID 2000, but posting numbers the row itself and makes it 8. The key,
    // handed over as a text of its own, stays 2000.
    model.AddNode(2000, model.ConditionGroupId, u("Ort ="), u("2000"), u("y"), u("NEIN"));
    // The cursor stays on the new node, which took the largest ID plus one.
    EXPECT_EQ(model.NodeTable().FieldByName(NodeFields::ID)->AsInteger(), 8);
    EXPECT_EQ(model.NodeTable().FieldByName(NodeFields::Feldname)->AsString(), u("2000"));
    EXPECT_EQ(nodeText(model, 8, NodeFields::Parent), u("2"));
}

TEST(SelectionTree, PrefixesFollowTheShapeOfTheTree)
{
    TSelectionModel model;
    startTree(model);
    // a, b and c are alternatives directly under the group, a1 and a2 lie under a, and a21 lies
    // under a2. A first child is tied to its parent with UND and each later sibling with ODER. The
    // first condition of the group has nothing before it and stays bare.
    const int a = addCondition(model, model.ConditionGroupId, u("Ort ="), u("a"));
    const int b = addCondition(model, model.ConditionGroupId, u("Name ="), u("b"));
    const int c = addCondition(model, model.ConditionGroupId, u("Nr ="), u("c"));
    const int a1 = addCondition(model, a, u("Datum ="), u("1"));
    const int a2 = addCondition(model, a, u("Undatiert ="), u("2"));
    // This label arrives with the wrong word. As the first child of a2 it has to end as "UND
    // Betrag >", so an old word is taken off before the new one is put on.
    const int a21 = addCondition(model, a2, u("ODER Betrag >"), u("3"));
    model.ApplyPrefixes();
    EXPECT_EQ(nodeText(model, a, NodeFields::Bezeichnung), u("Ort ="));
    EXPECT_EQ(nodeText(model, b, NodeFields::Bezeichnung), u("ODER Name ="));
    EXPECT_EQ(nodeText(model, c, NodeFields::Bezeichnung), u("ODER Nr ="));
    EXPECT_EQ(nodeText(model, a1, NodeFields::Bezeichnung), u("UND Datum ="));
    EXPECT_EQ(nodeText(model, a2, NodeFields::Bezeichnung), u("ODER Undatiert ="));
    EXPECT_EQ(nodeText(model, a21, NodeFields::Bezeichnung), u("UND Betrag >"));

    // Deleting the first alternative makes the second the unprefixed first.
    ASSERT_TRUE(model.GotoNode(model.FindNodeById(a)));
    // Delete removes just the current row and would leave the children stored without a parent.
    // The nodes below a therefore go first, while the cursor stays on a for the Delete that
    // follows.
    model.NodeTable().Tree().DeleteDescendants(model.FindNodeById(a));
    model.NodeTable().Delete();
    model.ApplyPrefixes();
    EXPECT_EQ(nodeText(model, b, NodeFields::Bezeichnung), u("Name ="));
    EXPECT_EQ(nodeText(model, c, NodeFields::Bezeichnung), u("ODER Nr ="));
    EXPECT_EQ(model.FindNodeById(a21), 0u);

    // An alias that only begins with the letters of a word keeps them as a first child.
    TSelectionModel other;
    startTree(other);
    const int u1 = addCondition(other, other.ConditionGroupId, u("Undatiert ="), u("x"));
    other.ApplyPrefixes();
    EXPECT_EQ(nodeText(other, u1, NodeFields::Bezeichnung), u("Undatiert ="));
}

TEST(SelectionTree, PrefixesUseTheTranslatedWords)
{
    TSelectionModel model;
    model.Words.andWord = u("AND");
    model.Words.orWord = u("OR");
    startTree(model);
    const int a = addCondition(model, model.ConditionGroupId, u("Ort ="), u("a"));
    const int b = addCondition(model, a, u("Name ="), u("b"));
    // c comes in with AND but is the second child of a, so it must turn into OR. The translated
    // words have to be recognised on the way in as well as written.
    const int c = addCondition(model, a, u("AND Nr ="), u("c"));
    model.ApplyPrefixes();
    EXPECT_EQ(nodeText(model, b, NodeFields::Bezeichnung), u("AND Name ="));
    EXPECT_EQ(nodeText(model, c, NodeFields::Bezeichnung), u("OR Nr ="));
}

TEST(SelectionTree, TextImageKeepsItsIdsWhenLoaded)
{
    TSelectionModel source;
    startTree(source);
    const int a = addCondition(source, source.ConditionGroupId, u("Ort ="), u("a"));
    addCondition(source, a, u("UND Name ="), u("b\r\nzwei Zeilen"));
    // ID 4 is the condition a. Its child 5 stays stored although the parent is gone, so the image
    // holds a gap in the numbers.
    ASSERT_TRUE(source.GotoNode(source.FindNodeById(4)));
    source.NodeTable().Delete(); // leaves a gap: IDs 1, 2, 3, 5
    source.RefreshTextImage();

    TSelectionModel model;
    model.SetFielddefs(source.Fielddefs());
    // Numbering on posting has to rest while an image is loaded. Otherwise row 5 would become 4
    // and the image read back would differ from the one set.
    EXPECT_EQ(model.Fielddefs(), source.Fielddefs());
    EXPECT_EQ(labelsInTreeOrder(model), labelsInTreeOrder(source));
    EXPECT_NE(model.FindNodeById(5), 0u);
    EXPECT_EQ(nodeText(model, 5, NodeFields::Wert), u("b\r\nzwei Zeilen"));
    // Rows posted afterwards are numbered again.
    model.AddNode(0, 0, u("Neu"), u("x"), QString(), u("NEIN"));
    // The largest loaded ID is 5, so the new row gets 6; the gap at 4 is not filled.
    EXPECT_EQ(model.NodeTable().FieldByName(NodeFields::ID)->AsInteger(), 6);
}

TEST(SelectionTree, MembershipOfShownRows)
{
    TSelectionModel model;
    startTree(model);
    const int setting = addSetting(model, u("Modus"), u("Modus"), u("1"));
    const int a = addCondition(model, model.ConditionGroupId, u("Ort ="), u("a"));
    const int a1 = addCondition(model, a, u("Name ="), u("b"));
    const int s1 = addSort(model, u("Name"), u("steigend"));
    // Shown rows: 1 Einstellungen, 2 Modus, 3 Selektion, 4 Ort, 5 Name, 6 Sortierung, 7 Name.
    ASSERT_EQ(model.NodeTable().Tree().ShownRowOf(model.FindNodeById(s1)), 7);
    (void)setting;
    (void)a1;
    // A row belongs to a node if it shows that node itself or a direct child, and with deep also
    // if it lies further down. Row 5 is a grandchild of node 2: a member with deep, none without.
    struct Case {
        int row;
        int id;
        bool deep;
        bool member;
    };
    // The setting took ID 4 and a took 5, so {4, 4} asks whether the Ort row lies under Modus.
    // Rows 0 and 8 are outside the seven shown rows and belong to no group.
    const Case cases[] = {
        {3, 2, true, true},  {4, 2, true, true},   {5, 2, true, true},  {5, a, true, true},
        {2, 2, true, false}, {6, 2, true, false},  {6, 3, true, true},  {7, 3, true, true},
        {6, 3, false, true}, {7, 3, false, true},  {5, 2, false, false}, {5, a, false, true},
        {4, 4, false, false}, {0, 2, true, false}, {8, 3, true, false}, {1, 1, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.IsInGroup(c.row, c.id, c.deep), c.member) << c.row << " " << c.id << " " << c.deep;
}

} // namespace

namespace {

// Counts the model's notices.
struct Notices {
    // The connected lambda holds the address of this object, so it must stay where it was built
    // while the model announces changes.
    explicit Notices(TSelectionModel& model) { model.Changed.connect([this] { ++changed; }); }
    int changed = 0;
};

} // namespace

TEST(SelectionTree, TheModelAnnouncesEveryChangeOfTheTreeTheCurrentNodeAndTheFieldList)
{
    struct Case {
        const char* name;
        // Receives the ID of a condition that already stands in the tree, for the changes that
        // need a node to work on.
        std::function<void(TSelectionModel&, int condition)> change;
    };
    const Case cases[] = {
        {"a new node", [](TSelectionModel& m, int) { addCondition(m, m.ConditionGroupId, u("Ort ="), u("Bonn")); }},
        {"another value", [](TSelectionModel& m, int condition) {
             m.NodeTable().Locate(NodeFields::ID, condition);
             m.NodeTable().Edit();
             m.NodeTable().FieldByName(NodeFields::Wert)->SetAsString(u("Bonn"));
             m.NodeTable().Post();
         }},
        {"a node removed", [](TSelectionModel& m, int condition) {
             m.NodeTable().Locate(NodeFields::ID, condition);
             m.NodeTable().Delete();
         }},
        {"another current node", [](TSelectionModel& m, int) { m.NodeTable().First(); }},
        {"a new tree", [](TSelectionModel& m, int) { m.NewTree(); }},
        {"the tree's text image", [](TSelectionModel& m, int) { m.SetFielddefs(m.Fielddefs()); }},
        {"the field list", [](TSelectionModel& m, int) { m.FieldList.SetLines({u("Ort=KUNDEN.ORT Char")}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSelectionModel model;
        startTree(model);
        const int condition = addCondition(model, model.ConditionGroupId, u("Ort ="), u("Köln"));
        model.RefreshTextImage();
        // Connected after the tree is built and its image refreshed, so that the notices of the
        // preparation are not counted.
        Notices notices(model);
        c.change(model, condition);
        // The number is left open, because one case can take several steps, such as Locate, Edit
        // and Post.
        EXPECT_GT(notices.changed, 0);
    }
}

TEST(SelectionTree, ACopyOfTheFieldListDoesNotTellTheModel)
{
    TSelectionModel model;
    Notices notices(model);
    // The copy must not take over the tie to the model. Changing it sends no notice and leaves the
    // model's own list empty.
    TFieldList copy = model.FieldList;
    copy.SetLines({u("Ort=KUNDEN.ORT Char")});
    EXPECT_EQ(notices.changed, 0);
    EXPECT_TRUE(model.FieldList.IsEmpty());
}
