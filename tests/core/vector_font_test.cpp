/*
 * Checks the stroke font: which 45 characters it holds (26 letters, 10 digits and 9 signs), that
 * every stroke lies in a 4 by 6 cell on half units, the stroke counts of some glyphs, and the
 * layout done by textWidth and textToSegments. The width cases follow one rule: advance is (4 +
 * spacing) times scale, and a text of n characters is n advances less one spacing times scale.
 */
#include "game/core/vector_font.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace zb {
namespace {

TEST(VectorFont, HoldsExactlyTheFortyFiveCharacters)
{
    std::set<char32_t> chars;
    for (const Glyph& g : VectorFont)
        chars.insert(g.ch);
    std::set<char32_t> expected;
    for (char32_t c = U'A'; c <= U'Z'; ++c)
        expected.insert(c);
    for (char32_t c = U'0'; c <= U'9'; ++c)
        expected.insert(c);
    for (char32_t c : std::u32string_view(U" -.!/:+&\u00A9"))
        expected.insert(c);
    EXPECT_EQ(chars, expected);
    // findGlyph does no case folding, yet textToSegments lays out lower case like upper case.
    EXPECT_EQ(findGlyph(U'a'), nullptr);
}

TEST(VectorFont, StrokesStayInTheCellOnHalfUnits)
{
    for (const Glyph& g : VectorFont)
        for (const GlyphStroke& s : g.used()) {
            for (float v : { s.x1, s.x2 })
                EXPECT_TRUE(v >= 0 && v <= 4) << char(g.ch);
            for (float v : { s.y1, s.y2 })
                EXPECT_TRUE(v >= 0 && v <= 6) << char(g.ch);
            if (g.ch == U'A' && s.y1 == s.y2)
                continue; // the cross-bar at y 3.6 from x 0.8 to 3.2
            // v is a multiple of 0.5 exactly when twice v is a whole number.
            for (float v : { s.x1, s.y1, s.x2, s.y2 })
                EXPECT_EQ(v * 2, std::floor(v * 2)) << char(g.ch);
        }
}

TEST(VectorFont, StrokeCountsOfSomeGlyphs)
{
    const std::pair<char32_t, int> cases[] = { { U'A', 3 }, { U'B', 9 }, { U'0', 5 }, { U'O', 4 }, { U' ', 0 },
        { U'&', 12 }, { U'\u00A9', 11 }, { U':', 8 }, { U'Q', 9 } };
    for (auto [ch, n] : cases)
        EXPECT_EQ(findGlyph(ch)->strokeCount, n) << char(ch);
}

struct WidthCase
{
    const char* text;
    double scale, spacing, width;
};

class TextWidthTest : public testing::TestWithParam<WidthCase>
{
};

TEST_P(TextWidthTest, CharactersTimesAdvanceLessOneSpacing)
{
    const WidthCase c = GetParam();
    EXPECT_NEAR(textWidth(c.text, c.scale, c.spacing), c.width, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextWidthTest,
    testing::Values(WidthCase { "A", 3, 1, 12 }, WidthCase { "AB", 3, 1, 27 },
        WidthCase { "PRESS FIRE", 4, 1.2, 203.2 }, WidthCase { "", 3, 1, -3 }, WidthCase { "?,", 2, 1, 18 },
        // the copyright sign is one character, two bytes of UTF-8
        WidthCase { "\u00A9 1", 3, 1, 42 }));

TEST(TextToSegments, LowerCaseLaysOutLikeUpperCase)
{
    const auto lower = textToSegments("wave 12!", 10, 20, 2.5);
    const auto upper = textToSegments("WAVE 12!", 10, 20, 2.5);
    ASSERT_EQ(lower.size(), upper.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        EXPECT_EQ(lower[i].x1, upper[i].x1);
        EXPECT_EQ(lower[i].y2, upper[i].y2);
    }
}

TEST(TextToSegments, MissingCharactersAndSpacesKeepTheirCell)
{
    // "T" is 0,0-4,0 and 2,0-2,6; at scale 2 and spacing 1 the advance is 10 px.
    const auto segs = textToSegments("?T T", 100, 50, 2);
    // Only the two Ts draw, with two strokes each, while '?' and the space emit nothing but still
    // advance. Cells start at 100, 110, 120 and 130, so the first T runs from 110 to 118, its stem
    // sits at 114 and ends at 50 + 6 × 2 = 62.
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[0].x1, 110);
    EXPECT_EQ(segs[0].x2, 118);
    EXPECT_EQ(segs[1].x1, 114);
    EXPECT_EQ(segs[1].y2, 62);
    EXPECT_EQ(segs[2].x1, 130);
    EXPECT_EQ(segs[3].c, 0);
}

TEST(TextToSegments, StrokesInGlyphOrderScaledFromTheCellOrigin)
{
    // At scale 10 the first stroke of A goes from (0,6) to (2,0), which is (0,60) to (20,0). The
    // cross-bar's 3.6 and 3.2 are not exact in binary, so those values are checked with a
    // tolerance.
    const auto segs = textToSegments("A", 0, 0, 10, 1);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].x1, 0);
    EXPECT_EQ(segs[0].y1, 60);
    EXPECT_EQ(segs[0].x2, 20);
    EXPECT_EQ(segs[0].y2, 0);
    EXPECT_NEAR(segs[2].y1, 36, 1e-5);
    EXPECT_NEAR(segs[2].x2, 32, 1e-5);
    EXPECT_TRUE(textToSegments("", 0, 0, 3).empty());
}

} // namespace
} // namespace zb
