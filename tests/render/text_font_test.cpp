// The committed "Hyperspace" font: that it is what the generator makes from the stroke glyphs, that stb_truetype
// reads it, and that its outlines cover exactly the strokes of the game's own font.

#include "game/core/vector_font.h"
#include "tests/render/text_fonts.h"
#include "tests/support/case_name.h"
#include "tools/make_font/stroke_font_builder.h"
#include "tools/make_font/truetype_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stb_truetype.h>
#include <string>
#include <vector>

namespace zb::test {
namespace {

using M = font::HyperspaceMetrics;

std::vector<std::uint8_t> committedFont()
{
    std::ifstream in(kHyperspacePath, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

class HyperspaceFont : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bytes.empty()) << "cannot read " << kHyperspacePath;
        ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)));
    }

    std::string name(int id) const
    {
        int length = 0;
        const char* utf16 = stbtt_GetFontNameString(
            &info, &length, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, id);
        std::string ascii;
        for (int i = 1; utf16 && i < length; i += 2)
            ascii += utf16[i];
        return ascii;
    }

    std::vector<std::uint8_t> bytes = committedFont();
    stbtt_fontinfo info {};
};

TEST_F(HyperspaceFont, CommittedFileIsTheGeneratorsOutput)
{
    EXPECT_TRUE(bytes == font::writeTrueType(font::hyperspaceFont()))
        << "assets/fonts/hyperspace.ttf is stale: run tools/make_font/make_font.sh and commit the result";
}

TEST_F(HyperspaceFont, NamesItsFamilyAndStyle)
{
    EXPECT_EQ(name(1), "Hyperspace");
    EXPECT_EQ(name(2), "Regular");
    EXPECT_EQ(name(4), "Hyperspace Regular");
    EXPECT_EQ(name(6), "Hyperspace-Regular");
    EXPECT_GE(stbtt_FindMatchingFont(bytes.data(), "Hyperspace", STBTT_MACSTYLE_NONE), 0);
}

TEST_F(HyperspaceFont, LineMetricsCentreTheCapitalsInTheLineBox)
{
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    EXPECT_EQ(ascent, 900);
    EXPECT_EQ(descent, -180);
    EXPECT_EQ(gap, 0);
    EXPECT_EQ(ascent + descent, M::kCapHeight) << "cap line and baseline equally far from the box's edges";
    EXPECT_FLOAT_EQ(stbtt_ScaleForMappingEmToPixels(&info, 1000.0f), 1.0f) << "1000 units per em";
}

TEST_F(HyperspaceFont, EveryStrokeGlyphHasACellWideGlyphAndLowerCaseSharesTheCapitals)
{
    std::vector<int> seen;
    for (const Glyph& source : VectorFont) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(source.ch));
        const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(source.ch));
        ASSERT_NE(glyph, 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), glyph), 0) << "each character has a glyph of its own";
        seen.push_back(glyph);
        if (source.ch >= U'A' && source.ch <= U'Z') {
            EXPECT_EQ(stbtt_FindGlyphIndex(&info, static_cast<int>(source.ch - U'A' + U'a')), glyph);
        }

        // The stroke font's advance is its 4-unit cell plus 1 unit of spacing, at 6 units to the cap height.
        int advance = 0, leftBearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &leftBearing);
        EXPECT_EQ(advance * 6, M::kCapHeight * 5);

        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const bool drawn = stbtt_GetGlyphBox(&info, glyph, &x0, &y0, &x1, &y1) && !stbtt_IsGlyphEmpty(&info, glyph);
        EXPECT_EQ(drawn, source.strokeCount > 0);
        if (!drawn)
            continue;
        // A square end on a diagonal stroke reaches furthest with its corner: half the width times root two.
        const int half = static_cast<int>(std::ceil(M::kStrokeWidth / 2.0 * std::sqrt(2.0)));
        EXPECT_GE(x0, M::kCellLeft - half);
        EXPECT_LE(x1, M::kCellLeft + 4 * M::kUnit + half);
        EXPECT_GT(x0, 0) << "ink stays clear of the neighbouring cells";
        EXPECT_LT(x1, advance);
        EXPECT_GE(y0, -half);
        EXPECT_LE(y1, M::kCapHeight + half);
    }
    EXPECT_EQ(seen.size(), 45u);
    EXPECT_EQ(stbtt_FindGlyphIndex(&info, 0x25C6), 0) << "the diamond comes from the fallback font";
    EXPECT_EQ(stbtt_FindGlyphIndex(&info, ','), 0);
}

// Distance from p to the segment a-b.
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

struct GlyphCase
{
    std::string name;
    const Glyph* glyph;
};

std::vector<GlyphCase> drawnGlyphs()
{
    std::vector<GlyphCase> cases;
    for (const Glyph& glyph : VectorFont) {
        if (glyph.strokeCount == 0)
            continue;
        std::string name;
        if ((glyph.ch >= U'A' && glyph.ch <= U'Z') || (glyph.ch >= U'0' && glyph.ch <= U'9'))
            name = std::string("char_") + static_cast<char>(glyph.ch);
        else
            name = "U" + std::to_string(static_cast<unsigned>(glyph.ch));
        cases.push_back({ name, &glyph });
    }
    return cases;
}

class HyperspaceOutline : public HyperspaceFont, public testing::WithParamInterface<GlyphCase>
{
};

// Rasterised large, every glyph is solid within its strokes (square ends included, so corners are filled) and
// empty away from them: overlapping bands add up instead of cancelling, and no band is missing or misplaced.
TEST_P(HyperspaceOutline, CoversItsStrokesAndNothingElse)
{
    const Glyph& source = *GetParam().glyph;
    const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(source.ch));
    constexpr double kPxPerUnit = 12.0;
    const float scale = static_cast<float>(kPxPerUnit / M::kUnit);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    std::vector<unsigned char> coverage(static_cast<std::size_t>(w * h));
    stbtt_MakeGlyphBitmap(&info, coverage.data(), w, h, w, scale, scale, glyph);

    const double half = M::kStrokeWidth / 2.0 / M::kUnit * kPxPerUnit; // px
    int solid = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The pixel centre in stroke-font units: the bitmap's (0, 0) is the glyph box's top-left, y down from
            // the baseline at y0 px above the box top.
            const double fx = (x + x0 + 0.5) / kPxPerUnit - M::kCellLeft / static_cast<double>(M::kUnit);
            const double fy = 6.0 + (y + y0 + 0.5) / kPxPerUnit;
            double nearest = 1e9;
            for (const GlyphStroke& s : source.used())
                nearest = std::min(nearest, distanceToSegment(fx, fy, s.x1, s.y1, s.x2, s.y2) * kPxPerUnit);
            // Within the band: solid. Beyond the corners of the square ends (half the width diagonally past an
            // end point): empty. The edge pixels between are left alone.
            const int value = coverage[static_cast<std::size_t>(y * w + x)];
            if (nearest < half - 1.0) {
                EXPECT_GE(value, 250) << "a hole at (" << fx << ", " << fy << ") units";
                ++solid;
            } else if (nearest > half * std::sqrt(2.0) + 1.0) {
                EXPECT_EQ(value, 0) << "ink at (" << fx << ", " << fy << ") units, " << nearest << " px from a stroke";
            }
        }
    EXPECT_GT(solid, 0);
}

INSTANTIATE_TEST_SUITE_P(AllGlyphs, HyperspaceOutline, testing::ValuesIn(drawnGlyphs()), CaseName());

} // namespace
} // namespace zb::test
