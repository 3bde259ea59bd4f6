/*
 * Keeps buttons in a horizontal row without gaps, with the layout as the only record of them: new
 * ones enter at index 0, and listing or clearing reads the layout back.
 */
#include "forms/sNavToolBar.h"

#include <QHBoxLayout>

TsNavToolBar::TsNavToolBar(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setSizeConstraint(QLayout::SetMinimumSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TsNavToolBar::InsertInFront(QWidget* button)
{
    layout_->insertWidget(0, button, 0, Qt::AlignVCenter);
}

QList<QWidget*> TsNavToolBar::Buttons() const
{
    QList<QWidget*> buttons;
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* widget = layout_->itemAt(i)->widget())
            buttons.append(widget);
    return buttons;
}

void TsNavToolBar::RemoveAll()
{
    // Works on a separate list, because removing a widget shifts the layout's indexes.
    const QList<QWidget*> buttons = Buttons();
    for (QWidget* button : buttons) {
        layout_->removeWidget(button);
        delete button;
    }
}
