/*
 * A line editor with an optional button at its right edge, which either emits a signal or toggles
 * a pick list. The style given to SetEditStyle decides the button's look and what EditButtonClick
 * does. The list is created at the first opening and refilled at each one; a click on an item or a
 * key caught in eventFilter ends in CloseList, which copies an accepted entry into the editor.
 */
#include "forms/sInplaceEdit.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>

// --- TsInplaceEdit ---------------------------------------------------------------------

TsInplaceEdit::TsInplaceEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this))
{
    setFrame(false);
    button_->setObjectName(QStringLiteral("EditButton"));
    // A click on the button leaves the keyboard focus where it is.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->hide();
    connect(button_, &QToolButton::clicked, this, &TsInplaceEdit::EditButtonClick);
}

void TsInplaceEdit::SetEditStyle(int style)
{
    editStyle_ = style;
    const bool withButton = style == esEllipsis || HasListButton();
    button_->setText(style == esEllipsis ? QStringLiteral("…") : QString());
    button_->setArrowType(HasListButton() ? Qt::DownArrow : Qt::NoArrow);
    button_->setVisible(withButton);
    // Comes after setVisible, because the text margin depends on whether the button shows.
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
    // Compares whole entries without regard to case. With no match the first row becomes current,
    // so Enter then takes the first entry.
    const QList<QListWidgetItem*> matches = list_->findItems(text(), Qt::MatchFixedString);
    list_->setCurrentRow(matches.isEmpty() ? 0 : list_->row(matches.first()));
    // With dropDownRows_ at 8, three entries give 3 rows and twenty give 8; an empty list still
    // gets one.
    const int rows = std::max(1, std::min(dropDownRows_, int(pickList_.size())));
    // An empty list has a size hint of -1, so the font height stands in.
    const int rowHeight = std::max(list_->sizeHintForRow(0), fontMetrics().height());
    list_->resize(width(), rows * rowHeight + 2 * list_->frameWidth());
    list_->move(mapToGlobal(QPoint(0, height())));
    list_->show();
    list_->setFocus(Qt::PopupFocusReason);
}

void TsInplaceEdit::CloseList(bool accept)
{
    if (!list_)
        return;
    // Without a current item, as in an empty list, the text stays as it was.
    if (accept && list_->currentItem())
        setText(list_->currentItem()->text());
    list_->hide();
    setFocus(Qt::PopupFocusReason);
}

bool TsInplaceEdit::eventFilter(QObject* watched, QEvent* event)
{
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
    const int side = height();
    button_->setGeometry(width() - side, 0, side, side);
    // isVisibleTo counts the button even while the editor itself is still hidden, so the margin is
    // right before the first show. At 100 by 20 the button starts at x = 80 and the text keeps 20
    // pixels clear.
    setTextMargins(0, 0, button_->isVisibleTo(this) ? side : 0, 0);
}
