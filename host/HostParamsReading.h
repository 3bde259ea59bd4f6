#pragma once
// The one reading of a call's parameter text, for showform and for selhost's batch
// commands.

#include "basis/HostParams.h"

#include <QByteArrayView>

// Decodes the windows-1252 text and reads it into the call's settings; the decoded
// copy, which held the password, is wiped before it is freed.
THostParams ReadHostParams(QByteArrayView ansi);
