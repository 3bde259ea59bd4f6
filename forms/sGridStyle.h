#pragma once
// The grid style object: how a data cell of any grid of the library is
// highlighted. One style is installed for the whole library; the grids ask it
// for every cell they paint.
//
// DBGridEhStyle is the standard: a selected cell in the highlight colour with
// highlight text. TsDBGridEhStyle, the library's style, paints the cells of an
// active multi-selection in the colour of the setting StdHighColor instead, with
// the window text colour on light colours and the highlight text colour on dark
// ones.

#include "basis/Color.h"

#include <QColor>
#include <QPalette>

#include <memory>

struct GridCellColours {
    QColor background;
    QColor text;
};

class DBGridEhStyle {
public:
    virtual ~DBGridEhStyle() = default;
    // selected: the cell belongs to the grid's selection; multiSelection: the grid
    // lets the user select several rows.
    virtual void HighlightDataCellColor(const QPalette& palette, bool selected, bool multiSelection,
                                        GridCellColours& colours) const;
};

class TsDBGridEhStyle : public DBGridEhStyle {
public:
    void HighlightDataCellColor(const QPalette& palette, bool selected, bool multiSelection,
                                GridCellColours& colours) const override;
};

// (21 x blue + 174 x green + 61 x red) / 256, integer division.
int ColorBrightness(TColor color);
// The colour of the setting StdHighColor (lime when it names no colour).
TColor StdHighColor();

// The installed style; TsDBGridEhStyle until another one is installed.
const DBGridEhStyle& GridStyle();
// Installs a style and frees the previous one; nullptr brings the library's own back.
void SetGridStyle(std::unique_ptr<DBGridEhStyle> style);
