/*
 * Brings the four widget services up in one order and takes them down in the reverse order.
 */
#include "basis/widgets/BasisWidgets.h"

void InstallBasisWidgets()
{
    InstallQtMsgBoxPresenter();
    InstallQtBusyCursor();
    InstallFocusColouring();
    InstallKeyStateTracking();
}

void UninstallBasisWidgets()
{
    UninstallKeyStateTracking();
    UninstallFocusColouring();
    UninstallQtBusyCursor();
    UninstallQtMsgBoxPresenter();
}
