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

} // namespace

QString TSelectionModel::ConfirmedResult()
{
    NameValueList result(QStringList{QStringLiteral("ModalResult=True")});
    result.setValue(QStringLiteral("Selektion_Bezeichnung"), CurrentSelectionName());
    for (const ds::Bookmark node : SettingsRange())
        result.setValue(NodeText(node, NodeFields::Feldname), NodeText(node, NodeFields::Wert));

    if (SameName(defaultFilterChoice(*nodes_), QLatin1String("JA"))) {
        result.setValue(QStringLiteral("SQLWhere"), GetParamValue(HostParams, QStringLiteral("FilterSQL")));
        result.setValue(QStringLiteral("TextWhere"), GetParamValue(HostParams, QStringLiteral("Filter")));
        result.setValue(QStringLiteral("SQLOrder"), GetParamValue(HostParams, QStringLiteral("OrderSQL")));
        result.setValue(QStringLiteral("TextOrder"), GetParamValue(HostParams, QStringLiteral("Sortierung")));
    } else {
        result.setValue(QStringLiteral("SQLWhere"), BuildWhere());
        result.setValue(QStringLiteral("TextWhere"), BuildWhereText());
        result.setValue(QStringLiteral("SQLOrder"), BuildOrder());
        result.setValue(QStringLiteral("TextOrder"), BuildOrderText());
    }
    return result.text();
}
