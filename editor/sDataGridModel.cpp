/*
 * Supplies the grid's view with the text, font and background of each cell on top of the plain
 * tree model. The view asks through data or multiData, which send font and background requests to
 * the grid's CellParams and pass roles without special handling to the base class. OwnFont and
 * OwnBackground work out the model's own looks from the row's node and the grid's column and
 * palette. Text goes through DisplayText, which can add values from the data set the grid is bound
 * to. The grid must outlive the model's calls, because nearly every answer is read from it.
 */
#include "editor/sDataGridModel.h"

#include "basis/CallbackGuard.h"
#include "editor/sDataGrid.h"
#include "forms/sGridColumns.h"
#include "selection/NodeTable.h"

#include "basis/Color.h"
#include "basis/widgets/QtColor.h"
#include "basis/Names.h"

#include <algorithm>
#include <optional>

namespace {

// The platform's colour numbers of the value column.
constexpr TColor kValueColumnColour = 14680031;
constexpr TColor kMandatoryRowColour = 14613246;

} // namespace

// --- TsDatagridModel -----------------------------------------------------------------------------

TsDatagridModel::TsDatagridModel(TsDatagrid* grid) : ds::TreeTableModel(grid), grid_(grid) {}

QColor TsDatagridModel::ValueColour()
{
    return ToQColor(kValueColumnColour);
}

QColor TsDatagridModel::MandatoryColour()
{
    return ToQColor(kMandatoryRowColour);
}

QString TsDatagridModel::DisplayText(const QModelIndex& index) const
{
    QString text = ds::TreeTableModel::data(index, Qt::DisplayRole).toString();
    if (index.column() != TsDatagrid::ValueColumn)
        return text;
    // Bound: the values of the fields the row lists, each in brackets.
    const ds::DataSet* bound = grid_->BoundDataSet();
    // Without an open bound data set there is nothing to put in brackets, and the stored text is
    // shown as it is.
    if (!bound || !bound->Active())
        return text;
    const QString anzeige = grid_->NodeText(NodeOf(index), NodeFields::Anzeige);
    if (anzeige.isEmpty())
        return text;
    // A row text "X" listing "A, B", with A holding 12 and B empty, becomes "X[12]". Names are
    // trimmed, and an unknown field is passed over like an empty one.
    for (const QString& name : anzeige.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const ds::Field* field = bound->FindField(name.trimmed());
        const QString value = field ? field->AsString() : QString();
        if (!value.isEmpty())
            text += QLatin1Char('[') + value + QLatin1Char(']');
    }
    return text;
}

bool TsDatagridModel::Mandatory(const QModelIndex& index) const
{
    return SameName(grid_->NodeText(NodeOf(index), NodeFields::Mussfeld), QLatin1String("M"));
}

QColor TsDatagridModel::OwnBackground(const QModelIndex& index) const
{
    const QColor face = grid_->palette().color(QPalette::Button);
    if (index.column() != TsDatagrid::ValueColumn)
        return face;
    // This test comes before the read-only one, so a mandatory row keeps its colour even when it
    // cannot be edited.
    if (Mandatory(index))
        return MandatoryColour();
    if (grid_->NodeReadOnly(NodeOf(index)))
        return face;
    const TsGridColumn* column = grid_->Column(TsDatagrid::ValueColumn);
    // A colour set on the column wins over the default; the column pointer is tested because the
    // grid may have none.
    return column && column->HasColor() ? column->Color() : ValueColour();
}

QFont TsDatagridModel::OwnFont(const QModelIndex& index) const
{
    // Group rows: rows with children, and the read-only top-level rows (the groups
    // of a selection tree, also while they are empty).
    const QModelIndex first = index.siblingAtColumn(0);
    QFont font = grid_->font();
    // Both tests use the index in column 0, so the label and the value cell of one row get the
    // same font.
    if (hasChildren(first) || (!first.parent().isValid() && grid_->NodeReadOnly(NodeOf(first))))
        font.setBold(true);
    return font;
}

QVariant TsDatagridModel::data(const QModelIndex& index, int role) const
{
    return GuardCallback(QVariant(), [&]() -> QVariant {
        switch (role) {
        case Qt::DisplayRole: {
            // One line in the cell; the whole memo shows as tool tip and in the editor.
            const QString text = DisplayText(index);
            // The text is cut at the first CR or LF: "abc" CR LF "def" is found at 3 and shows as
            // "abc …". A text that starts with a break shows only the ellipsis.
            const auto end = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
            const qsizetype lineEnd = end == text.cend() ? -1 : qsizetype(end - text.cbegin());
            return lineEnd < 0 ? text : text.left(lineEnd) + QStringLiteral(" …");
        }
        case Qt::ToolTipRole: {
            const QString text = DisplayText(index);
            // An invalid QVariant instead of an empty string tells Qt there is no tool tip.
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case Qt::FontRole:
            return grid_->CellParams(index).font;
        case Qt::BackgroundRole:
            return grid_->CellParams(index).background;
        default:
            return ds::TreeTableModel::data(index, role);
        }
    });
}

void TsDatagridModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    GuardCallback([&] {
        // CellParams runs at most once per call: the first font or background role fills the look
        // and later ones reuse it. If neither role is asked for, it is not called at all.
        std::optional<TsDatagrid::CellLook> look;
        for (QModelRoleData& roleData : roleDataSpan) {
            const int role = roleData.role();
            if (role != Qt::FontRole && role != Qt::BackgroundRole) {
                // The remaining roles go through data, so the one-line cut and the tool tip rule
                // hold here too.
                roleData.setData(data(index, role));
                continue;
            }
            if (!look)
                look = grid_->CellParams(index);
            if (role == Qt::FontRole)
                roleData.setData(look->font);
            else
                roleData.setData(look->background);
        }
    });
}

Qt::ItemFlags TsDatagridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = ds::TreeTableModel::flags(index);
    // Only values are edited in the grid; labels change through the commands.
    if (index.column() != TsDatagrid::ValueColumn)
        result &= ~Qt::ItemIsEditable;
    return result;
}
