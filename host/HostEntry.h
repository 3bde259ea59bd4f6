#pragma once
// The work behind the exported showform: copy the host's settings, run the
// selection dialog modally and keep its result text in the library's buffer.

#include <QString>
#include <cstdint>

// Returns the result text in a buffer the library owns until the next call or
// ReleaseHostEntry(). params may be null (an empty text).
const char* ShowFormEntry(std::uint32_t parent, const char* params);

// The host window handle of the call in progress; 0 outside a call.
std::uint32_t HostParentWindow();

// Copies Design, Zoom, Sprache, ProgTitle, Bedname, Mandname, MandPfad and Sprache
// again from the parameter text into the settings registry.
void CopyHostSettings(const QString& params);

// Frees the result buffer and the application the library created, if any (unload).
void ReleaseHostEntry();
