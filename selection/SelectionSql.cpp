// The condition group becomes the SQL condition and its description, the sort group
// the sort list and its description.

#include "selection/SelectionModel.h"

#include "selection/ConditionLabels.h"
#include "selection/NodeTable.h"

#include "platform/fbclient/SqlText.h"

#include "basis/TextHelpers.h"

#include <functional>

using ds::Bookmark;

namespace {

// One walk over a condition subtree, written for SQL and for readable text alike.
// The children of a node are alternatives; a child's own subtree is AND-ed onto the
// text built so far. Every step only appends, so one buffer serves the whole walk,
// and an explicit stack keeps deep trees off the call stack.
//
//   walk(P): for each child C (first: "(" when P has several, else nothing;
//            further: OR): fragment(C), then when C has children AND walk(C);
//            finally ") " when P has several children.
template <typename Text, typename Fragment>
Text walkConditions(const ds::MemTableTree& tree, Bookmark group, const Text& orJoin, const Text& andJoin,
                    const Text& open, const Text& close, Fragment fragment)
{
    struct Level {
        std::vector<Bookmark> children;
        size_t next = 0;
    };
    Text out;
    std::vector<Level> stack;
    stack.push_back({tree.ChildrenOf(group), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children.size()) {
            if (level.children.size() > 1)
                out += close;
            stack.pop_back();
            continue;
        }
        const size_t index = level.next++;
        const Bookmark child = level.children[index];
        const Text text = fragment(child);
        if (text.isEmpty())
            continue;
        if (index > 0)
            out += orJoin;
        else if (level.children.size() > 1)
            out += open;
        out += text;
        if (tree.HasChildren(child)) {
            out += andJoin;
            stack.push_back({tree.ChildrenOf(child), 0}); // `level` is not used after this
        }
    }
    return out;
}

SqlText walkSql(const ds::MemTableTree& tree, Bookmark group, const std::function<SqlText(Bookmark)>& fragment)
{
    return walkConditions(tree, group, SqlText::Keyword(" or "), SqlText::Keyword(" and "), SqlText::Keyword("("),
                          SqlText::Keyword(") "), fragment);
}

QString removeFirst(const QString& text, const QString& word)
{
    QString result = text;
    const qsizetype at = result.indexOf(word);
    if (at >= 0)
        result.remove(at, word.size());
    return result;
}

} // namespace

QString TSelectionModel::BuildWhere()
{
    const Bookmark group = FindNodeById(ConditionGroupId);
    if (group == 0)
        return QString();
    const SqlText where = BuildWhereSql();
    GotoNode(group);
    return where.str();
}

SqlText TSelectionModel::ConditionSql(Bookmark node) const
{
    return ConditionToSqlText(NodeText(node, NodeFields::Bezeichnung), NodeText(node, NodeFields::Wert), FieldList);
}

SqlText TSelectionModel::BuildWhereSql()
{
    const Bookmark group = FindNodeById(ConditionGroupId);
    if (group == 0)
        return SqlText();
    CheckParentLinks();
    return walkSql(Tree(), group, [this](Bookmark node) { return ConditionSql(node); });
}

SqlText TSelectionModel::BuildGroupWhereSql(int nodeId)
{
    const Bookmark node = FindNodeById(nodeId);
    const Bookmark group = FindNodeById(ConditionGroupId);
    if (node == 0 || group == 0)
        return SqlText();
    CheckParentLinks();
    // The ancestors between the condition group and the node's parent, top first.
    std::vector<Bookmark> path;
    Bookmark at = Tree().ParentOf(node);
    for (; at != 0 && at != group; at = Tree().ParentOf(at))
        path.insert(path.begin(), at);
    if (at != group)
        return SqlText(); // not within the condition group
    const auto fragment = [this](Bookmark child) { return ConditionSql(child); };
    if (path.empty())
        return walkSql(Tree(), group, fragment);
    SqlText where;
    for (const Bookmark ancestor : path) {
        const SqlText text = ConditionSql(ancestor);
        if (text.isEmpty())
            continue;
        if (!where.isEmpty())
            where += SqlText::Keyword(" and ");
        where += SqlText::Keyword("(") + text + SqlText::Keyword(")");
    }
    const SqlText alternatives = walkSql(Tree(), path.back(), fragment);
    if (!alternatives.isEmpty())
        where += (where.isEmpty() ? SqlText() : SqlText::Keyword(" and ")) + SqlText::Keyword("(") + alternatives
                 + SqlText::Keyword(")");
    return where;
}

QString TSelectionModel::BuildWhereText()
{
    const Bookmark group = FindNodeById(ConditionGroupId);
    if (group == 0)
        return QString();
    GotoNode(group);
    const QString orJoin = QLatin1Char(' ') + Words.orWord + QLatin1Char(' ');
    const QString andJoin = QLatin1Char(' ') + Words.andWord + QLatin1Char(' ');
    return walkConditions(Tree(), group, orJoin, andJoin, QStringLiteral("("), QStringLiteral(") "), [this](Bookmark node) {
        return ConditionToText(NodeText(node, NodeFields::Bezeichnung), NodeText(node, NodeFields::Wert), FieldList,
                               Words.negation);
    });
}

std::vector<Bookmark> TSelectionModel::EnterSortGroup(Bookmark& group, bool& singleField)
{
    group = FindNodeById(SortGroupId);
    if (group == 0)
        return {};
    GotoNode(group);
    singleField = TextToInt(NodeText(group, NodeFields::Button)) != 0;
    return Tree().ChildrenOf(group);
}

QString TSelectionModel::BuildOrder()
{
    return BuildOrderSql().str();
}

SqlText TSelectionModel::BuildOrderSql()
{
    Bookmark group = 0;
    bool singleField = false;
    const std::vector<Bookmark> children = EnterSortGroup(group, singleField);
    if (children.empty())
        return SqlText();
    if (singleField)
        return SqlText::FieldReference(FieldList.FieldReference(NodeText(group, NodeFields::Wert).trimmed()));

    SqlText order;
    for (size_t i = 0; i < children.size(); ++i) {
        const QString alias = LabelToken(NodeText(children[i], NodeFields::Bezeichnung).trimmed(), 0);
        const QString direction =
            removeFirst(NodeText(children[i], NodeFields::Wert).trimmed(), QLatin1String(DefaultAscendingWord)).trimmed();
        if (i > 0)
            order += SqlText::Keyword(", ");
        order += SqlText::FieldReference(FieldList.FieldReference(alias));
        if (direction.contains(QLatin1String(DefaultDescendingWord)))
            order += SqlText::Keyword(" DESC ");
    }
    return order;
}

QString TSelectionModel::BuildOrderText()
{
    Bookmark group = 0;
    bool singleField = false;
    const std::vector<Bookmark> children = EnterSortGroup(group, singleField);
    if (children.empty())
        return QString();
    if (singleField)
        return NodeText(group, NodeFields::Wert).trimmed();
    QStringList entries;
    for (const Bookmark child : children)
        entries.append(NodeText(child, NodeFields::Bezeichnung).trimmed() + QLatin1Char(' ')
                       + NodeText(child, NodeFields::Wert).trimmed());
    return entries.join(QLatin1String(", "));
}
