// The condition group becomes the SQL condition and its description, the sort group
// the sort list and its description.

#include "selection/SelectionModel.h"

#include "selection/ConditionLabels.h"
#include "selection/NodeTable.h"

#include "platform/fbclient/SqlText.h"

#include "basis/TextHelpers.h"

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
template <typename Fragment>
QString walkConditions(const ds::MemTableTree& tree, Bookmark group, const QString& orJoin, const QString& andJoin,
                       Fragment fragment)
{
    struct Level {
        std::vector<Bookmark> children;
        size_t next = 0;
    };
    QString out;
    std::vector<Level> stack;
    stack.push_back({tree.ChildrenOf(group), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children.size()) {
            if (level.children.size() > 1)
                out += QLatin1String(") ");
            stack.pop_back();
            continue;
        }
        const size_t index = level.next++;
        const Bookmark child = level.children[index];
        const QString text = fragment(child);
        if (text.isEmpty())
            continue;
        if (index > 0)
            out += orJoin;
        else if (level.children.size() > 1)
            out += QLatin1Char('(');
        out += text;
        if (tree.HasChildren(child)) {
            out += andJoin;
            stack.push_back({tree.ChildrenOf(child), 0}); // `level` is not used after this
        }
    }
    return out;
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
    CheckNoParentCycles();
    GotoNode(group);
    return walkConditions(Tree(), group, QStringLiteral(" or "), QStringLiteral(" and "), [this](Bookmark node) {
        return ConditionToSql(NodeText(node, NodeFields::Bezeichnung), NodeText(node, NodeFields::Wert), FieldList);
    });
}

QString TSelectionModel::BuildWhereText()
{
    const Bookmark group = FindNodeById(ConditionGroupId);
    if (group == 0)
        return QString();
    GotoNode(group);
    const QString orJoin = QLatin1Char(' ') + Words.orWord + QLatin1Char(' ');
    const QString andJoin = QLatin1Char(' ') + Words.andWord + QLatin1Char(' ');
    return walkConditions(Tree(), group, orJoin, andJoin, [this](Bookmark node) {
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
    Bookmark group = 0;
    bool singleField = false;
    const std::vector<Bookmark> children = EnterSortGroup(group, singleField);
    if (children.empty())
        return QString();
    if (singleField)
        return SqlText::FieldReference(FieldList.FieldReference(NodeText(group, NodeFields::Wert).trimmed())).str();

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
    return order.str();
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
