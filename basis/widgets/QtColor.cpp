/*
 * Converts between colour numbers with red in the lowest byte and QColor; 0x804020 is red 32,
 * green 64, blue 128.
 */
#include "basis/widgets/QtColor.h"

QColor ToQColor(TColor color)
{
    if (color < 0 || color > 0xFFFFFF)
        return {};
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}
