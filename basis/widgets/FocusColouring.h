#pragma once
// Focus colouring: whichever edit field of the framework receives the focus is
// painted in the highlight colour (setting StdHighColor) until it loses it again.
// Follows QApplication::focusChanged; the state lives in BasisDefs.

class QWidget;

// Takes over the focus changes of the application and runs the handling once.
void InstallFocusColouring();
// Stops following focus changes and gives a still painted control its colour back.
void UninstallFocusColouring();
bool FocusColouringInstalled();

// The handling for a newly focused control (nullptr when the focus left the program).
void ActiveControlChanged(QWidget* focused);
