#include "basis/CallbackGuard.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <exception>

namespace {

// Set from the failure that is queued until its box has been closed.
std::atomic_bool reportPending{false};

// The text of the last box shown. A view repaints once the box over it closes and
// would fail the same way again; the same failure is therefore shown only once.
QString& LastShown()
{
    static QString text;
    return text;
}

QString ReportKey(const Exception& error)
{
    return error.id() + QLatin1Char('\n') + error.message() + QLatin1Char('\n') + error.detail();
}

Exception CurrentAsException()
{
    try {
        throw;
    } catch (const Exception& error) {
        return error;
    } catch (const std::exception& error) {
        return Exception(QString::fromUtf8(error.what()));
    } catch (...) {
        return Exception(QStringLiteral("Unknown error"));
    }
}

} // namespace

CommandOutcome RunUserCommand(const std::function<void()>& command) noexcept
{
    try {
        command();
        return CommandOutcome::Done;
    } catch (const EAbort&) {
        return CommandOutcome::Aborted;
    } catch (...) {
        try {
            ShowError(QStringLiteral("XO"), QString(), CurrentAsException());
        } catch (...) {
            // A box that cannot be shown leaves the failure unshown, never the barrier.
        }
        return CommandOutcome::Failed;
    }
}

void ReportCaughtLater() noexcept
{
    try {
        try {
            throw;
        } catch (const EAbort&) {
            return;
        } catch (...) {
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || reportPending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            app,
            [error = CurrentAsException()] {
                const QString key = ReportKey(error);
                if (key == LastShown()) {
                    reportPending = false;
                    return;
                }
                LastShown() = key;
                try {
                    ShowError(QStringLiteral("XO"), QString(), error);
                } catch (...) {
                }
                reportPending = false;
            },
            Qt::QueuedConnection);
    } catch (...) {
        // Nothing may leave a guarded call; an error that cannot even be queued is lost.
    }
}
