// The result text of a confirmed selection, shared by the dialog's OK and the batch.

#include "selection/SelectionModel.h"

#include "selection/NodeTable.h"

#include "basis/NameValueList.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"

namespace {

// The Wert of the first node whose Feldname is "vorgabe" (any case); empty when none.
QString defaultFilterChoice(const ds::MemTable& nodes)
{
    const int feldname = nodes.FieldIndex(NodeFields::Feldname);
    const int wert = nodes.FieldIndex(NodeFields::Wert);
    if (feldname < 0 || wert < 0)
        return QString();
    for (int row = 0; row < nodes.StoredRowCount(); ++row)
        if (SameName(nodes.StoredValue(row, feldname).toString(), QLatin1String("vorgabe")))
            return nodes.StoredValue(row, wert).toString();
    return QString();
}

// Every result line stays one line: a line break (or NUL, or any other control
// character) read from the selection file would add lines of its own, or cut the
// text where the host reads it. They become blanks; the SQL texts hold none.
QString OneLine(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    return text;
}

} // namespace

bool TSelectionModel::UsesHostFilter() const
{
    return SameName(defaultFilterChoice(*nodes_), QLatin1String("JA"));
}

SqlText TSelectionModel::ReturnedWhereSql()
{
    if (!UsesHostFilter())
        return BuildWhereSql();
    const QString host = hostParams_.Value(u"FilterSQL");
    return host.trimmed().isEmpty() ? SqlText() : SqlText::HostCondition(host);
}

SqlText TSelectionModel::ReturnedOrderSql()
{
    if (!UsesHostFilter())
        return BuildOrderSql();
    const QString host = hostParams_.Value(u"OrderSQL");
    return host.trimmed().isEmpty() ? SqlText() : SqlText::HostOrderList(host);
}

QString TSelectionModel::ConfirmedResult()
{
    CheckParentLinks();
    NameValueList result(QStringList{QStringLiteral("ModalResult=True")});
    result.setValue(QStringLiteral("Selektion_Bezeichnung"), OneLine(CurrentSelectionName()));
    for (const ds::Bookmark node : SettingsRange()) {
        const QString name = NodeText(node, NodeFields::Feldname);
        if (!THostParams::IsCredentialName(name))
            result.setValue(OneLine(name), OneLine(NodeText(node, NodeFields::Wert)));
    }

    if (UsesHostFilter()) {
        result.setValue(QStringLiteral("SQLWhere"), hostParams_.Value(u"FilterSQL"));
        result.setValue(QStringLiteral("TextWhere"), hostParams_.Value(u"Filter"));
        result.setValue(QStringLiteral("SQLOrder"), hostParams_.Value(u"OrderSQL"));
        result.setValue(QStringLiteral("TextOrder"), hostParams_.Value(u"Sortierung"));
    } else {
        result.setValue(QStringLiteral("SQLWhere"), BuildWhere());
        result.setValue(QStringLiteral("TextWhere"), OneLine(BuildWhereText()));
        result.setValue(QStringLiteral("SQLOrder"), BuildOrder());
        result.setValue(QStringLiteral("TextOrder"), OneLine(BuildOrderText()));
    }
    return result.text();
}
