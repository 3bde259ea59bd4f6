#pragma once
// The orderly end of the application, asked through the application object. The
// library never ends the process: whoever runs the application's event loop ends it,
// and whoever shows modal dialogs closes them.

#include <QEvent>

// Sent to the application object before its quit() is asked. A fixed number, so that
// a request from any module of the process is understood by every watcher.
constexpr QEvent::Type kApplicationEndRequest = QEvent::Type(QEvent::User + 0x0E1D);

// Queued on the application object, so that the step that asked unwinds first. Then
// the request is sent to the application, whose watchers end their modal dialogs, and
// quit() ends the application's own event loop if one runs (it does nothing otherwise).
void RequestApplicationEnd();
