/*
 * Translates colour numbers to text and names back to numbers by searching one table from the
 * front. Where two names share a number the earlier one is written: "clLtGray" is read as the
 * number of clSilver and comes back as "clSilver".
 */
#include "basis/Color.h"
#include "basis/Names.h"

#include <array>

namespace {

struct NamedColor {
    TColor color;
    const char* name;
};

// The first entry of a colour is its name when written; the later ones are read only.
constexpr std::array<NamedColor, 24> kNamedColors = {{
    {clBlack, "clBlack"},     {clMaroon, "clMaroon"},         {clGreen, "clGreen"},     {clOlive, "clOlive"},
    {clNavy, "clNavy"},       {clPurple, "clPurple"},         {clTeal, "clTeal"},       {clGray, "clGray"},
    {clSilver, "clSilver"},   {clRed, "clRed"},               {clLime, "clLime"},       {clYellow, "clYellow"},
    {clBlue, "clBlue"},       {clFuchsia, "clFuchsia"},       {clAqua, "clAqua"},       {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},     {clMedGray, "clMedGray"},
    {clNone, "clNone"},       {clDefault, "clDefault"},       {clSilver, "clLtGray"},   {clGray, "clDkGray"},
}};

} // namespace

QString ColorToText(TColor color)
{
    for (const NamedColor& entry : kNamedColors) {
        if (entry.color == color)
            return QLatin1String(entry.name);
    }
    // The unsigned cast keeps a negative number at eight hex digits: -1 gives "$FFFFFFFF", and
    // 0x123456 gives "$00123456".
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool ColorFromName(const QString& name, TColor& color)
{
    // Only names are matched, not the "$" form that ColorToText may write. Without a match the
    // caller's color keeps its value.
    for (const NamedColor& entry : kNamedColors) {
        if (SameName(name, QLatin1String(entry.name))) {
            color = entry.color;
            return true;
        }
    }
    return false;
}
