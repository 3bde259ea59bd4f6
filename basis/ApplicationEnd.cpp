/*
 * Runs the whole end in one queued call: sendEvent returns only after the receivers have run, so
 * the stack event stays valid and quit() follows them.
 */
#include "basis/ApplicationEnd.h"

#include <QCoreApplication>
#include <QMetaObject>

void RequestApplicationEnd()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    QMetaObject::invokeMethod(
        application,
        [application] {
            QEvent request(kApplicationEndRequest);
            QCoreApplication::sendEvent(application, &request);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}
