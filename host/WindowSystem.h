#pragma once
// Whether a window system can be reached before Qt is asked to open one: Qt ends
// the process when its platform plugin cannot connect, and the library must never
// take its host down.

#include <QString>

// True when the platform Qt would pick can show windows. Otherwise false, with the
// reason in *why (when given).
bool WindowSystemReachable(QString* why = nullptr);
