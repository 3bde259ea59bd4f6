// The library's exported entry and its load and unload steps.

#define ZADU_BUILDING_LIBRARY
#include "host/zaDuruvadev.h"

#include "basis/BasisDefs.h"
#include "host/HostEntry.h"

extern "C" ZADU_EXPORT const char* ZADU_CALL showform(uint32_t parent, const char* params)
{
    return ShowFormEntry(parent, params);
}

namespace {

// Loading the library sets the date formats and creates the settings registry;
// unloading frees the last result buffer and the registry.
__attribute__((constructor)) void LoadLibraryUnits() { BasisInitialize(); }

__attribute__((destructor)) void UnloadLibraryUnits()
{
    ReleaseHostEntry();
    BasisFinalize();
}

} // namespace
