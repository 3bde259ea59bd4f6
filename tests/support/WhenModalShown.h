#pragma once
// Runs an action on a modal dialog of type Dialog once a call that shows it (exec,
// showform, EditFieldList ...) has put it on screen: the test arms it, then calls.
//
// A watch belongs to the test that armed it: once that test ends (the test main
// counts finished tests) it stops, so its captures never outlive the test. A dialog
// the action leaves open after a failed check is rejected, so the test fails
// instead of waiting in the dialog's loop for ever; so is one the action leaves open
// at all (a QtTest check that fails outside QtTest only returns). WaitUntil turns the
// event loop until a condition holds or a generous limit passes.

#include "forms/sForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline bool WaitUntil(const std::function<bool()>& condition, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Bumped by the test main after every test.
inline int& ModalWatchGeneration()
{
    static int generation = 0;
    return generation;
}

namespace modalwatch {

// A form of the framework turns the event loop during its first-show step; an action
// run inside that step would wait for work that starts only after it, so the watch
// waits until the step has ended.
inline bool FirstShowOver(const QObject* dialog)
{
    return !dialog->inherits("TsForm") || !static_cast<const TsForm*>(dialog)->FirstShowPending;
}

template <class Dialog>
bool Matches(Dialog* dialog, const char* objectName)
{
    return dialog && dialog->isVisible() && (!objectName || dialog->objectName() == QLatin1String(objectName))
        && FirstShowOver(dialog);
}

template <class Dialog>
void RunOn(Dialog& dialog, const std::function<void(Dialog&)>& action)
{
    action(dialog);
    if (!dialog.isVisible())
        return;
    ADD_FAILURE() << "the action left the dialog " << dialog.metaObject()->className() << " open";
    dialog.reject();
}

} // namespace modalwatch

template <class Dialog>
void WhenModalShown(std::function<void(Dialog&)> action, const char* objectName = nullptr)
{
    const int generation = ModalWatchGeneration();
    // The pending timer holds the poll; the poll knows itself only weakly, so it dies when it stops.
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [=] {
        if (generation != ModalWatchGeneration())
            return;
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (modalwatch::Matches(dialog, objectName))
            modalwatch::RunOn(*dialog, action);
        else
            QTimer::singleShot(10, [again = self.lock()] { (*again)(); });
    };
    QTimer::singleShot(10, [poll] { (*poll)(); });
}

// The scoped form: the watch also ends with the returned object, whether the dialog came or not.
template <class Dialog>
[[nodiscard]] std::unique_ptr<QTimer> WhenModal(const char* objectName, std::function<void(Dialog&)> action)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QTimer* timer = poll.get();
    const int generation = ModalWatchGeneration();
    QObject::connect(timer, &QTimer::timeout, [timer, objectName, action, generation] {
        if (generation != ModalWatchGeneration()) {
            timer->stop();
            return;
        }
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!modalwatch::Matches(dialog, objectName))
            return;
        timer->stop();
        modalwatch::RunOn(*dialog, action);
    });
    poll->start();
    return poll;
}
