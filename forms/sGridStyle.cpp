/*
 * Picks the background and text colours of a highlighted grid cell through one replaceable style
 * object. The base style takes both from the palette; the derived one defers to it unless the cell
 * is selected and multi-selection is on, and then uses a configured colour whose brightness
 * decides the text colour. Unselected cells keep the colours the caller passed in.
 */
#include "forms/sGridStyle.h"

#include "basis/BasisDefs.h"
#include "basis/widgets/QtColor.h"
#include "basis/TextHelpers.h"

namespace {

// The brightness of mid-grey: lighter colours take dark letters.
constexpr int kMidGreyBrightness = 128;

std::unique_ptr<DBGridEhStyle>& InstalledStyle()
{
    // Built on first use, so it does not depend on the order of static initialisation.
    static std::unique_ptr<DBGridEhStyle> style = std::make_unique<TsDBGridEhStyle>();
    return style;
}

} // namespace

void DBGridEhStyle::HighlightDataCellColor(const QPalette& palette, bool selected, bool multiSelection,
                                           GridCellColours& colours) const
{
    (void)multiSelection;
    if (!selected)
        return;
    colours.background = palette.color(QPalette::Highlight);
    colours.text = palette.color(QPalette::HighlightedText);
}

void TsDBGridEhStyle::HighlightDataCellColor(const QPalette& palette, bool selected, bool multiSelection,
                                             GridCellColours& colours) const
{
    if (!selected || !multiSelection) {
        DBGridEhStyle::HighlightDataCellColor(palette, selected, multiSelection, colours);
        return;
    }
    const TColor high = StdHighColor();
    colours.background = ToQColor(high);
    colours.text = ColorBrightness(high) > kMidGreyBrightness ? palette.color(QPalette::WindowText)
                                                             : palette.color(QPalette::HighlightedText);
}

int ColorBrightness(TColor color)
{
    const int red = color & 0xFF;
    const int green = (color >> 8) & 0xFF;
    const int blue = (color >> 16) & 0xFF;
    // The weights add up to 256, so white gives 255; pure green gives 174 * 255 / 256 = 173.
    return (21 * blue + 174 * green + 61 * red) / 256;
}

TColor StdHighColor()
{
    return TextToColor(BasisDefs->GetValue(QStringLiteral("StdHighColor")), clLime);
}

const DBGridEhStyle& GridStyle()
{
    return *InstalledStyle();
}

void SetGridStyle(std::unique_ptr<DBGridEhStyle> style)
{
    // The previous style is destroyed here, so references from GridStyle() must not be kept across
    // this call.
    InstalledStyle() = style ? std::move(style) : std::make_unique<TsDBGridEhStyle>();
}
