/*
 * Builds small selection trees and compares the SQL and the readable text made from them, for the
 * condition (BuildWhere, BuildWhereText) and for the sort order (BuildOrder, BuildOrderText). Each
 * table entry fills a model that startTree has just given its groups and field list. The results
 * are compared character by character, blanks included. In both pairs the cursor must end on the
 * group the text was built from.
 */
#include "SelectionTestUtil.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace seltest;

// Fragments of the conditions used below: label "Ort =" with the letter as value.
QString sqlOf(const char* v) { return u("KUNDEN.ORT = \"") + u(v) + u("\""); }
// The readable text keeps the alias from the label, where the SQL has the column that the field
// list assigns to it.
QString textOf(const char* v) { return u("Ort = \"") + u(v) + u("\""); }

// build receives a model that already has its three groups, so it only adds conditions; sql and
// text are the two renderings of that same tree.
struct WhereCase {
    const char* name;
    std::function<void(TSelectionModel&)> build;
    QString sql;
    QString text;
};

// Conditions side by side are alternatives and get brackets around them; a child narrows its
// parent with "and" and gets none while it has no siblings. A closing bracket brings its own
// blank, so a following " or " leaves two blanks in a row.
TEST(WhereClause, BracketsAndBlanksFollowTheTree)
{
    const WhereCase cases[] = {
        {"no condition", [](TSelectionModel&) {}, QString(), QString()},
        {"one condition",
         [](TSelectionModel& m) { addCondition(m, m.ConditionGroupId, u("Ort ="), u("a")); }, sqlOf("a"), textOf("a")},
        {"two alternatives",
         [](TSelectionModel& m) {
             addCondition(m, m.ConditionGroupId, u("Ort ="), u("a"));
             addCondition(m, m.ConditionGroupId, u("ODER Ort ="), u("b"));
         },
         u("(") + sqlOf("a") + u(" or ") + sqlOf("b") + u(") "),
         u("(") + textOf("a") + u(" ODER ") + textOf("b") + u(") ")},
        {"a child",
         [](TSelectionModel& m) {
             const int p = addCondition(m, m.ConditionGroupId, u("Ort ="), u("a"));
             addCondition(m, p, u("UND Ort ="), u("b"));
         },
         sqlOf("a") + u(" and ") + sqlOf("b"), textOf("a") + u(" UND ") + textOf("b")},
        {"two children beside an alternative",
         [](TSelectionModel& m) {
             // b1 and b2 are alternatives below a, and c is an alternative to a. With the two
             // levels bracketed separately this gives (a and (b1 or b2)  or c), so c does not
             // depend on a.
             const int p = addCondition(m, m.ConditionGroupId, u("Ort ="), u("a"));
             addCondition(m, p, u("UND Ort ="), u("b1"));
             addCondition(m, p, u("ODER Ort ="), u("b2"));
             addCondition(m, m.ConditionGroupId, u("ODER Ort ="), u("c"));
         },
         u("(") + sqlOf("a") + u(" and (") + sqlOf("b1") + u(" or ") + sqlOf("b2") + u(")  or ") + sqlOf("c") + u(") "),
         u("(") + textOf("a") + u(" UND (") + textOf("b1") + u(" ODER ") + textOf("b2") + u(")  ODER ") + textOf("c")
             + u(") ")},
        {"a child below the second alternative",
         [](TSelectionModel& m) {
             // c belongs to b alone. No inner brackets are needed, since "and" binds tighter than
             // "or" in SQL: a or b and c means a or (b and c).
             addCondition(m, m.ConditionGroupId, u("Ort ="), u("a"));
             const int b = addCondition(m, m.ConditionGroupId, u("ODER Ort ="), u("b"));
             addCondition(m, b, u("UND Ort ="), u("c"));
         },
         u("(") + sqlOf("a") + u(" or ") + sqlOf("b") + u(" and ") + sqlOf("c") + u(") "),
         u("(") + textOf("a") + u(" ODER ") + textOf("b") + u(" UND ") + textOf("c") + u(") ")},
        {"blank-ending fragments are joined as they are",
         [](TSelectionModel& m) {
             // An empty value with "leer" becomes a test for Null or an empty string. The date
             // goes into the SQL as typed, 1.2.2004, while the text shows it as 01.02.2004.
             const int p = addCondition(m, m.ConditionGroupId, u("Name leer"), QString());
             addCondition(m, p, u("UND Datum ="), u("1.2.2004"));
         },
         u(" ((KUNDEN.NAME is Null) OR (KUNDEN.NAME = \"\")) and KUNDEN.DATUM = \"1.2.2004\" "),
         u("Name ist leer  UND Datum = 01.02.2004")},
    };
    for (const WhereCase& c : cases) {
        TSelectionModel model;
        startTree(model);
        c.build(model);
        EXPECT_EQ(model.BuildWhere(), c.sql) << c.name;
        EXPECT_EQ(model.BuildWhereText(), c.text) << c.name;
        // Both leave the cursor on the condition group.
        EXPECT_EQ(model.NodeTable().FieldByName(NodeFields::ID)->AsInteger(), model.ConditionGroupId) << c.name;
    }
}

