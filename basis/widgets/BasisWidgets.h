#pragma once
// The widget half of the basis unit: the Qt message box, the focus colouring and
// the key state. The host installs it once after creating the application.
#include "basis/widgets/FocusColouring.h"
#include "basis/widgets/KeyState.h"
#include "basis/widgets/QtBusyCursor.h"
#include "basis/widgets/QtMsgBoxPresenter.h"

// Installs the Qt presenter, the busy cursor, the focus colouring and the key tracking.
void InstallBasisWidgets();
// Undoes InstallBasisWidgets; without the Qt presenter MsgBox answers its default button.
void UninstallBasisWidgets();
