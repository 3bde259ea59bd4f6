#pragma once
// Small pieces that the navigator bar and the grid share: running a user
// command so that its failure is shown instead of escaping into the event loop,
// and finding the control a form would focus first.

#include <QString>

#include <functional>

class QWidget;

// Runs a command started by the user (a click, a key, a timer tick). EAbort ends
// it silently; any other error is shown as an error box with its own text, the
// way the platform's general error display shows what no handler caught. Returns
// false when the command failed.
bool RunUserCommand(const std::function<void()>& command);

// The first control of the form in tab order that can take the focus and is a
// tab stop; nullptr when there is none.
QWidget* FirstTabStop(QWidget* form);
