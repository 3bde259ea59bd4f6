#pragma once
// The platform's colour numbers as Qt colours.

#include "basis/Color.h"

#include <QColor>

// clNone and clDefault (and any number outside $00000000..$00FFFFFF) give an invalid QColor.
QColor ToQColor(TColor color);
// An invalid QColor gives clNone.
TColor FromQColor(const QColor& color);
