/*
 * Delivers each event inside a try block: EAbort ends silently, other exceptions end in a message
 * box.
 */
#include "host/LibraryApplication.h"

#include "basis/Exceptions.h"
#include "basis/MsgBox.h"

bool LibraryApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        ShowError(QStringLiteral("X"), QString(), e);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("X"), QString(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MsgBox(QStringLiteral("X"), QString(), QStringLiteral("Unbekannter Fehler"));
    }
    // After an exception the event counts as not handled.
    return false;
}
