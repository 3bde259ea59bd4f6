#include "editor/sDataGridModel.h"

#include "basis/CallbackGuard.h"
#include "editor/sDataGrid.h"
#include "forms/sGridColumns.h"
#include "forms/sGridEditor.h"
#include "selection/NodeTable.h"

#include "basis/Color.h"
#include "basis/widgets/QtColor.h"
#include "basis/Names.h"

#include <QApplication>
#include <QPainter>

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
    if (!bound || !bound->Active())
        return text;
    const QString anzeige = grid_->NodeText(NodeOf(index), NodeFields::Anzeige);
    if (anzeige.isEmpty())
        return text;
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
    if (Mandatory(index))
        return MandatoryColour();
    if (grid_->NodeReadOnly(NodeOf(index)))
        return face;
    const TsGridColumn* column = grid_->Column(TsDatagrid::ValueColumn);
    return column && column->HasColor() ? column->Color() : ValueColour();
}

QFont TsDatagridModel::OwnFont(const QModelIndex& index) const
{
    // Group rows: rows with children, and the read-only top-level rows (the groups
    // of a selection tree, also while they are empty).
    const QModelIndex first = index.siblingAtColumn(0);
    QFont font = grid_->font();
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
            const auto end = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
            const qsizetype lineEnd = end == text.cend() ? -1 : qsizetype(end - text.cbegin());
            return lineEnd < 0 ? text : text.left(lineEnd) + QStringLiteral(" …");
        }
        case Qt::ToolTipRole: {
            const QString text = DisplayText(index);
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
        std::optional<TsDatagrid::CellLook> look;
        for (QModelRoleData& roleData : roleDataSpan) {
            const int role = roleData.role();
            if (role != Qt::FontRole && role != Qt::BackgroundRole) {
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

// --- TsDatagridDelegate ---------------------------------------------------------------------------

TsDatagridDelegate::TsDatagridDelegate(TsDatagrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* TsDatagridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new TsInplaceEdit(parent);
    editor->setObjectName(QStringLiteral("InplaceEditor"));
    grid_->PrepareEditor(*editor, index);
    return editor;
}

void TsDatagridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<TsInplaceEdit*>(editor);
    if (!edit || edit->hasFocus())
        return;
    const QString text = index.data(Qt::EditRole).toString();
    edit->setText(text);
    edit->StartText = edit->text();
    edit->selectAll();
}

void TsDatagridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<TsInplaceEdit*>(editor))
        grid_->CommitEditor(*edit, index);
}

void TsDatagridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

QSize TsDatagridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
    return size;
}

void TsDatagridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem look(option);
    initStyleOption(&look, index);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focused = index == grid_->currentIndex() && grid_->hasFocus();
    QColor background = look.backgroundBrush.color(); // the model's colour, read by initStyleOption
    if (selected || focused) {
        // The cell-parameter event learns the cell's state.
        const TsDatagrid::CellLook cell =
            grid_->CellParams(index, (selected ? TsDatagrid::gdSelected : 0) | (focused ? TsDatagrid::gdFocused : 0));
        look.font = cell.font;
        look.fontMetrics = QFontMetrics(cell.font);
        background = cell.background;
    }
    const bool value = index.column() == TsDatagrid::ValueColumn;
    const bool marked = selected || index == grid_->currentIndex();
    const auto* model = qobject_cast<const TsDatagridModel*>(index.model());
    // Without the focus the current cell keeps a quieter mark, so that the user sees
    // where a command from the field list or the buttons goes.
    if (value && marked && !(model && model->Mandatory(index)))
        background = grid_->hasFocus() ? grid_->HighlightColor() : grid_->InactiveHighlightColor();
    // The grid decides the colours; the style only draws them.
    look.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    look.backgroundBrush = QBrush(background);
    look.palette.setColor(QPalette::Text, grid_->palette().color(QPalette::WindowText));
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &look, painter, widget);
    // Column and row lines.
    painter->save();
    painter->setPen(grid_->palette().color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

// --- TsDatagridSelection ----------------------------------------------------------------------------

TsDatagridSelection::TsDatagridSelection(TsDatagrid* grid, QAbstractItemModel* model)
    : QItemSelectionModel(model, grid), grid_(grid)
{
}

void TsDatagridSelection::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    if (index.isValid() && index != currentIndex() && !grid_->CanSelectCell(index))
        return;
    QItemSelectionModel::setCurrentIndex(index.isValid() ? index.siblingAtColumn(TsDatagrid::ValueColumn) : index,
                                         command);
}

void TsDatagridSelection::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    QItemSelection values;
    for (const QItemSelectionRange& range : selection) {
        const QModelIndex top = QModelIndex(range.topLeft()).siblingAtColumn(TsDatagrid::ValueColumn);
        const QModelIndex bottom = QModelIndex(range.bottomRight()).siblingAtColumn(TsDatagrid::ValueColumn);
        if (top.isValid() && bottom.isValid())
            values.select(top, bottom);
    }
    QItemSelectionModel::select(values, command);
}
