#pragma once
// TColor is the platform's 32-bit colour number: $00BBGGRR ("clRed" is $0000FF).

#include <QColor>
#include <QString>
#include <cstdint>

using TColor = std::int32_t;

inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clRed = 0x0000FF;

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// The platform colour name ("clLime") of a colour, or "$00BBGGRR" when it has none.
QString ColorToText(TColor color);
