#pragma once
// The work behind the exported showform: copy the host's settings, run the
// selection dialog modally and keep its result text in the library's buffer.

#include "basis/HostParams.h"

#include <QString>
#include <cstdint>

// Returns the result text in a buffer the library owns until the next call or
// ReleaseHostEntry(). params may be null (an empty text).
const char* ShowFormEntry(std::uint32_t parent, const char* params);

// The host window handle of the call in progress; 0 outside a call.
std::uint32_t HostParentWindow();

// Copies Design, Zoom, Sprache, ProgTitle, Bedname, Mandname, MandPfad and Sprache
// again from the call's settings into the settings registry. A zoom outside 50 to 400
// percent is stored as 100, with a note on standard error.
void CopyHostSettings(const THostParams& params);

// Both first give count workers still running a bounded time to end.
// Frees the result buffer, takes the library's followers out of the application and
// frees the application the library created, if any (unload by dlclose).
void ReleaseHostEntry();
// The same at process exit, when static objects and part of Qt are gone already:
// frees the result buffer only.
void AbandonHostEntryAtExit();
