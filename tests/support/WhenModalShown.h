#pragma once
// Runs an action on a modal dialog of type Dialog once a call that shows it (exec,
// showform, EditFieldList ...) has put it on screen: the test arms it, then calls.

#include <QApplication>
#include <QTimer>

#include <functional>

template <class Dialog>
void WhenModalShown(std::function<void(Dialog&)> action)
{
    QTimer::singleShot(10, [action] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
            action(*dialog);
        else
            WhenModalShown<Dialog>(action);
    });
}
