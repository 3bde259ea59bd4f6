#include "host/EndRequestWatch.h"

#include "basis/ApplicationEnd.h"

#include <QApplication>
#include <QDialog>

EndRequestWatch::EndRequestWatch(QDialog& dialog) : dialog_(&dialog)
{
    QCoreApplication::instance()->installEventFilter(this);
}

EndRequestWatch::~EndRequestWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool EndRequestWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == kApplicationEndRequest)
        CloseModalDialogs();
    // Others may watch for the request too.
    return false;
}

// Everything modal above the call's dialog was opened by the library during the call.
// Each closed one leaves its own event loop once control gets back to it; one that
// refuses to close stops the walk rather than loop.
void EndRequestWatch::CloseModalDialogs()
{
    while (dialog_ && dialog_->isVisible()) {
        const QPointer<QWidget> top = QApplication::activeModalWidget();
        if (!top)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(top.data()))
            dialog->reject();
        else
            top->close();
        if (top && top->isVisible())
            return;
    }
}
