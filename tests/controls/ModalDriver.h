#pragma once
// Drives a modal dialog that a call is about to open: when a modal widget of the
// given object name appears, the action runs on it (inside the dialog's own loop).
// WaitUntil turns the event loop until a condition holds or a generous limit passes.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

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

// The watch ends with the returned object, whether the dialog came or not.
template <typename Dialog>
[[nodiscard]] std::unique_ptr<QTimer> WhenModal(const char* objectName, std::function<void(Dialog&)> action)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, objectName, action] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog || dialog->objectName() != QLatin1String(objectName) || !dialog->isVisible())
            return;
        timer->stop();
        action(*dialog);
    });
    poll->start();
    return poll;
}
