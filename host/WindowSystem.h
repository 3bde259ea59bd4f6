#pragma once
// Whether a window system can be reached before Qt is asked to open one: Qt ends
// the process when its platform plugin cannot connect, and the library must never
// take its host down.

#include <QString>

// True when one of the platforms Qt would try has a plugin that loads and a display
// that accepts the host: for X a real connection with the host's authorization, for
// Wayland its socket. Otherwise false, with the reason in *why (when given).
bool WindowSystemReachable(QString* why = nullptr);
