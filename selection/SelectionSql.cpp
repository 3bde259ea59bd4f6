// The condition group becomes the SQL condition and its description, the sort group
// the sort list and its description.

#include "selection/SelectionModel.h"

#include "selection/ConditionLabels.h"
#include "selection/NodeCondition.h"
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
//            further: OR): [NOT (] fragment(C), then when C has children AND walk(C),
//            [)] when C negates itself with its subtree; finally ") " when P has
//            several children.
//
// Each node's condition is read once per walk: its fragment and its NICHT come from
// the same reading.
template <typename Text>
struct WalkWords {
    Text orJoin, andJoin, open, close, notOpen, notClose;
};

template <typename Text>
struct WalkStep {
    Text text;
    bool negates = false;
};

template <typename Text, typename Fragment>
Text walkConditions(const ds::MemTableTree& tree, Bookmark group, const WalkWords<Text>& words, Fragment fragment)
{
    struct Level {
        std::vector<Bookmark> children;
        size_t next = 0;
        bool closeNegation = false; // the node whose subtree this is negates itself
    };
    Text out;
    std::vector<Level> stack;
    stack.push_back({tree.ChildrenOf(group), 0, false});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children.size()) {
            if (level.children.size() > 1)
                out += words.close;
            if (level.closeNegation)
                out += words.notClose;
            stack.pop_back();
            continue;
        }
        const size_t index = level.next++;
        const Bookmark child = level.children[index];
        const WalkStep<Text> step = fragment(child);
        const Text& text = step.text;
        if (text.isEmpty())
            continue;
        if (index > 0)
            out += words.orJoin;
        else if (level.children.size() > 1)
            out += words.open;
        const bool negated = step.negates;
        if (negated)
            out += words.notOpen;
        out += text;
        if (tree.HasChildren(child)) {
            out += words.andJoin;
            stack.push_back({tree.ChildrenOf(child), 0, negated}); // `level` is not used after this
        } else if (negated) {
            out += words.notClose;
        }
    }
    return out;
}

SqlText walkSql(const TSelectionModel& model, const ds::MemTableTree& tree, Bookmark group)
{
    static const WalkWords<SqlText> words{SqlText::Keyword(" or "), SqlText::Keyword(" and "), SqlText::Keyword("("),
                                          SqlText::Keyword(") "),   SqlText::Keyword("NOT ("), SqlText::Keyword(")")};
    return walkConditions(tree, group, words, [&model](Bookmark node) {
        const NodeCondition condition = model.ReadCondition(node);
        return WalkStep<SqlText>{ConditionToSqlText(condition), condition.negatesNode};
    });
}

// Removes only the first occurrence; a text without the word comes back unchanged.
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
    // The SQL is built before the cursor moves, so an exception from the tree check or from a
    // condition leaves the cursor where it was.
    const SqlText where = BuildWhereSql();
    GotoNode(group);
    return where.str();
}

NodeCondition TSelectionModel::ReadCondition(Bookmark node) const
{
    return ReadNodeCondition(NodeText(node, NodeFields::Bezeichnung), NodeText(node, NodeFields::Wert), FieldList);
}

SqlText TSelectionModel::ConditionSql(Bookmark node) const
{
    return ConditionToSqlText(ReadCondition(node));
}

bool TSelectionModel::NegatesNode(Bookmark node) const
{
    return ParseCondition(NodeText(node, NodeFields::Bezeichnung)).negatesNode;
}

SqlText TSelectionModel::BuildWhereSql()
{
    const Bookmark group = FindNodeById(ConditionGroupId);
    if (group == 0)
        return SqlText();
    CheckParentLinks();
    return walkSql(*this, Tree(), group);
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
    if (path.empty())
        return walkSql(*this, Tree(), group);
    SqlText where;
    for (const Bookmark ancestor : path) {
        // A negated ancestor turns NOT round its whole subtree, not round the group,
        // so the group is counted within the ancestor's own comparison.
        const SqlText text = ConditionSql(ancestor);
        if (text.isEmpty())
            continue;
        if (!where.isEmpty())
            where += SqlText::Keyword(" and ");
        where += SqlText::Keyword("(") + text + SqlText::Keyword(")");
    }
    const SqlText alternatives = walkSql(*this, Tree(), path.back());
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
    const WalkWords<QString> words{QLatin1Char(' ') + Words.orWord + QLatin1Char(' '),
                                   QLatin1Char(' ') + Words.andWord + QLatin1Char(' '),
                                   QStringLiteral("("),
                                   QStringLiteral(") "),
                                   Words.negation + QStringLiteral(" ("),
                                   QStringLiteral(")")};
    return walkConditions(Tree(), group, words, [this](Bookmark node) {
        const NodeCondition condition = ReadCondition(node);
        return WalkStep<QString>{ConditionToText(condition, Words.negation), condition.negatesNode};
    });
}

// Shared by the SQL and the readable sort list so that both read the same nodes. Without a sort
// group it leaves `singleField` untouched, so callers must initialise it.
std::vector<Bookmark> TSelectionModel::EnterSortGroup(Bookmark& group, bool& singleField)
{
    group = FindNodeById(SortGroupId);
    if (group == 0)
        return {};
    GotoNode(group);
    singleField = TextToInt(NodeText(group, NodeFields::Button)) != 0;
    return Tree().ChildrenOf(group);
}

// Moves the cursor to the sort group, as EnterSortGroup does so for BuildOrderSql too.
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
    // The field comes from the group's own value here, and the entries below it are not read.
    if (singleField)
        return SqlText::FieldReference(FieldList.FieldReference(NodeText(group, NodeFields::Wert).trimmed()));

    SqlText order;
    for (size_t i = 0; i < children.size(); ++i) {
        const QString alias = LabelToken(NodeText(children[i], NodeFields::Bezeichnung).trimmed(), 0);
        // The ascending word is taken out first, and only what remains is searched for the
        // descending word. An entry with neither word gets no direction, which SQL sorts
        // ascending.
        const QString direction =
            removeFirst(NodeText(children[i], NodeFields::Wert).trimmed(), QLatin1String(DefaultAscendingWord)).trimmed();
        // Entries a (descending) and b give "a DESC , b": the separator goes before each entry but
        // the first.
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
    // Label and value are shown as the user sees them, without resolving the field through the
    // field list.
    for (const Bookmark child : children)
        entries.append(NodeText(child, NodeFields::Bezeichnung).trimmed() + QLatin1Char(' ')
                       + NodeText(child, NodeFields::Wert).trimmed());
    return entries.join(QLatin1String(", "));
}
