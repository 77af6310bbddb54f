/*
 * Draws MeshLayers through the renderer shared by the RenderTest fixture and checks pixels read
 * back top row first. The groups cover glow lines, stroke edge antialiasing, fills, blend modes,
 * the clear colour, depth order with black discs, per-layer offsets, vertex streaming and empty
 * layers. Most groups are value-parameterised: a case struct holds inputs and expectations,
 * PrintTo gives each case its name, and a class mixing RenderTest with WithParamInterface reuses
 * the suite-wide context and renderer. Expected colours are mostly built with scaled.
 */
#include "game/core/glow.h"
#include "tests/render/render_fixture.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>

namespace zb::test {
namespace {

// Multiplies each 8-bit channel by factor, rounds to nearest and caps at 255, with alpha always
// 255. For example, 0x50A0C8 at 0.27 gives 80*0.27=21.6 to 22, 160*0.27=43.2 to 43, and
// 200*0.27=54, so the result is (22, 43, 54, 255).
Rgba scaled(Color color, double factor)
{
    const auto channel
        = [&](int shift) { return std::min(255, static_cast<int>(std::lround(((color >> shift) & 0xFFu) * factor))); };
    return { channel(16), channel(8), channel(0), 255 };
}

// ---- Glow lines: the three passes add up on an additive layer ----------------------------------------------

struct GlowCase
{
    const char* name;
    int distance; // px from the line's centre to the sampled pixel centre, signed
    double factor; // expected brightness as a multiple of the line's colour
};

void PrintTo(const GlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class GlowProfileTest : public RenderTest, public testing::WithParamInterface<GlowCase>
{
};

TEST_P(GlowProfileTest, BrightnessAcrossTheLineFollowsThePasses)
{
    constexpr Color colour = 0x50A0C8;
    MeshLayer lines = makeLayer(BlendMode::Additive);
    // Centred on pixel centres, one horizontal and one vertical, apart from each other.
    drawGlowLine(lines, 100.0, 200.5, 400.0, 200.5, colour);
    // The y of 200.5 and the x of 600.5 put the lines through the centres of row 200 and column
    // 600, so distance d lands on a pixel centre.
    drawGlowLine(lines, 600.5, 300.0, 600.5, 600.0, colour);
    const Frame frame = draw({ &lines });

    // Each distance is checked across both lines, sampled midway along each (x 250 on the
    // horizontal, y 450 on the vertical).
    const int d = GetParam().distance;
    const Rgba expected = scaled(colour, GetParam().factor);
    EXPECT_TRUE(near(frame.at(250, 200 + d), expected, 3)) << "across the horizontal line";
    EXPECT_TRUE(near(frame.at(600 + d, 450), expected, 3)) << "across the vertical line";
}

// The factors read as nested sums. The halo alone gives 0.07. The inner glow adds 0.2 for 0.27,
// and the core adds 1.0 for 1.27. Each case therefore pins the reach of one pass on both sides of
// the line.
INSTANTIATE_TEST_SUITE_P(Distances, GlowProfileTest,
    testing::Values(GlowCase { "Core", 0, 1.27 }, //
        GlowCase { "InnerGlowBefore", -2, 0.27 }, GlowCase { "InnerGlowAfter", 2, 0.27 },
        GlowCase { "HaloNear", 4, 0.07 }, //
        GlowCase { "HaloFar", -5, 0.07 }, //
        GlowCase { "Outside", 7, 0.0 }),
    CaseName {});

TEST_F(RenderTest, GlowCoreClampsAtFullIntensity)
{
    MeshLayer lines = makeLayer(BlendMode::Additive);
    // On white the core would be 255*1.27, about 324, so it caps at 255. The inner glow is
    // 255*0.27=68.85, rounded to 69, and stays below the cap.
    drawGlowLine(lines, 100.0, 200.5, 400.0, 200.5, 0xFFFFFF);
    const Frame frame = draw({ &lines });
    EXPECT_TRUE(near(frame.at(250, 200), { 255, 255, 255, 255 }, 0));
    EXPECT_TRUE(near(frame.at(250, 202), scaled(0xFFFFFF, 0.27), 3)) << "the inner glow is not clamped";
}

TEST_F(RenderTest, CrossingGlowLinesBrightenWhereTheyCross)
{
    constexpr Color colour = 0x303030;
    MeshLayer lines = makeLayer(BlendMode::Additive);
    // Using 0x30 (48), a single line's core is 48*1.27=60.96, rounded to 61. The crossing sums two
    // cores to 121.92, rounded to 122. The wider tolerance there allows rounding in both lines.
    drawGlowLine(lines, 200.0, 300.5, 500.0, 300.5, colour);
    drawGlowLine(lines, 350.5, 150.0, 350.5, 450.0, colour);
    const Frame frame = draw({ &lines });

    // (250, 300) is 100 px from the vertical line, so it lies on the horizontal line only. (350,
    // 300) is where the two lines cross.
    const Rgba single = frame.at(250, 300);
    const Rgba crossing = frame.at(350, 300);
    EXPECT_TRUE(near(single, scaled(colour, 1.27), 3));
    EXPECT_TRUE(near(crossing, scaled(colour, 2.54), 4));
}

// ---- Edge antialiasing --------------------------------------------------------------------------------------

struct CoverageCase
{
    const char* name;
    float lineY; // px, centre of a 2 px white stroke
    int row; // sampled pixel row, counted from the top
    int level; // expected 8-bit level
};

void PrintTo(const CoverageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CoverageTest : public RenderTest, public testing::WithParamInterface<CoverageCase>
{
};

TEST_P(CoverageTest, BandEdgesFadeOverOnePixel)
{
    MeshLayer strokes = makeLayer(BlendMode::Normal);
    strokeLine(strokes, 100.0f, GetParam().lineY, 300.0f, GetParam().lineY, 2.0f, 0xFFFFFF);
    const Frame frame = draw({ &strokes });
    const int v = GetParam().level;
    EXPECT_TRUE(near(frame.at(200, GetParam().row), { v, v, v, 255 }, 2));
}

// A 2 px band at y 100.5 spans 99.5 to 101.5. Row 100, with its centre at 100.5, is fully inside.
// Rows 99 and 101 have their centres on the edges, so they get half, about 128. At y 100.0 the
// band spans 99 to 101, covering rows 99 and 100 whole and leaving row 101 empty.
INSTANTIATE_TEST_SUITE_P(Rows, CoverageTest,
    testing::Values(CoverageCase { "CentredOnRow", 100.5f, 100, 255 },
        CoverageCase { "OnePixelAbove", 100.5f, 99, 128 }, CoverageCase { "OnePixelBelow", 100.5f, 101, 128 },
        CoverageCase { "TwoPixelsAway", 100.5f, 102, 0 }, CoverageCase { "BetweenRowsUpper", 100.0f, 99, 255 },
        CoverageCase { "BetweenRowsLower", 100.0f, 100, 255 }, CoverageCase { "BetweenRowsOutside", 100.0f, 101, 0 }),
    CaseName {});

TEST_F(RenderTest, FillsAreFullyCoveredAndTopRowComesFirst)
{
    MeshLayer fills = makeLayer(BlendMode::Normal);
    // The fill covers x 10 to 30 and y 5 to 25. Read back bottom-up, it would appear around row
    // kFrameHeight-15, which is why that row must stay black. Column 31 lies just past the right
    // edge.
    fillRect(fills, 10.0f, 5.0f, 20.0f, 20.0f, 0xFF8000);
    const Frame frame = draw({ &fills });
    EXPECT_TRUE(near(frame.at(20, 15), { 255, 128, 0, 255 }, 1));
    EXPECT_TRUE(near(frame.at(10, 5), { 255, 128, 0, 255 }, 1)) << "the fill's own corner pixel";
    EXPECT_TRUE(near(frame.at(20, Renderer::kFrameHeight - 15), { 0, 0, 0, 255 }, 0)) << "not flipped";
    EXPECT_TRUE(near(frame.at(31, 15), { 0, 0, 0, 255 }, 0)) << "a fill has no feathered fringe";
}

// ---- Blend modes --------------------------------------------------------------------------------------------

struct BlendCase
{
    const char* name;
    Color below; // opaque, on a normal layer
    BlendMode mode; // of the layer above
    Color above;
    float alpha; // of the fill above
    Rgba expected;
};

void PrintTo(const BlendCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlendTest : public RenderTest, public testing::WithParamInterface<BlendCase>
{
};

TEST_P(BlendTest, UpperLayerCombinesWithWhatLiesBeneath)
{
    const BlendCase& c = GetParam();
    MeshLayer lower = makeLayer(BlendMode::Normal, 0);
    // The upper square (150 to 250) sits inside the lower one (100 to 300). (200, 200) sees both,
    // and (120, 120) sees only the lower.
    fillRect(lower, 100.0f, 100.0f, 200.0f, 200.0f, c.below);
    MeshLayer upper = makeLayer(c.mode, 1);
    fillRect(upper, 150.0f, 150.0f, 100.0f, 100.0f, c.above, c.alpha);
    const Frame frame = draw({ &lower, &upper });
    EXPECT_TRUE(near(frame.at(200, 200), c.expected, 2));
    EXPECT_TRUE(near(frame.at(120, 120), scaled(c.below, 1.0), 1)) << "beside the upper fill";
}

// Normal at 0.5 gives 255*0.5=127.5, rounded to 128, in red and blue. Additive of 0xC08040 onto
// itself gives 192+192 and 128+128, both capped at 255, while 64+64=128 stays exact.
INSTANTIATE_TEST_SUITE_P(Modes, BlendTest,
    testing::Values(
        BlendCase { "NormalHalfBlueOverRed", 0xFF0000, BlendMode::Normal, 0x0000FF, 0.5f, { 128, 0, 128, 255 } },
        BlendCase { "NormalOpaqueBlackHides", 0xFFFFFF, BlendMode::Normal, 0x000000, 1.0f, { 0, 0, 0, 255 } },
        BlendCase { "AdditiveHalfGreenOverRed", 0xFF0000, BlendMode::Additive, 0x00FF00, 0.5f, { 255, 128, 0, 255 } },
        BlendCase {
            "AdditiveClampsEachChannel", 0xC08040, BlendMode::Additive, 0xC08040, 1.0f, { 255, 255, 128, 255 } },
        BlendCase { "AdditiveBlackAddsNothing", 0x406080, BlendMode::Additive, 0x000000, 1.0f, { 64, 96, 128, 255 } }),
    CaseName {});

TEST_F(RenderTest, ClearColourFillsTheFrameOpaque)
{
    // 0x102030 is (16, 32, 48). The samples are the four corner pixels and one near the centre.
    const Frame frame = draw({}, 0x102030);
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 767, 0 }, { 0, 671 }, { 767, 671 }, { 384, 336 } })
        EXPECT_TRUE(near(frame.at(x, y), { 16, 32, 48, 255 }, 1)) << x << ", " << y;
}

// ---- Depth order and occluding discs ------------------------------------------------------------------------

struct OrderCase
{
    const char* name;
    int glowDepth;
    int discDepth;
    bool discListedFirst;
    bool hidden; // whether the disc hides the glow beneath its centre
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class DepthOrderTest : public RenderTest, public testing::WithParamInterface<OrderCase>
{
};

// The cases pin the rule: higher depth always ends on top whatever the list order, and at equal
// depth the layer listed later ends on top.
TEST_P(DepthOrderTest, BlackDiscHidesOnlyWhatIsDrawnBeforeIt)
{
    const OrderCase& c = GetParam();
    MeshLayer glow = makeLayer(BlendMode::Additive, c.glowDepth);
    fillRect(glow, 284.0f, 236.0f, 200.0f, 200.0f, 0x80FF80);
    drawGlowLine(glow, 200.0, 336.5, 568.0, 336.5, 0x4060FF);
    MeshLayer discs = makeLayer(BlendMode::Normal, c.discDepth);
    fillBlackDisc(discs, 384.0, 336.0, 30.0);

    const Frame frame = c.discListedFirst ? draw({ &discs, &glow }) : draw({ &glow, &discs });
    // (444, 396) is inside the 200 px fill but about 85 px from the disc centre, well beyond its
    // 30 px radius.
    const Rgba lit = frame.at(384 + 60, 336 + 60);
    EXPECT_GT(lit.g, 200) << "outside the disc the glow always shows";
    // (404, 321) is 25 px from the centre, so it is inside the disc but off its centre.
    for (const auto& [x, y] : { std::pair { 384, 336 }, { 384 + 20, 336 - 15 } }) {
        const Rgba inside = frame.at(x, y);
        if (c.hidden)
            EXPECT_TRUE(near(inside, { 0, 0, 0, 255 }, 1)) << x << ", " << y;
        else
            EXPECT_GT(inside.g, 200) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, DepthOrderTest,
    testing::Values(OrderCase { "DiscAbove", 0, 1, false, true },
        OrderCase { "DiscAboveListedFirst", 0, 1, true, true }, OrderCase { "DiscBelow", 1, 0, true, false },
        OrderCase { "DiscBelowListedLast", 1, 0, false, false },
        OrderCase { "EqualDepthDiscListedLast", 2, 2, false, true },
        OrderCase { "EqualDepthDiscListedFirst", 2, 2, true, false }),
    CaseName {});

// ---- Layer offset -------------------------------------------------------------------------------------------

struct OffsetCase
{
    const char* name;
    int dx, dy; // px
};

void PrintTo(const OffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

class OffsetTest : public RenderTest, public testing::WithParamInterface<OffsetCase>
{
};

TEST_P(OffsetTest, OffsetMovesEverythingOnItsLayerOnly)
{
    const auto [name, dx, dy] = GetParam();
    MeshLayer moved = makeLayer(BlendMode::Additive);
    fillRect(moved, 180.0f, 190.0f, 30.0f, 12.0f, 0xFF4000);
    drawGlowLine(moved, 150.0, 150.0, 250.0, 240.0, 0x40C0FF);
    MeshLayer still = makeLayer(BlendMode::Additive);
    drawGlowLine(still, 550.0, 450.0, 650.0, 540.0, 0xFFFF00);

    const Frame before = draw({ &moved, &still });
    moved.setOffset(static_cast<float>(dx), static_cast<float>(dy));
    const Frame after = draw({ &moved, &still });

    int mismatches = 0;
    int lit = 0;
    // This window holds the moved layer's fill and glow line. Every pixel must reappear dx, dy
    // away. Requiring over 1000 lit pixels keeps an empty window from passing with zero
    // mismatches.
    for (int y = 130; y < 260; ++y) {
        for (int x = 130; x < 270; ++x) {
            const Rgba source = before.at(x, y);
            lit += source.r + source.g + source.b > 0;
            mismatches += !near(after.at(x + dx, y + dy), source, 1);
        }
    }
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(mismatches, 0) << "pixels of the offset layer that did not move with it";

    // Every third pixel around the still layer's line is compared. The ASSERT stops at the first
    // difference, so a moved layer reports once instead of thousands of times.
    for (int y = 430; y < 560; y += 3)
        for (int x = 530; x < 670; x += 3)
            ASSERT_TRUE(near(after.at(x, y), before.at(x, y), 1)) << "the other layer moved at " << x << ", " << y;
}

// Rows count from the top, so negative dy moves up. The None case checks that an unchanged layer
// redraws identically.
INSTANTIATE_TEST_SUITE_P(Offsets, OffsetTest,
    testing::Values(
        OffsetCase { "RightAndUp", 37, -21 }, OffsetCase { "LeftAndDown", -12, 50 }, OffsetCase { "None", 0, 0 }),
    CaseName {});

// ---- Vertex streaming ---------------------------------------------------------------------------------------

TEST_F(RenderTest, FramesLargerThanTheVertexBufferDrawEverything)
{
    MeshLayer small = makeLayer(BlendMode::Normal);
    strokeLine(small, 100.0f, 100.5f, 200.0f, 100.5f, 2.0f, 0x00FF00);
    EXPECT_TRUE(near(draw({ &small }).at(150, 100), { 0, 255, 0, 255 }, 1));

    // Many more vertices than the buffer first holds; the last stroke must still arrive.
    MeshLayer busy = makeLayer(BlendMode::Normal);
    // Rows cycle through i % 100, giving bands from 300.5 to 399.5, so (400, 350) lies inside
    // blue.
    for (int i = 0; i < 40000; ++i)
        strokeLine(busy, 300.0f, 300.5f + static_cast<float>(i % 100), 500.0f, 300.5f + static_cast<float>(i % 100),
            2.0f, 0x0000FF);
    strokeLine(busy, 600.0f, 50.5f, 700.0f, 50.5f, 2.0f, 0xFF0000);
    // Guards the premise: the frame must really carry more than 200000 vertices, or the streaming
    // path would go untested.
    ASSERT_GT(busy.vertices().size(), 200000u);
    const Frame large = draw({ &small, &busy });
    EXPECT_TRUE(near(large.at(650, 50), { 255, 0, 0, 255 }, 1)) << "the last stroke";
    EXPECT_TRUE(near(large.at(400, 350), { 0, 0, 255, 255 }, 1));
    EXPECT_TRUE(near(large.at(150, 100), { 0, 255, 0, 255 }, 1)) << "the first layer";

    // Drawing only the small layer again must show nothing from the busy frame, so no vertices
    // from the large frame are drawn again.
    const Frame after = draw({ &small });
    EXPECT_TRUE(near(after.at(150, 100), { 0, 255, 0, 255 }, 1));
    EXPECT_TRUE(near(after.at(650, 50), { 0, 0, 0, 255 }, 0)) << "the busy frame is gone";
}

TEST_F(RenderTest, EmptyLayersAreSkipped)
{
    MeshLayer empty = makeLayer(BlendMode::Additive);
    MeshLayer fills = makeLayer(BlendMode::Normal);
    fillRect(fills, 10.0f, 10.0f, 10.0f, 10.0f, 0xFFFFFF);
    // An additive layer with no vertices, listed on both sides of the fill, must neither break the
    // draw nor change the fill.
    const Frame frame = draw({ &empty, &fills, &empty });
    EXPECT_TRUE(near(frame.at(15, 15), { 255, 255, 255, 255 }, 1));
}

} // namespace
} // namespace zb::test
