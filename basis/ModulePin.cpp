#include "basis/ModulePin.h"

#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#endif

bool KeepThisModuleLoaded()
{
#if defined(__unix__) || defined(__APPLE__)
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KeepThisModuleLoaded), &info) == 0 || info.dli_fname == nullptr)
        return false;
    // A second reference that is never given back; NODELETE also outlasts a host
    // that closes its own handle more than once.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#else
    return false;
#endif
}

bool WaitUntilNoneAlive(const std::atomic<int>& alive, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (alive.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
