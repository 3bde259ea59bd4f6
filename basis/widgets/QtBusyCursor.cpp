/*
 * Pushes a wait cursor onto Qt's override cursor stack in begin and pops one entry in end, so
 * nested pairs balance.
 */
#include "basis/widgets/QtBusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

void QtBusyCursor::begin()
{
    // Only a GUI application has a cursor to change.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtBusyCursor::end()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

namespace {

QtBusyCursor& programCursor()
{
    // One instance for the whole run, so its address tells whether it is still the installed
    // indicator.
    static QtBusyCursor cursor;
    return cursor;
}

} // namespace

void InstallQtBusyCursor() { SetBusyIndicator(&programCursor()); }

void UninstallQtBusyCursor()
{
    if (CurrentBusyIndicator() == &programCursor())
        SetBusyIndicator(nullptr);
}
