#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small writer of TrueType font files whose glyphs are straight-edged polygons only: no curves, no hinting
// instructions, no composite glyphs, no kerning. That is all a font made of strokes needs.

namespace zb::font {

struct FontPoint
{
    std::int16_t x, y; // font units, y up, baseline at 0
};

// One closed polygon. Outer contours run clockwise (TrueType's convention); overlapping clockwise contours add up
// under the non-zero rule, which is how the strokes of a glyph are unioned.
using Contour = std::vector<FontPoint>;

struct FontGlyph
{
    std::string name; // for reading the generator's output, not stored in the file
    std::vector<char32_t> codePoints; // characters mapped to this glyph; none for .notdef
    std::uint16_t advance = 0; // font units
    std::vector<Contour> contours;
};

struct FontDescription
{
    std::string family; // name ID 1
    std::string style; // name ID 2
    std::string version; // "1.000": name ID 5 reads "Version 1.000"
    std::string copyright; // name ID 0
    std::string vendor; // four characters for OS/2 achVendID
    std::uint16_t unitsPerEm = 1000;
    std::int16_t ascender = 800; // font units above the baseline, for hhea and OS/2 alike
    std::int16_t descender = -200; // font units, negative below the baseline
    std::int16_t capHeight = 700; // font units
    std::int16_t strokeWidth = 60; // font units; reported as the underline and strikeout thickness
    bool monospaced = false;
    // Seconds since 1904-01-01 for head.created and head.modified: fixed, so that the same glyphs give the same
    // bytes and a regenerated font can be compared with the committed one.
    std::int64_t timestamp = 0;
    std::vector<FontGlyph> glyphs; // glyph 0 must be .notdef
};

// The complete font file. Asserts on a description it cannot encode (no glyphs, a code point past U+FFFF, a
// character mapped twice).
std::vector<std::uint8_t> writeTrueType(const FontDescription& font);

} // namespace zb::font
