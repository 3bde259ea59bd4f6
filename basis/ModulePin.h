#pragma once
// Keeps the file this code was linked into loaded until the process ends, even when
// the host unloads it: for threads of ours that may outlive the host's use of us.

#include <atomic>
#include <chrono>

// True when the loader keeps the module (nothing to do for an executable).
bool KeepThisModuleLoaded();

// Waits up to `bound` until `alive`, the count of such threads, is zero; true when it
// is (the unload).
bool WaitUntilNoneAlive(const std::atomic<int>& alive, std::chrono::milliseconds bound);