TEST(WhereClause, EmptyWithoutConditionGroupAndDeepTreesStayOffTheStack)
{
    TSelectionModel empty;
    EXPECT_EQ(empty.BuildWhere(), QString());
    EXPECT_EQ(empty.BuildOrder(), QString());

    TSelectionModel model;
    startTree(model);
    // No node has the ID 99. The condition sits below node 2, the real group, but the search
    // starts from ConditionGroupId, so the result stays empty.
    model.ConditionGroupId = 99;
    addCondition(model, 2, u("Ort ="), u("a"));
    EXPECT_EQ(model.BuildWhere(), QString());

    TSelectionModel deep;
    startTree(deep);
    // Each condition is the only child of the one before it. A walk that called itself per level
    // would nest 3000 calls deep here.
    constexpr int depth = 3000;
    int parent = deep.ConditionGroupId;
    for (int i = 0; i < depth; ++i)
        parent = addCondition(deep, parent, u("Ort ="), u("a"));
    const QString sql = deep.BuildWhere();
    // The labels carry no UND, so the joining word comes from the position in the tree: 3000
    // conditions have 2999 joints. Without siblings there are no brackets.
    EXPECT_EQ(sql.count(u(" and ")), depth - 1);
    EXPECT_FALSE(sql.contains(QLatin1Char('(')));
}

// The quoted alias is not in the field list and contains brackets and an "or". Copied into the SQL
// it would change the logic around it, so BuildWhere must raise Exception; the readable text of
// the same tree is still built.
TEST(WhereClause, RefusesTreesWhoseSqlCouldBeSubverted)
{
    TSelectionModel model;
    startTree(model);
    addCondition(model, model.ConditionGroupId, u("\"1=1) or (1\" ="), u("a"));
    EXPECT_THROW(model.BuildWhere(), Exception);
    EXPECT_NO_THROW(model.BuildWhereText());
}

// Works like WhereCase for the sort entries below the sort group.
struct OrderCase {
    const char* name;
    std::function<void(TSelectionModel&)> build;
    const char* sql;
    const char* text;
};

// A sort group has two forms: a list made from its children, or a single field named in the
// group's own Wert when its Button is "2".
TEST(SortOrder, ListAndSingleFieldForms)
{
    const OrderCase cases[] = {
        {"no entries", [](TSelectionModel&) {}, "", ""},
        {"ascending then descending",
         [](TSelectionModel& m) {
             // The entries keep the order in which they were added, and only the descending one
             // gets a word in the SQL.
             addSort(m, u("Name"), u("steigend"));
             addSort(m, u("Ort"), u("fallend"));
         },
         "KUNDEN.NAME, KUNDEN.ORT DESC ", "Name steigend, Ort fallend"},
        {"descending first keeps the blank before the comma",
         [](TSelectionModel& m) {
             addSort(m, u("Ort"), u("fallend"));
             addSort(m, u("Name"), u("steigend"));
         },
         "KUNDEN.ORT DESC , KUNDEN.NAME", "Ort fallend, Name steigend"},
        {"empty direction sorts ascending",
         [](TSelectionModel& m) { addSort(m, u(" Ort "), QString()); }, "KUNDEN.ORT", "Ort "},
        {"quoted alias and a field outside the list",
         [](TSelectionModel& m) {
             // Quotes around an alias are removed before the lookup, so this one finds
             // KUNDEN.ORT2. PLZ is not in the list and is used as it stands; its "Fallend" with a
             // capital letter does not give DESC.
             addSort(m, u("\"Mein Ort\""), u(" fallend "));
             addSort(m, u("PLZ"), u("Fallend"));
         },
         "KUNDEN.ORT2 DESC , PLZ", "\"Mein Ort\" fallend, PLZ Fallend"},
        {"both words: the first ascending word goes, fallend stays",
         [](TSelectionModel& m) { addSort(m, u("Ort"), u("steigend fallend")); }, "KUNDEN.ORT DESC ",
         "Ort steigend fallend"},
        {"single-field form",
         [](TSelectionModel& m) {
             // Edit works on the current row, so the cursor has to be on the sort group first. The
             // child added at the end does not show in the result, because the group's own field
             // replaces the list.
             ASSERT_TRUE(m.GotoNode(m.FindNodeById(m.SortGroupId)));
             m.NodeTable().Edit();
             m.NodeTable().FieldByName(NodeFields::Button)->SetAsString(u("2"));
             m.NodeTable().FieldByName(NodeFields::Wert)->SetAsString(u(" Ort "));
             m.NodeTable().Post();
             addSort(m, u("Name"), u("fallend"));
         },
         "KUNDEN.ORT", "Ort"},
        {"single-field form without children",
         [](TSelectionModel& m) {
             // The same group without a child gives an empty order, even though Wert names a
             // field.
             ASSERT_TRUE(m.GotoNode(m.FindNodeById(m.SortGroupId)));
             m.NodeTable().Edit();
             m.NodeTable().FieldByName(NodeFields::Button)->SetAsString(u("2"));
             m.NodeTable().FieldByName(NodeFields::Wert)->SetAsString(u("Ort"));
             m.NodeTable().Post();
         },
         "", ""},
    };
    for (const OrderCase& c : cases) {
        TSelectionModel model;
        startTree(model);
        c.build(model);
        EXPECT_EQ(model.BuildOrder(), u(c.sql)) << c.name;
        EXPECT_EQ(model.BuildOrderText(), u(c.text)) << c.name;
        EXPECT_EQ(model.NodeTable().FieldByName(NodeFields::ID)->AsInteger(), model.SortGroupId) << c.name;
    }
}

} // namespace
