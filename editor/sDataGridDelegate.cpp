#include "editor/sDataGridDelegate.h"

#include "editor/sDataGrid.h"
#include "editor/sDataGridModel.h"
#include "forms/sInplaceEdit.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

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
