// Measuring and rasterising text objects without GL: the box sizes game code reads, the fallback for characters the
// text's font lacks, missing fonts, and the glyph images reused when a text changes.

#include "platform/assets/assets.h"
#include "platform/text/font_set.h"
#include "platform/text/font_sources.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_rasterizer.h"
#include "tests/render/text_fonts.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace zb::test {
namespace {

TextObject hud(std::string text, float size, float strokeThickness = 0.0f, std::string family = "Hyperspace")
{
    TextObject object;
    object.text = std::move(text);
    object.fontFamily = std::move(family);
    object.fontSizePx = size;
    object.strokeThickness = strokeThickness;
    return object;
}

class TextLayoutTest : public testing::Test
{
protected:
    // The diamond's advance in DejaVu Sans at size px: what the fallback adds to a width.
    float diamondAdvance(float size)
    {
        const Font* dejavu = fonts.font("DejaVu Sans");
        return static_cast<float>(dejavu->advance(dejavu->glyphIndex(0x25C6))) * dejavu->scaleForSize(size);
    }

    FontSet fonts { testFontSource() };
};

struct MeasureCase
{
    std::string name;
    std::string text;
    float size; // px
    float stroke; // px
    float cells; // Hyperspace cells of 0.6 em
    int diamonds; // characters from the fallback
    int lines;
};

class MeasureText : public TextLayoutTest, public testing::WithParamInterface<MeasureCase>
{
};

// A Hyperspace cell is 0.6 em wide and a line 1.08 em tall (ascent 0.9, descent 0.18); the outline thickness is
// added once to each side's total, as the box holds the outline too.
TEST_P(MeasureText, BoxFromCellsLinesAndOutline)
{
    const MeasureCase& c = GetParam();
    const TextSize size = measureText(fonts, hud(c.text, c.size, c.stroke));
    const float width = c.cells * 0.6f * c.size + static_cast<float>(c.diamonds) * diamondAdvance(c.size) + c.stroke;
    EXPECT_NEAR(size.width, width, 1e-3f);
    EXPECT_NEAR(size.height, static_cast<float>(c.lines) * 1.08f * c.size + c.stroke, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Hud, MeasureText,
    testing::Values(MeasureCase { "score", "SCORE 0", 36, 0, 7, 0, 1 },
        MeasureCase { "score_grows_by_a_cell_a_digit", "SCORE 12340", 36, 0, 11, 0, 1 },
        MeasureCase { "wave", "WAVE 12", 30, 0, 7, 0, 1 },
        MeasureCase { "lower_case_as_capitals", "press fire", 28, 0, 10, 0, 1 },
        MeasureCase { "paused_with_outline", "PAUSED", 48, 1, 6, 0, 1 },
        MeasureCase { "ships_with_diamonds_from_the_fallback", "SHIPS \u25C6\u25C6\u25C6", 36, 0, 6, 3, 1 },
        MeasureCase { "no_ships", "SHIPS ", 36, 0, 6, 0, 1 },
        MeasureCase { "character_no_font_has_takes_a_blank_cell", "A\uE000B", 24, 0, 3, 0, 1 },
        MeasureCase { "widest_line_of_two", "HITS\nBONUS 1000", 30, 0, 10, 0, 2 }),
    CaseName());

TEST_F(TextLayoutTest, EmptyTextHasNoBox)
{
    const TextSize size = measureText(fonts, hud("", 36, 2));
    EXPECT_EQ(size.width, 0.0f);
    EXPECT_EQ(size.height, 0.0f);
    TextRasterizer rasterizer(fonts);
    TextBitmap bitmap;
    rasterizer.rasterize(hud("", 36), bitmap);
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_TRUE(bitmap.pixels.empty());
}

TEST_F(TextLayoutTest, AnUnknownFamilyIsLoggedOnceAndSetInTheFallback)
{
    testing::internal::CaptureStderr();
    const TextSize first = measureText(fonts, hud("SCORE 0", 36, 0, "No Such Family"));
    const TextSize second = measureText(fonts, hud("SCORE 00", 36, 0, "No Such Family"));
    const std::string log = testing::internal::GetCapturedStderr();
    const TextSize dejavu = measureText(fonts, hud("SCORE 0", 36, 0, "DejaVu Sans"));
    EXPECT_EQ(log, "[TEXT] no font file for the family \"No Such Family\"; its text is drawn from the fallbacks\n");
    EXPECT_FLOAT_EQ(first.width, dejavu.width);
    EXPECT_FLOAT_EQ(first.height, dejavu.height);
    EXPECT_GT(second.width, first.width);
}

TEST_F(TextLayoutTest, WithoutTheFallbackFileTheDiamondTakesABlankCell)
{
    testing::internal::CaptureStderr();
    FontSet onlyOurs(fontFileSource({ { "Hyperspace", kHyperspacePath } }));
    const TextSize size = measureText(onlyOurs, hud("SHIPS \u25C6", 36));
    TextRasterizer rasterizer(onlyOurs);
    TextBitmap withDiamond, without;
    rasterizer.rasterize(hud("SHIPS \u25C6", 36), withDiamond);
    rasterizer.rasterize(hud("SHIPS ", 36), without);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("\"DejaVu Sans\""), std::string::npos) << log;
    EXPECT_NEAR(size.width, 7 * 0.6f * 36, 1e-3f);
    EXPECT_EQ(withDiamond.width, without.width) << "the blank cell has no ink";
    EXPECT_EQ(withDiamond.pixels, without.pixels);
}

TEST_F(TextLayoutTest, AFontFileThatIsNotAFontIsLoggedAndSkipped)
{
    testing::internal::CaptureStderr();
    FontSet broken([](std::string_view family) -> std::optional<std::vector<std::uint8_t>> {
        if (family == "Hyperspace")
            return std::vector<std::uint8_t> { 'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '\n', 0 };
        return systemFontSource()(family);
    });
    const TextSize size = measureText(broken, hud("SCORE 0", 36));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the font of the family \"Hyperspace\" cannot be read"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(size.width, measureText(fonts, hud("SCORE 0", 36, 0, "DejaVu Sans")).width);
}

TEST_F(TextLayoutTest, NoFontAtAllMeasuresNothingAndDrawsNothing)
{
    testing::internal::CaptureStderr();
    FontSet none([](std::string_view) { return std::optional<std::vector<std::uint8_t>>(); });
    const TextSize size = measureText(none, hud("SCORE 0", 36));
    TextRasterizer rasterizer(none);
    TextBitmap bitmap;
    rasterizer.rasterize(hud("SCORE 0", 36), bitmap);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(size.width, 0.0f);
    EXPECT_EQ(bitmap.width, 0);
}

// The score's glyphs in the box: ink starts 0.2 units (of 0.12 em) into the first cell and ends 0.2 units before
// the last cell's end, between the cap line and the baseline (each grown by half a stroke; the corners of square
// ends on diagonals and the bitmap's whole pixels add up to a pixel and a half).
TEST_F(TextLayoutTest, BitmapInkSitsInTheBoxWhereTheGlyphsAre)
{
    TextRasterizer rasterizer(fonts);
    TextBitmap bitmap;
    rasterizer.rasterize(hud("SCORE 12340", 50), bitmap);
    const float unit = 0.12f * 50; // px per stroke-font unit
    EXPECT_NEAR(bitmap.box.width, 11 * 5 * unit, 1e-3f);
    EXPECT_NEAR(static_cast<float>(bitmap.left), 0.2f * unit, 1.5f);
    EXPECT_NEAR(static_cast<float>(bitmap.left + bitmap.width), bitmap.box.width - 0.2f * unit, 1.5f);
    EXPECT_NEAR(static_cast<float>(bitmap.top), 0.9f * 50 - 6.3f * unit, 1.5f);
    EXPECT_NEAR(static_cast<float>(bitmap.top + bitmap.height), 0.9f * 50 + 0.3f * unit, 1.5f);
    EXPECT_GE(bitmap.left, 0);
    EXPECT_LE(static_cast<float>(bitmap.left + bitmap.width), bitmap.box.width);
    ASSERT_EQ(bitmap.pixels.size(), static_cast<std::size_t>(bitmap.width * bitmap.height * 2));
    for (std::size_t i = 1; i < bitmap.pixels.size(); i += 2)
        ASSERT_EQ(bitmap.pixels[i], 0) << "no outline channel without an outline";
}

// Half the thickness beyond the glyph: a vertical stem's edge pixel column outside gets the outline, the next
// one does not.
TEST_F(TextLayoutTest, TheOutlineGrowsTheGlyphsByHalfItsThickness)
{
    TextRasterizer rasterizer(fonts);
    TextBitmap bitmap;
    rasterizer.rasterize(hud("I", 100, 4.0f), bitmap); // the stem of I: x 2 of the cell, 0.6 units wide
    const auto at = [&](int x, int y, int channel) {
        return bitmap.pixels[(static_cast<std::size_t>(y - bitmap.top) * bitmap.width + (x - bitmap.left)) * 2
            + static_cast<std::size_t>(channel)];
    };
    const float unit = 0.12f * 100;
    const float stemCentre = 2.0f + (0.5f + 2.0f) * unit; // pen at half the thickness, cell 0.5 units in
    const int y = static_cast<int>(2.0f + 0.9f * 100 - 3.0f * unit); // halfway up
    const int stemRight = static_cast<int>(std::ceil(stemCentre + 0.3f * unit)); // first column past the stem
    EXPECT_EQ(at(static_cast<int>(stemCentre), y, 0), 255);
    EXPECT_EQ(at(static_cast<int>(stemCentre), y, 1), 255) << "the outline lies under the glyph too";
    EXPECT_LT(at(stemRight, y, 0), 128);
    EXPECT_EQ(at(stemRight, y, 1), 255);
    EXPECT_GT(at(stemRight + 1, y, 1), 100);
    EXPECT_EQ(at(stemRight + 3, y, 1), 0);
}

TEST_F(TextLayoutTest, AChangedTextReusesTheGlyphImagesItAlreadyHas)
{
    TextRasterizer rasterizer(fonts);
    TextBitmap bitmap;
    rasterizer.rasterize(hud("SCORE 0", 36), bitmap);
    EXPECT_EQ(rasterizer.glyphRasterizations(), 7u) << "S C O R E, space and 0";
    rasterizer.rasterize(hud("SCORE 1", 36), bitmap);
    EXPECT_EQ(rasterizer.glyphRasterizations(), 8u) << "only the 1 is new";
    rasterizer.rasterize(hud("SCORE 0", 36), bitmap);
    EXPECT_EQ(rasterizer.glyphRasterizations(), 8u);
    // A glyph's image depends on its quarter-pixel phase: cells of 21.6 px put the seventh and eighth characters
    // on phases the sixth did not have.
    rasterizer.rasterize(hud("SCORE 100", 36), bitmap);
    EXPECT_EQ(rasterizer.glyphRasterizations(), 10u);
    rasterizer.rasterize(hud("SCORE 1", 30), bitmap);
    EXPECT_EQ(rasterizer.glyphRasterizations(), 17u) << "a new size makes its own glyphs";
}

TEST_F(TextLayoutTest, NewFontsDropTheGlyphImagesOfTheOldOnes)
{
    TextRasterizer rasterizer(fonts);
    TextBitmap bitmap;
    rasterizer.rasterize(hud("SCORE 0", 36), bitmap);
    const std::vector<std::uint8_t> before = bitmap.pixels;
    const std::uint64_t revision = fonts.revision();
    fonts.setSource(testFontSource());
    EXPECT_NE(fonts.revision(), revision);
    rasterizer.rasterize(hud("SCORE 0", 36), bitmap);
    EXPECT_EQ(rasterizer.glyphRasterizations(), 2 * 7u);
    EXPECT_EQ(bitmap.pixels, before);
}

// The program finds "Hyperspace" in its own asset table, byte for byte the committed file.
TEST(AssetFontSource, FindsHyperspaceAmongTheEmbeddedAssets)
{
    const FontSource source = assetFontSource([](std::string_view path) { return loadAsset(path); });
    const std::optional<std::vector<std::uint8_t>> embedded = source("Hyperspace");
    const std::optional<std::vector<std::uint8_t>> committed = testFontSource()("Hyperspace");
    ASSERT_TRUE(embedded.has_value());
    ASSERT_TRUE(committed.has_value());
    EXPECT_TRUE(*embedded == *committed);
    EXPECT_FALSE(source("No Such Family").has_value());
}

TEST(FontAssetPath, FamilyLowerCasedWithDashes)
{
    EXPECT_EQ(fontAssetPath("Hyperspace"), "fonts/hyperspace.ttf");
    EXPECT_EQ(fontAssetPath("DejaVu Sans Mono"), "fonts/dejavu-sans-mono.ttf");
}

TEST(FirstFontSource, AsksEachSourceInTurn)
{
    std::string asked;
    const auto named = [&](std::string who, bool has) {
        return FontSource([&asked, who, has](std::string_view) -> std::optional<std::vector<std::uint8_t>> {
            asked += who;
            return has ? std::optional(std::vector<std::uint8_t> { 1 }) : std::nullopt;
        });
    };
    const FontSource source = firstFontSource({ named("a", false), named("b", true), named("c", true) });
    EXPECT_TRUE(source("X").has_value());
    EXPECT_EQ(asked, "ab");
}

} // namespace
} // namespace zb::test
