// The library's exported entry and its load and unload steps.

#define ZADU_BUILDING_LIBRARY
#include "host/zaDuruvadev.h"

#include "basis/BasisDefs.h"
#include "host/HostEntry.h"

extern "C" ZADU_EXPORT const char* ZADU_CALL showform(uint32_t parent, const char* params)
{
    return ShowFormEntry(parent, params);
}

#include <cstdlib>

namespace {

// The unload runs once, on whichever way comes first. dlclose runs the destructor
// function before the library's static destructors, while everything is intact.
// Process exit runs the exit handlers first (static destructors of the library and
// of Qt among them) and the destructor function only after them; the handler
// registered at load runs among them, before Qt's own statics made earlier are
// destroyed, and leaves Qt objects alone.
bool unloaded = false;

void UnloadAtProcessExit()
{
    if (unloaded)
        return;
    unloaded = true;
    AbandonHostEntryAtExit();
    BasisFinalize();
}

// Loading the library sets the date formats and creates the settings registry;
// unloading frees the last result buffer and the registry.
__attribute__((constructor)) void LoadLibraryUnits()
{
    BasisInitialize();
    std::atexit(UnloadAtProcessExit);
}

__attribute__((destructor)) void UnloadLibraryUnits()
{
    if (unloaded)
        return;
    unloaded = true;
    ReleaseHostEntry();
    BasisFinalize();
}

} // namespace
