#pragma once
// Keeps the file this code was linked into loaded until the process ends, even when
// the host unloads it: for threads of ours that may outlive the host's use of us.

// True when the loader keeps the module (nothing to do for an executable).
bool KeepThisModuleLoaded();
