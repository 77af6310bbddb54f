// Text objects drawn on the EGL offscreen context and read back: placement by origin, colour, alpha, outline, the
// fallback's diamond, the measured width against the drawn one, and textures made again only when a text changes.

#include "platform/render/text_renderer.h"
#include "platform/text/font_sources.h"
#include "platform/text/text_layout.h"
#include "tests/render/render_fixture.h"
#include "tests/render/text_fonts.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zb::test {
namespace {

struct InkBox
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN; // right and bottom exclusive

    bool empty() const { return left > right; }
};

// The bounds of every pixel brighter than the clear colour by more than `threshold` in any channel.
InkBox inkBox(const Frame& frame, int threshold = 40)
{
    InkBox box;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const Rgba p = frame.at(x, y);
            if (std::max({ p.r, p.g, p.b }) <= threshold)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

TextObject hud(std::string text, float x, float y, float size, float originX = 0.0f, float originY = 0.0f)
{
    TextObject object;
    object.text = std::move(text);
    object.fontFamily = "Hyperspace";
    object.fontSizePx = size;
    object.x = x;
    object.y = y;
    object.originX = originX;
    object.originY = originY;
    object.color = 0x88DDFF;
    return object;
}

class TextRenderTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::string error;
        ASSERT_TRUE(text.init(&error)) << error;
    }

    Frame drawTexts(std::vector<const TextObject*> texts, Color clear = 0x000000)
    {
        renderer().drawFrame({}, clear); // binds and clears the frame
        text.draw(texts, Renderer::kFrameWidth, Renderer::kFrameHeight);
        return { renderer().readPixels() };
    }

    FontSet fonts { testFontSource() };
    TextRenderer text { fonts };
};

struct OriginCase
{
    std::string name;
    float originX, originY;
};

class TextOrigin : public TextRenderTest, public testing::WithParamInterface<OriginCase>
{
};

