#include "forms/sGridDelegate.h"

#include "basis/CallbackGuard.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QPainter>

TsGridDelegate::TsGridDelegate(TsGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* TsGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new TsInplaceEdit(parent);
    editor->setObjectName(QStringLiteral("InplaceEditor"));
    TsGridColumn* column = grid_->Column(index.column());
    editor->SetEditStyle(grid_->EditStyleFor(editor, column));
    if (column) {
        editor->SetPickList(column->PickList());
        editor->SetDropDownRows(column->DropDownRows());
        if (column->HasOwnFont())
            editor->setFont(column->Font());
    }
    editor->setReadOnly(!grid_->CanEditModify(index.column()));
    // A text the field cannot hold is refused while it is typed, not when the row is posted.
    if (const ds::Field* field = grid_->ColumnField(index.column());
        field && field->DataType() == ds::FieldType::String && field->Size() > 0)
        editor->setMaxLength(field->Size());
    connect(editor, &TsInplaceEdit::ellipsisClicked, grid_, [grid = grid_] {
        // Reported after the click has ended, so that a dialog opened by the
        // handler does not run inside the button's mouse handling.
        QMetaObject::invokeMethod(grid, [grid] {
            RunUserCommand([grid] {
                if (grid->OnEditButtonClick)
                    grid->OnEditButtonClick(grid, grid->SelectedColumn());
            });
        }, Qt::QueuedConnection);
    });
    // The first change of the text puts the record into edit state, as in any data grid.
    connect(editor, &QLineEdit::textEdited, grid_, [grid = grid_, edit = QPointer<TsInplaceEdit>(editor)] {
        if (edit)
            grid->EditorTextEdited(edit);
    });
    editor_ = editor;
    return editor;
}

void TsGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<TsInplaceEdit*>(editor);
    if (!edit)
        return;
    // A repaint of the record (its state changed at the first key) keeps what the user typed.
    if (edit->isModified())
        return;
    const QString text = index.data(Qt::EditRole).toString();
    edit->StartText = text;
    edit->setText(text);
}

void TsGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<TsInplaceEdit*>(editor);
    if (!edit || edit->isReadOnly() || edit->text() == edit->StartText)
        return;
    if (model->setData(index, edit->text(), Qt::EditRole))
        edit->StartText = edit->text();
}

void TsGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

void TsGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Called by the view while it paints: a failing cell look is shown after the paint.
    GuardCallback([&] {
        QStyleOptionViewItem look(option);
        initStyleOption(&look, index);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool focused = index == grid_->currentIndex() && grid_->hasFocus();
        const TsGrid::CellLook cell = grid_->CellParams(index, selected, focused);
        // The grid decides the colours; the style only draws them.
        look.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        look.font = cell.font;
        look.backgroundBrush = QBrush(cell.background);
        look.palette.setColor(QPalette::Text, cell.text);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &look, painter, widget);
    });
}
