#pragma once

#include "platform/surface/text_object.h"
#include "platform/text/font_set.h"

#include <vector>

namespace zb {

// The box a text object occupies, which its origin is a fraction of: as wide as the longest line's advances and
// as tall as its lines (ascent to descent of the text's own face), both grown by the outline's thickness.
struct TextSize
{
    float width = 0.0f; // px
    float height = 0.0f; // px
};

// Measures with the face metrics only: no GL, no rasterising, no allocation once the faces are loaded. Empty text
// measures 0 x 0.
TextSize measureText(FontSet& fonts, const TextObject& text);
TextSize measureText(const TextObject& text); // with defaultFontSet(), as the renderer draws it

// One glyph of a laid-out text.
struct PlacedGlyph
{
    const Font* font = nullptr;
    int glyph = 0;
    float scale = 0.0f; // px per font unit
    float x = 0.0f; // px, the pen position from the box's left edge
    float baseline = 0.0f; // px, from the box's top edge
};

struct TextLayout
{
    std::vector<PlacedGlyph> glyphs; // every character, in reading order, ink or not
    TextSize size;
};

// Lays text out from the box's top-left corner into out, reusing its storage.
void layoutText(FontSet& fonts, const TextObject& text, TextLayout& out);

} // namespace zb
