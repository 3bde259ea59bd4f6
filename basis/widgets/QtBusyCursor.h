#pragma once
// The Qt busy indicator: the wait cursor over the whole application while a
// BusyScope lasts.

#include "basis/BusyIndicator.h"

class QtBusyCursor : public BusyIndicator {
public:
    void begin() override;
    void end() override;
};

// Installs the program's one Qt busy cursor; Uninstall removes it again when it is
// still the current indicator.
void InstallQtBusyCursor();
void UninstallQtBusyCursor();
