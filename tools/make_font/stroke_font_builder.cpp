#include "tools/make_font/stroke_font_builder.h"

#include "game/core/vector_font.h"

#include <cmath>
#include <string>

namespace zb::font {
namespace {

using M = HyperspaceMetrics;

struct Vec
{
    double x, y;
};

// Stroke-font units (y down from the cap line) to font units (y up from the baseline).
Vec toFontUnits(double x, double y)
{
    return { M::kCellLeft + x * M::kUnit, (6.0 - y) * M::kUnit };
}

FontPoint rounded(Vec v)
{
    return { static_cast<std::int16_t>(std::lround(v.x)), static_cast<std::int16_t>(std::lround(v.y)) };
}

// The band around one stroke, reaching half the stroke width past each end: where two strokes meet at a corner,
// the square ends fill the corner. A stroke of no length becomes a square dot.
Contour strokeBand(const GlyphStroke& stroke)
{
    const Vec a = toFontUnits(stroke.x1, stroke.y1);
    const Vec b = toFontUnits(stroke.x2, stroke.y2);
    const double half = M::kStrokeWidth / 2.0;
    Vec along { b.x - a.x, b.y - a.y };
    const double length = std::hypot(along.x, along.y);
    along = length > 0.0 ? Vec { along.x / length, along.y / length } : Vec { 1.0, 0.0 };
    const Vec across { -along.y, along.x };
    const auto corner = [&](Vec p, double s, double t) {
        return rounded(
            { p.x + along.x * s * half + across.x * t * half, p.y + along.y * s * half + across.y * t * half });
    };
    // a - along + across, b + along + across, b + along - across, a - along - across: with `across` to the left
    // of `along`, this runs clockwise in the y-up font space, TrueType's direction for filled contours.
    return { corner(a, -1, 1), corner(b, 1, 1), corner(b, 1, -1), corner(a, -1, -1) };
}

std::string glyphName(char32_t ch)
{
    if (ch == U' ')
        return "space";
    if (ch == U'\u00A9')
        return "copyright";
    return std::string(1, static_cast<char>(ch));
}

} // namespace

FontDescription hyperspaceFont()
{
    FontDescription font;
    font.family = "Hyperspace";
    font.style = "Regular";
    font.version = "1.000";
    font.copyright = "Made for Zenoblast from the game's own stroke glyphs";
    font.vendor = "ZNBL";
    font.unitsPerEm = M::kUnitsPerEm;
    font.ascender = M::kAscender;
    font.descender = M::kDescender;
    font.capHeight = M::kCapHeight;
    font.strokeWidth = M::kStrokeWidth;
    font.monospaced = true;
    font.timestamp = 3818534400; // 2025-01-01T00:00:00Z in seconds since 1904

    // An empty .notdef with a full cell: a character the font lacks leaves a blank cell, as in the stroke font.
    font.glyphs.push_back({ ".notdef", {}, M::kAdvance, {} });
    for (const Glyph& source : VectorFont) {
        FontGlyph glyph { glyphName(source.ch), { source.ch }, M::kAdvance, {} };
        if (source.ch >= U'A' && source.ch <= U'Z')
            glyph.codePoints.push_back(source.ch - U'A' + U'a');
        for (const GlyphStroke& stroke : source.used())
            glyph.contours.push_back(strokeBand(stroke));
        font.glyphs.push_back(std::move(glyph));
    }
    return font;
}

} // namespace zb::font
