#include "basis/ModulePin.h"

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
