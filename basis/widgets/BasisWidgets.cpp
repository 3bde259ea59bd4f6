#include "basis/widgets/BasisWidgets.h"

void InstallBasisWidgets()
{
    InstallQtMsgBoxPresenter();
    InstallFocusColouring();
    InstallKeyStateTracking();
}

void UninstallBasisWidgets()
{
    UninstallKeyStateTracking();
    UninstallFocusColouring();
    UninstallQtMsgBoxPresenter();
}