// The box is placed with the origin's fraction of it at (x, y); within the box, Hyperspace's ink starts 0.2 units
// (0.024 em) after the box's left edge and ends as far before its right, and runs from 0.144 em below its top (the
// cap line less half a stroke) to 0.936 em (the baseline plus half a stroke).
TEST_P(TextOrigin, PlacesTheBoxByItsOrigin)
{
    const OriginCase& c = GetParam();
    const float size = 40.0f;
    const TextObject message = hud("WAVE 12", 384.0f, 336.0f, size, c.originX, c.originY);
    const TextSize box = measureText(fonts, message);
    const float left = std::round(384.0f - c.originX * box.width);
    const float top = std::round(336.0f - c.originY * box.height);

    const InkBox ink = inkBox(drawTexts({ &message }));
    ASSERT_FALSE(ink.empty());
    EXPECT_NEAR(ink.left, left + 0.024f * size, 1.5f);
    EXPECT_NEAR(ink.right, left + box.width - 0.024f * size, 1.5f);
    EXPECT_NEAR(ink.top, top + 0.144f * size, 1.5f);
    EXPECT_NEAR(ink.bottom, top + 0.936f * size, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Hud, TextOrigin,
    testing::Values(OriginCase { "top_left", 0.0f, 0.0f }, OriginCase { "top_centre", 0.5f, 0.0f },
        OriginCase { "top_right", 1.0f, 0.0f }, OriginCase { "middle_left", 0.0f, 0.5f },
        OriginCase { "centre", 0.5f, 0.5f }, OriginCase { "middle_right", 1.0f, 0.5f },
        OriginCase { "bottom_left", 0.0f, 1.0f }, OriginCase { "bottom_centre", 0.5f, 1.0f },
        OriginCase { "bottom_right", 1.0f, 1.0f }),
    CaseName());

// The stem of an "I" 60 px tall is 4.3 px wide: its middle column is fully covered.
struct StemPoint
{
    int x, y;
};
StemPoint stemOfI(const TextObject& i)
{
    const float unit = 0.12f * i.fontSizePx;
    return { static_cast<int>(i.x + i.strokeThickness / 2.0f + 2.5f * unit),
        static_cast<int>(i.y + i.strokeThickness / 2.0f + 0.9f * i.fontSizePx - 3.0f * unit) };
}

struct ColourCase
{
    std::string name;
    Color color;
    float alpha;
    Color clear;
    Rgba expected;
};

class TextColour : public TextRenderTest, public testing::WithParamInterface<ColourCase>
{
};

TEST_P(TextColour, GlyphsInTheirColourAtTheirAlphaOverTheFrame)
{
    const ColourCase& c = GetParam();
    TextObject letter = hud("I", 100.0f, 100.0f, 60.0f);
    letter.color = c.color;
    letter.alpha = c.alpha;
    const Frame frame = drawTexts({ &letter }, c.clear);
    const StemPoint stem = stemOfI(letter);
    EXPECT_TRUE(near(frame.at(stem.x, stem.y), c.expected, 3));
    EXPECT_TRUE(near(frame.at(stem.x + 20, stem.y), frame.at(5, 5), 0)) << "beside the stem: the clear colour";
}

INSTANTIATE_TEST_SUITE_P(Hud, TextColour,
    testing::Values(ColourCase { "hud_blue", 0x88DDFF, 1.0f, 0x000000, { 0x88, 0xDD, 0xFF, 255 } },
        ColourCase { "challenge_yellow", 0xFFEE77, 1.0f, 0x000000, { 0xFF, 0xEE, 0x77, 255 } },
        ColourCase { "half_alpha_over_black", 0xFFFFFF, 0.5f, 0x000000, { 128, 128, 128, 255 } },
        ColourCase { "half_alpha_over_grey", 0xFF0000, 0.5f, 0x404040, { 160, 32, 32, 255 } },
        ColourCase { "power_up_pulse", 0xFF88FF, 0.7f, 0x000000, { 179, 95, 179, 255 } }),
    CaseName());

TEST_F(TextRenderTest, OutlineInItsColourAroundTheGlyphs)
{
    TextObject plain = hud("I", 100.0f, 100.0f, 60.0f);
    plain.color = 0xFF0000;
    TextObject outlined = plain;
    outlined.strokeColor = 0x0000FF;
    outlined.strokeThickness = 4.0f;
    const StemPoint stem = stemOfI(outlined);
    const int outside = static_cast<int>(std::ceil(outlined.x + 2.0f + 2.8f * 0.12f * 60.0f)); // past the stem

    const Frame withOutline = drawTexts({ &outlined });
    EXPECT_TRUE(near(withOutline.at(stem.x, stem.y), { 255, 0, 0, 255 }, 3)) << "the glyph covers its outline";
    EXPECT_TRUE(near(withOutline.at(outside, stem.y), { 0, 0, 255, 255 }, 3));
    EXPECT_TRUE(near(withOutline.at(outside + 4, stem.y), { 0, 0, 0, 255 }, 0));

    plain.x += outlined.strokeThickness / 2.0f; // the same glyph position without the outline
    const Frame without = drawTexts({ &plain });
    EXPECT_TRUE(near(without.at(stem.x, stem.y), { 255, 0, 0, 255 }, 3));
    EXPECT_TRUE(near(without.at(outside, stem.y), { 0, 0, 0, 255 }, 0));
}

// The pause text's outline is its own colour, one pixel thick: the same letters, half a pixel bolder each side.
TEST_F(TextRenderTest, AnOutlineInTheTextsOwnColourEmbolden)
{
    TextObject paused = hud("PAUSED", 384.0f, 288.0f, 48.0f, 0.5f, 0.5f);
    const InkBox thin = inkBox(drawTexts({ &paused }), 100);
    paused.strokeColor = paused.color;
    paused.strokeThickness = 1.0f;
    const InkBox bold = inkBox(drawTexts({ &paused }), 100);
    EXPECT_NEAR(bold.right - bold.left, thin.right - thin.left + 1, 1);
    EXPECT_NEAR(bold.bottom - bold.top, thin.bottom - thin.top + 1, 1);
}

TEST_F(TextRenderTest, TheDiamondComesFromTheFallbackFont)
{
    const TextObject ships = hud("SHIPS \u25C6\u25C6", 748.0f, 8.0f, 36.0f, 1.0f, 0.0f);
    const TextSize box = measureText(fonts, ships);
    const float diamondsLeft = 748.0f - box.width + 6 * 0.6f * 36.0f;
    Frame frame = drawTexts({ &ships });
    const InkBox all = inkBox(frame);
    EXPECT_GT(all.right, static_cast<int>(diamondsLeft) + 10) << "ink right of the six Hyperspace cells";

    // Without DejaVu the diamonds take blank cells: the ink ends with "SHIPS".
    testing::internal::CaptureStderr();
    FontSet onlyOurs(fontFileSource({ { "Hyperspace", kHyperspacePath } }));
    TextRenderer ours(onlyOurs);
    std::string error;
    ASSERT_TRUE(ours.init(&error)) << error;
    renderer().drawFrame({}, 0x000000);
    const std::vector<const TextObject*> list { &ships };
    ours.draw(list, Renderer::kFrameWidth, Renderer::kFrameHeight);
    frame = { renderer().readPixels() };
    testing::internal::GetCapturedStderr();
    const InkBox lettersOnly = inkBox(frame);
    EXPECT_LT(lettersOnly.right, static_cast<int>(748.0f - 2 * 0.6f * 36.0f));
}

// What the risk text relies on: the measured width is the drawn one. A text drawn left-aligned at x and the same
// text right-aligned at x + its measured width cover the same pixels.
TEST_F(TextRenderTest, MeasuredWidthIsTheDrawnWidth)
{
    for (const char* line : { "SCORE 0", "SCORE 1234560", "SHIPS \u25C6\u25C6\u25C6", "Mixed case, with commas" }) {
        SCOPED_TRACE(line);
        TextObject left = hud(line, 20.0f, 8.0f, 36.0f);
        TextObject right = left;
        right.x = left.x + measureText(fonts, left).width;
        right.originX = 1.0f;
        const InkBox a = inkBox(drawTexts({ &left }));
        const InkBox b = inkBox(drawTexts({ &right }));
        EXPECT_NEAR(a.left, b.left, 1);
        EXPECT_NEAR(a.right, b.right, 1);
    }
}

TEST_F(TextRenderTest, AChangedTextIsDrawnAgainAndAnUnchangedOneIsNot)
{
    TextObject score = hud("SCORE 0", 20.0f, 8.0f, 36.0f);
    const std::size_t start = text.rasterizations();
    const InkBox zero = inkBox(drawTexts({ &score }));
    EXPECT_EQ(text.rasterizations(), start + 1);

    for (int frame = 0; frame < 3; ++frame)
        drawTexts({ &score });
    EXPECT_EQ(text.rasterizations(), start + 1) << "unchanged: the texture is reused";

    score.text = "SCORE 1500";
    const InkBox grown = inkBox(drawTexts({ &score }));
    EXPECT_EQ(text.rasterizations(), start + 2);
    EXPECT_NEAR(grown.right - zero.right, 3 * 0.6f * 36.0f, 1.5f) << "three more cells";

    // Colour, alpha, position and origin are applied while drawing.
    score.color = 0xFF0000;
    score.alpha = 0.5f;
    score.x = 300.0f;
    score.originX = 0.5f;
    const InkBox moved = inkBox(drawTexts({ &score }), 10);
    EXPECT_EQ(text.rasterizations(), start + 2);
    EXPECT_NEAR((moved.left + moved.right) / 2.0, 300.0, 1.5);

    score.fontSizePx = 30.0f;
    drawTexts({ &score });
    score.strokeThickness = 1.0f;
    drawTexts({ &score });
    EXPECT_EQ(text.rasterizations(), start + 4) << "size and outline thickness shape the glyphs";
}

TEST_F(TextRenderTest, HiddenTransparentAndEmptyTextsDrawNothing)
{
    TextObject hidden = hud("HIDDEN", 20.0f, 20.0f, 36.0f);
    hidden.visible = false;
    TextObject clear = hud("STATS", 20.0f, 100.0f, 28.0f);
    clear.alpha = 0.0f;
    TextObject empty = hud("", 20.0f, 200.0f, 36.0f);
    EXPECT_TRUE(inkBox(drawTexts({ &hidden, &clear, &empty }), 0).empty());
    EXPECT_EQ(text.cachedTexts(), 3u) << "kept for when they show again";

    clear.alpha = 1.0f; // a statistics line revealed
    EXPECT_FALSE(inkBox(drawTexts({ &hidden, &clear, &empty })).empty());
}

TEST_F(TextRenderTest, TexturesOfTextsNoLongerDrawnAreFreed)
{
    const TextObject a = hud("A", 20.0f, 20.0f, 36.0f);
    const TextObject b = hud("B", 60.0f, 20.0f, 36.0f);
    drawTexts({ &a, &b });
    EXPECT_EQ(text.cachedTexts(), 2u);
    drawTexts({ &b });
    EXPECT_EQ(text.cachedTexts(), 1u);
    drawTexts({});
    EXPECT_EQ(text.cachedTexts(), 0u);
}

TEST_F(TextRenderTest, LaterTextsLieOverEarlierOnes)
{
    TextObject under = hud("I", 100.0f, 100.0f, 60.0f);
    under.color = 0x00FF00;
    TextObject over = under;
    over.color = 0xFF00FF;
    const StemPoint stem = stemOfI(under);
    EXPECT_TRUE(near(drawTexts({ &under, &over }).at(stem.x, stem.y), { 255, 0, 255, 255 }, 3));
    EXPECT_TRUE(near(drawTexts({ &over, &under }).at(stem.x, stem.y), { 0, 255, 0, 255 }, 3));
}

// Through the renderer: texts over every layer, and not moved by a layer's offset (the screen shake).
TEST_F(TextRenderTest, TheRendererDrawsTextsOverTheLayersOutsideTheirOffset)
{
    setDefaultFontSource(testFontSource());
    MeshLayer background = makeLayer(BlendMode::Normal, 2);
    fillRect(background, 0.0f, 0.0f, 768.0f, 672.0f, 0x204020);
    background.setOffset(7.0f, 5.0f);
    const TextObject letter = hud("I", 100.0f, 100.0f, 60.0f);
    const std::vector<const MeshLayer*> layers { &background };
    const std::vector<const TextObject*> texts { &letter };
    renderer().drawFrame(layers, texts, 0x000000);
    const Frame frame { renderer().readPixels() };
    const StemPoint stem = stemOfI(letter);
    EXPECT_TRUE(near(frame.at(stem.x, stem.y), { 0x88, 0xDD, 0xFF, 255 }, 3));
    EXPECT_TRUE(near(frame.at(stem.x + 20, stem.y), { 0x20, 0x40, 0x20, 255 }, 2));
    EXPECT_TRUE(near(frame.at(stem.x - 4, stem.y), { 0x20, 0x40, 0x20, 255 }, 2)) << "the stem did not move";
    EXPECT_EQ(renderer().textRenderer().rasterizations(), 1u);
    renderer().drawFrame(layers, 0x000000);
    EXPECT_EQ(renderer().textRenderer().cachedTexts(), 0u);
}

} // namespace
} // namespace zb::test
