/*
 * Edits and paints the cells of a TsGrid. The view asks the delegate for an editor, which takes
 * its button, pick list, length limit and read-only state from the grid and the column. Text
 * travels from the model through setEditorData into the editor and back through setModelData, with
 * StartText as the shared mark of what the model last gave or accepted. The editor's button or
 * keys either open a popup list or raise ellipsisClicked, which the delegate passes on to the
 * grid. Painting is separate: the grid supplies font and colours, and the style draws them.
 */
#include "forms/sGridEditor.h"

#include "basis/CallbackGuard.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

// --- TsInplaceEdit ---------------------------------------------------------------------

TsInplaceEdit::TsInplaceEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this))
{
    setFrame(false);
    button_->setObjectName(QStringLiteral("EditButton"));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->hide();
    connect(button_, &QToolButton::clicked, this, &TsInplaceEdit::EditButtonClick);
}

// Comes before PlaceButton in effect: the button's visibility is settled first, because the text
// margin depends on it.
void TsInplaceEdit::SetEditStyle(int style)
{
    editStyle_ = style;
    const bool withButton = style == esEllipsis || HasListButton();
    button_->setText(style == esEllipsis ? QStringLiteral("…") : QString());
    button_->setArrowType(HasListButton() ? Qt::DownArrow : Qt::NoArrow);
    button_->setVisible(withButton);
    PlaceButton();
}

bool TsInplaceEdit::ListShowing() const
{
    return list_ && list_->isVisible();
}

void TsInplaceEdit::EditButtonClick()
{
    if (editStyle_ == esEllipsis) {
        emit ellipsisClicked();
    } else if (HasListButton()) {
        if (ListShowing())
            CloseList(false);
        else
            OpenList();
    }
}

void TsInplaceEdit::OpenList()
{
    // The list is built at the first opening and then reused, so its entries are refilled each
    // time.
    if (!list_) {
        // A child of the editor, so that the delegate keeps the editor open
        // while the list has the focus.
        list_ = new QListWidget(this);
        list_->setObjectName(QStringLiteral("PickList"));
        list_->setWindowFlags(Qt::Popup);
        list_->installEventFilter(this);
        connect(list_, &QListWidget::itemClicked, this, [this] { CloseList(true); });
    }
    list_->clear();
    list_->addItems(pickList_);
    // MatchFixedString compares the whole text without regard to case. With no match the first
    // entry becomes current, so Enter then takes that one.
    const QList<QListWidgetItem*> matches = list_->findItems(text(), Qt::MatchFixedString);
    list_->setCurrentRow(matches.isEmpty() ? 0 : list_->row(matches.first()));
    // With 7 drop-down rows, 3 entries give a list 3 rows high and 20 entries one of 7 rows that
    // scrolls. An empty list still gets one row.
    const int rows = std::max(1, std::min(dropDownRows_, int(pickList_.size())));
    // sizeHintForRow returns -1 when there are no entries; the font height then keeps the popup
    // from collapsing.
    const int rowHeight = std::max(list_->sizeHintForRow(0), fontMetrics().height());
    list_->resize(width(), rows * rowHeight + 2 * list_->frameWidth());
    // Qt::Popup makes the list a window of its own although the editor is its parent, so it is
    // placed in screen coordinates, just below the editor.
    list_->move(mapToGlobal(QPoint(0, height())));
    list_->show();
    list_->setFocus(Qt::PopupFocusReason);
}

void TsInplaceEdit::CloseList(bool accept)
{
    if (!list_)
        return;
    if (accept && list_->currentItem())
        setText(list_->currentItem()->text());
    list_->hide();
    setFocus(Qt::PopupFocusReason);
}

bool TsInplaceEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The open list has the focus, so these keys arrive here and not in keyPressEvent. Returning
    // true keeps the list from handling them as well.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CloseList(true);
            return true;
        }
        if (key == Qt::Key_Escape || key == Qt::Key_F4) {
            CloseList(false);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void TsInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    // The modifiers must match exactly: a plain Down or a Ctrl+F4 goes on to QLineEdit.
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    if ((altDown || f4) && HasListButton()) {
        OpenList();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TsInplaceEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TsInplaceEdit::PlaceButton()
{
    // The button is a square at the right edge: in an editor of 100 by 20 it starts at x = 80, and
    // the text keeps a right margin of 20.
    const int side = height();
    button_->setGeometry(width() - side, 0, side, side);
    // isVisibleTo asks whether the button would show once the editor does. isVisible would be
    // false while createEditor is still setting up the hidden editor, and the margin would be
    // lost.
    setTextMargins(0, 0, button_->isVisibleTo(this) ? side : 0, 0);
}

// --- TsGridDelegate ------------------------------------------------------------------------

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
            // The grid is the context object, so a call still queued when the grid is destroyed is
            // dropped. Handler and selected column are read when the call runs, not at the click.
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
    // Held by a QPointer, so Editor() turns to nullptr by itself once the editor is deleted.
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
    // setText also clears the modified flag, so later refreshes keep loading the model's value
    // until the user types.
    edit->StartText = text;
    edit->setText(text);
}

void TsGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<TsInplaceEdit*>(editor);
    // The comparison with StartText, unlike isModified, also notices an entry taken from the pick
    // list, since setText leaves the modified flag off.
    if (!edit || edit->isReadOnly() || edit->text() == edit->StartText)
        return;
    // StartText moves on only when the model accepts the value; a refused text still differs and
    // is offered again at the next commit.
    if (model->setData(index, edit->text(), Qt::EditRole))
        edit->StartText = edit->text();
}

void TsGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The resize that follows puts the button in place for the real cell size.
    editor->setGeometry(option.rect);
}

void TsGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Called by the view while it paints: a failing cell look is shown after the paint.
    GuardCallback([&] {
        QStyleOptionViewItem look(option);
        // Must run before the grid's look is applied, because it fills font, brush and text from
        // the model and would overwrite it.
        initStyleOption(&look, index);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool focused = index == grid_->currentIndex() && grid_->hasFocus();
        const TsGrid::CellLook cell = grid_->CellParams(index, selected, focused);
        // The grid decides the colours; the style only draws them.
        look.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        look.font = cell.font;
        look.backgroundBrush = QBrush(cell.background);
        // Without State_Selected the text is drawn in the Text role and not in HighlightedText, so
        // this one colour serves selected cells too.
        look.palette.setColor(QPalette::Text, cell.text);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &look, painter, widget);
    });
}
