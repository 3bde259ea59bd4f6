/*
 * Walks a window's circular focus chain once to find its first usable tab stop.
 */
#include "forms/sGridUi.h"


#include <QWidget>

QWidget* FirstTabStop(QWidget* form)
{
    if (!form)
        return nullptr;
    for (QWidget* widget = form->nextInFocusChain(); widget && widget != form;
         widget = widget->nextInFocusChain()) {
        if (widget->window() != form || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // isVisibleTo can hold even before the form is shown.
        if (widget->isEnabled() && widget->isVisibleTo(form))
            return widget;
    }
    return nullptr;
}
