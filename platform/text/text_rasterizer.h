#pragma once

#include "platform/surface/text_object.h"
#include "platform/text/font_set.h"
#include "platform/text/text_layout.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zb {

// A text's coverage, ready for a texture: the box's top-left corner sits on a whole pixel, so drawing the bitmap
// at that corner plus (left, top) maps it 1:1 onto the frame.
struct TextBitmap
{
    int width = 0; // px; 0 when the text has no ink
    int height = 0; // px
    int left = 0; // px, the bitmap's left edge from the box's left edge (negative where ink overhangs)
    int top = 0; // px, from the box's top edge
    TextSize box; // the measured box, as measureText() gives it
    // Two bytes a pixel, top row first: the glyphs' coverage, then the outline's (the glyphs grown by half the
    // outline thickness, as a stroke centred on the glyph edges would reach). Both 0..255.
    std::vector<std::uint8_t> pixels;
};

// Turns text objects into coverage bitmaps with stb_truetype. Glyph images are kept by face, glyph, size and
// quarter-pixel phase, so a text that changes (a score counting up) is mostly copied from glyphs already made.
class TextRasterizer
{
public:
    explicit TextRasterizer(FontSet& fonts);

    // Colours and alpha play no part: the bitmap holds coverage only. out's storage is reused.
    void rasterize(const TextObject& text, TextBitmap& out);

    FontSet& fonts() { return m_fonts; }
    std::uint64_t fontsRevision() const { return m_fonts.revision(); }
    std::size_t glyphRasterizations() const { return m_glyphRasterizations; } // glyph images made so far
    std::size_t cachedGlyphs() const { return m_glyphs.size(); }

    static constexpr int kSubpixelSteps = 4; // horizontal glyph phases
    static constexpr std::size_t kMaxCachedGlyphs = 4096; // then the cache starts over

private:
    struct GlyphKey
    {
        const Font* font;
        int glyph;
        std::uint32_t sizeBits; // the float size's bits: sizes are compared exactly
        int phase; // 0 .. kSubpixelSteps - 1

        bool operator==(const GlyphKey&) const = default;
    };
    struct GlyphKeyHash
    {
        std::size_t operator()(const GlyphKey& key) const;
    };
    struct GlyphImage
    {
        int width = 0; // px
        int height = 0; // px
        int left = 0; // px from the pen position (whole pixel) to the image's left edge
        int top = 0; // px from the baseline to the image's top edge (negative: above)
        std::vector<std::uint8_t> coverage;
    };

    const GlyphImage& glyphImage(const PlacedGlyph& glyph, float sizePx, int phase);
    void grow(TextBitmap& out, float radius);

    FontSet& m_fonts;
    std::uint64_t m_fontRevision = 0;
    std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash> m_glyphs;
    std::size_t m_glyphRasterizations = 0;
    struct Placed
    {
        const GlyphImage* image; // nodes of m_glyphs stay put while it grows
        int x; // px, the image's left edge from the box's left edge
        int y; // px, its top edge from the box's top edge
    };
    struct KernelTap
    {
        int dx, dy; // px
        int weight; // 0..256
    };
    TextLayout m_layout; // scratch, kept for its storage
    std::vector<Placed> m_placed; // scratch
    std::vector<KernelTap> m_kernel; // scratch: the outline's reach
};

} // namespace zb
