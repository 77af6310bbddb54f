/*
 * Turns a text object into a two-channel coverage bitmap. rasterize() lays the text out, gets each
 * glyph's image from glyphImage(), which caches it by face, glyph, exact size and quarter-pixel
 * phase, sums the images into one bitmap padded for the outline, and has grow() fill the outline
 * channel. The cache is emptied only at the start of rasterize(), so image pointers gathered
 * within one call stay valid.
 */
#include "platform/text/text_rasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <stb_truetype.h>

namespace zb {

std::size_t TextRasterizer::GlyphKeyHash::operator()(const GlyphKey& key) const
{
    std::size_t h = std::hash<const void*>()(key.font);
    // Each field is folded into the running hash in turn, so the order of the fields matters.
    const auto mix = [&](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(key.glyph));
    mix(key.sizeBits);
    mix(static_cast<std::size_t>(key.phase));
    return h;
}

TextRasterizer::TextRasterizer(FontSet& fonts)
    : m_fonts(fonts)
{
}

const TextRasterizer::GlyphImage& TextRasterizer::glyphImage(const PlacedGlyph& glyph, float sizePx, int phase)
{
    std::uint32_t sizeBits = 0;
    static_assert(sizeof sizeBits == sizeof sizePx);
    // Copying the bits compares sizes exactly, so two sizes that differ in any bit get separate
    // images.
    std::memcpy(&sizeBits, &sizePx, sizeof sizeBits);
    const GlyphKey key { glyph.font, glyph.glyph, sizeBits, phase };
    // try_emplace inserts a default image only when the key is new; an existing entry is returned
    // as it was first made.
    const auto [entry, added] = m_glyphs.try_emplace(key);
    GlyphImage& image = entry->second;
    if (!added)
        return image;

    const stbtt_fontinfo& info = glyph.font->info();
    // Phase 3 shifts the glyph right by 0.75 px before it is sampled.
    const float shift = static_cast<float>(phase) / kSubpixelSteps;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph.glyph, glyph.scale, glyph.scale, shift, 0.0f, &x0, &y0, &x1, &y1);
    image.left = x0;
    image.top = y0;
    image.width = std::max(x1 - x0, 0);
    image.height = std::max(y1 - y0, 0);
    // Glyphs without ink, such as a space, get an empty box; their entry stays cached with no
    // coverage.
    if (image.width > 0 && image.height > 0) {
        image.coverage.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
        stbtt_MakeGlyphBitmapSubpixel(&info, image.coverage.data(), image.width, image.height, image.width, glyph.scale,
            glyph.scale, shift, 0.0f, glyph.glyph);
    }
    ++m_glyphRasterizations;
    return image;
}

void TextRasterizer::rasterize(const TextObject& text, TextBitmap& out)
{
    // m_fontRevision starts at 0 while FontSet revisions start at 1, so the first call always
    // takes this branch.
    if (m_fontRevision != m_fonts.revision() || m_glyphs.size() > kMaxCachedGlyphs) {
        m_glyphs.clear(); // faces may be gone, and their addresses reused
        m_fontRevision = m_fonts.revision();
    }
    layoutText(m_fonts, text, m_layout);
    out.box = m_layout.size;
    out.width = out.height = out.left = out.top = 0;
    out.pixels.clear();

    // Whole-pixel baselines keep horizontal strokes on the pixel grid; horizontal positions keep a quarter pixel.
    m_placed.clear();
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    for (const PlacedGlyph& glyph : m_layout.glyphs) {
        const float whole = std::floor(glyph.x);
        int pen = static_cast<int>(whole);
        // glyph.x = 10.3 gives pen 10 and phase 1; glyph.x = 10.9 rounds to phase 4, which becomes
        // pen 11 and phase 0.
        int phase = static_cast<int>(std::lround((glyph.x - whole) * kSubpixelSteps));
        if (phase == kSubpixelSteps) {
            phase = 0;
            ++pen;
        }
        const GlyphImage& image = glyphImage(glyph, text.fontSizePx, phase);
        // Empty images add nothing to the bounds, so leading or trailing spaces do not widen the
        // bitmap.
        if (image.coverage.empty())
            continue;
        const int x = pen + image.left;
        const int y = static_cast<int>(std::lround(glyph.baseline)) + image.top;
        m_placed.push_back({ &image, x, y });
        xMin = std::min(xMin, x);
        yMin = std::min(yMin, y);
        xMax = std::max(xMax, x + image.width);
        yMax = std::max(yMax, y + image.height);
    }
    if (m_placed.empty())
        return;

    const float radius = std::max(text.strokeThickness, 0.0f) / 2.0f;
    // pad equals grow()'s reach, ceil(radius + 1): a thickness of 3 gives radius 1.5 and pad 3, so
    // the outline fits inside the bitmap.
    const int pad = radius > 0.0f ? static_cast<int>(std::ceil(radius)) + 1 : 0;
    out.left = xMin - pad;
    out.top = yMin - pad;
    out.width = xMax - xMin + 2 * pad;
    out.height = yMax - yMin + 2 * pad;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 2, 0);
    for (const Placed& placed : m_placed) {
        const GlyphImage& image = *placed.image;
        for (int row = 0; row < image.height; ++row) {
            const std::uint8_t* from = image.coverage.data() + static_cast<std::size_t>(row) * image.width;
            std::uint8_t* to = out.pixels.data()
                + (static_cast<std::size_t>(placed.y - out.top + row) * out.width + (placed.x - out.left)) * 2;
            // Added, not maxed: where two glyphs share an edge pixel, their partial coverages make it whole.
            for (int col = 0; col < image.width; ++col, to += 2)
                to[0] = static_cast<std::uint8_t>(std::min(255, to[0] + from[col]));
        }
    }
    if (radius > 0.0f)
        grow(out, radius);
}

// The outline channel: each pixel takes the strongest glyph coverage within reach, weakened where the reach ends
// inside a pixel, which approximates a stroke of the given radius around the glyph edges to within a pixel.
void TextRasterizer::grow(TextBitmap& out, float radius)
{
    // Beyond distance radius + 1 every weight is zero, so this reach covers all taps that count.
    const int reach = static_cast<int>(std::ceil(radius + 1.0f));
    m_kernel.clear();
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            // For radius 1.5, taps at distance 1 and 1.41 weigh 256, at 2 weigh 128, at 2.24 weigh
            // 68, and at 2.83 they are dropped.
            const float weight
                = std::clamp(radius + 1.0f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f);
            // The centre is left out because best already starts from the pixel's own coverage.
            if (weight > 0.0f && (dx || dy))
                m_kernel.push_back({ dx, dy, static_cast<int>(weight * 256.0f + 0.5f) });
        }
    const int w = out.width;
    const int h = out.height;
    std::uint8_t* px = out.pixels.data();
    // Only the coverage channel is read while the loop writes the outline channel, so a single
    // pass works in place without a copy.
    const auto fillAt = [&](int x, int y) { return int { px[(static_cast<std::size_t>(y) * w + x) * 2] }; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int best = fillAt(x, y);
            for (const KernelTap& tap : m_kernel) {
                if (best == 255)
                    break;
                const int sx = x + tap.dx, sy = y + tap.dy;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                    best = std::max(best, (fillAt(sx, sy) * tap.weight + 128) >> 8);
            }
            px[(static_cast<std::size_t>(y) * w + x) * 2 + 1] = static_cast<std::uint8_t>(std::min(best, 255));
        }
}

} // namespace zb
