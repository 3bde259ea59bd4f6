/*
 * Turns exceptions from user commands into a message and a false result, and walks a form's focus
 * chain for its first usable tab stop.
 */
#include "forms/sGridUi.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"

#include <QWidget>

bool RunUserCommand(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& error) {
        ShowError(QStringLiteral("XO"), QString(), error);
    } catch (const std::exception& error) {
        MsgBox(QStringLiteral("XO"), QString(), QString::fromUtf8(error.what()));
    }
    return false;
}

QWidget* FirstTabStop(QWidget* form)
{
    if (!form)
        return nullptr;
    // The chain is a ring, so the walk ends on returning to the form, which must itself be a
    // window.
    for (QWidget* widget = form->nextInFocusChain(); widget && widget != form;
         widget = widget->nextInFocusChain()) {
        if (widget->window() != form || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (widget->isEnabled() && widget->isVisibleTo(form))
            return widget;
    }
    return nullptr;
}
