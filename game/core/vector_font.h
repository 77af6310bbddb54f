#pragma once

#include "game/core/glow.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

// The game's own stroke font, so that text on the playfield glows like the ships. Each glyph is a list of straight
// strokes in a cell 4 units wide and 6 tall (y 0 at the top of the capitals, 6 at the baseline). There are no
// lower-case glyphs: text is upper-cased before layout.

namespace zb {

struct GlyphStroke
{
    float x1, y1, x2, y2; // font units
};

struct Glyph
{
    char32_t ch;
    int strokeCount;
    std::array<GlyphStroke, 12> strokes; // the first strokeCount are used

    std::span<const GlyphStroke> used() const { return { strokes.data(), static_cast<std::size_t>(strokeCount) }; }
};

// A-Z, 0-9, space, "-", ".", "!", "/", ":", "+", "&" and the copyright sign.
extern const std::array<Glyph, 45> VectorFont;

// The glyph of a character, or nullptr when the font has none.
const Glyph* findGlyph(char32_t ch);

// Lays text (UTF-8) out from x (left edge of the first cell) and y (top of the cells) at scale px per font unit,
// with spacing font units between cells. A character without a glyph leaves a blank cell. Colour flags are 0.
std::vector<ScreenSegment> textToSegments(
    std::string_view text, double x, double y, double scale, double spacing = 1.0);

// The same into a caller's list, reusing its storage.
void textToSegments(
    std::string_view text, double x, double y, double scale, double spacing, std::vector<ScreenSegment>& out);

// From the left edge of the first cell to the right edge of the last: characters * advance - spacing * scale.
double textWidth(std::string_view text, double scale, double spacing = 1.0);

// One line of glow text centred on the field, its cells' tops at `top`; `scratch` is the caller's, kept for its
// storage.
void drawCentredText(GraphicsLayer& layer, std::string_view text, double top, double scale, double spacing, Color color,
    std::vector<ScreenSegment>& scratch);

// Characters (code points) of UTF-8 text, as layout counts them.
std::size_t characterCount(std::string_view text);

} // namespace zb
