#pragma once

#include "tools/make_font/truetype_writer.h"

// Turns the game's stroke glyphs into the outlines of the "Hyperspace" font: every stroke becomes a filled band of
// a fixed width with square ends, and the bands of a glyph overlap into one shape under the non-zero rule.

namespace zb::font {

// The geometry of the font, in font units. The stroke font's cell is 4 units wide and 6 tall with 1 unit between
// cells; here one unit is kUnit font units, so a cap is 720 units tall (0.72 em) and every advance is 5 units.
struct HyperspaceMetrics
{
    static constexpr int kUnitsPerEm = 1000;
    static constexpr int kUnit = 120; // font units per stroke-font unit
    static constexpr int kCapHeight = 6 * kUnit;
    static constexpr int kAdvance = 5 * kUnit; // the cell and the space after it
    static constexpr int kCellLeft = kUnit / 2; // half the spacing on each side of the cell
    static constexpr int kStrokeWidth = 72; // 0.6 stroke-font units
    // The caps sit in the middle of the line box, so a text placed by its centre looks centred.
    static constexpr int kAscender = 900;
    static constexpr int kDescender = kCapHeight - kAscender;
};

// The complete description: .notdef, then the stroke font's glyphs in table order, lower-case letters mapped to
// the capitals' glyphs.
FontDescription hyperspaceFont();

} // namespace zb::font
