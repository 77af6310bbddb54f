/*
 * Tests the vector-glow helpers: perspective projection by depth, placing rotated and scaled 2D
 * models on screen, and drawing glow lines, diamonds and filled discs. The drawing tests pass a
 * recording layer that logs each call as an op name with numeric args. Because every stroke emits
 * a fixed sequence of calls, the tests index into that log with fixed strides to find each pass's
 * style and points. The projection cases are worked out by hand from the screen centre (384, 336).
 */
#include "game/core/glow.h"
#include "tests/support/case_name.h"
#include "tests/support/recording_layer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace zb {
namespace {

// A world point, plus the screen point and scale expected for it.
struct ProjectCase
{
    double x, y, z;
    double sx, sy, scale;
};

class ProjectTest : public testing::TestWithParam<ProjectCase>
{
};

// The cases fit scale = 1 / (1 + 0.006 z), with each point pulled towards the centre by that
// scale. For example, at z = 12 the divisor is 1.072, so an offset of 107.2 becomes 100 and x
// lands on 484.
TEST_P(ProjectTest, PullsTowardsTheCentreWithDepth)
{
    const ProjectCase c = GetParam();
    const ProjectedPoint p = project(c.x, c.y, c.z);
    EXPECT_NEAR(p.x, c.sx, 1e-9);
    EXPECT_NEAR(p.y, c.sy, 1e-9);
    EXPECT_NEAR(p.scale, c.scale, 1e-9);
    // depthScale must give exactly the scale that project reports.
    EXPECT_DOUBLE_EQ(depthScale(c.z), p.scale);
}

INSTANTIATE_TEST_SUITE_P(Points, ProjectTest,
    testing::Values(
        // the centre stays put at any depth
        ProjectCase { 384, 336, 0, 384, 336, 1 }, ProjectCase { 384, 336, 50, 384, 336, 1 / 1.3 },
        ProjectCase { 384, 336, -100, 384, 336, 1 / 0.4 },
        // the fighter's plane is unchanged
        ProjectCase { 100, 600, 0, 100, 600, 1 },
        // formation depth: scale 1 / 1.072
        ProjectCase { 384 + 1.072 * 100, 336 - 1.072 * 50, 12, 484, 286, 1 / 1.072 },
        // the saucer's depth -2 pushes outwards
        ProjectCase { 484, 136, -2, 384 + 100 / 0.988, 336 - 200 / 0.988, 1 / 0.988 }));

// 0.9328 ≈ 1 / 1.072, the same divisor as the formation case above; -2 gives 1 / 0.988 ≈ 1.0121.
TEST(DepthScale, FormationAndSaucerDepths)
{
    EXPECT_NEAR(depthScale(GameConstants.FORMATION_Z), 0.9328, 1e-4);
    EXPECT_NEAR(depthScale(-2), 1.0121, 1e-4);
}

// An edge with two 3D ends and a colour flag, the placement (x, y), the scale k, the angle, and
// the screen segment expected.
struct TransformCase
{
    const char* name;
    Segment3 edge;
    double x, y, k, angle;
    ScreenSegment expected;
};

class TransformModelTest : public testing::TestWithParam<TransformCase>
{
};

// A span over one edge yields exactly one screen segment.
TEST_P(TransformModelTest, PlacesScalesAndTurns)
{
    const TransformCase& c = GetParam();
    const std::vector<ScreenSegment> out = transformModel(std::span(&c.edge, 1), c.x, c.y, c.k, c.angle);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x1, c.expected.x1, 1e-9);
    EXPECT_NEAR(out[0].y1, c.expected.y1, 1e-9);
    EXPECT_NEAR(out[0].x2, c.expected.x2, 1e-9);
    EXPECT_NEAR(out[0].y2, c.expected.y2, 1e-9);
    EXPECT_EQ(out[0].c, c.expected.c);
}

// Worked example for no_rotation_at_zero: (1, 0) × 2 + (10, 20) = (12, 20), and (0, -2) × 2 + (10,
// 20) = (10, 16); z plays no part. For half_turn, (2, 3) turned by π becomes (-2, -3) and then (3,
// 2) after adding 5. The 1e-9 tolerance absorbs sin(π) not being exactly zero.
INSTANTIATE_TEST_SUITE_P(Edges, TransformModelTest,
    testing::Values(
        TransformCase { "no_rotation_at_zero", { { 1, 0, 5 }, { 0, -2, 9 }, 0 }, 10, 20, 2, 0, { 12, 20, 10, 16, 0 } },
        // y points down, so a quarter turn takes (1, 0) to (0, 1): clockwise on screen
        TransformCase { "quarter_turn_clockwise", { { 1, 0, 0 }, { 0, -1, 0 }, 0 }, 0, 0, 1, std::numbers::pi / 2,
            { 0, 1, 1, 0, 0 } },
        TransformCase { "half_turn", { { 2, 3, 0 }, { -1, 0, 0 }, 2 }, 5, 5, 1, std::numbers::pi, { 3, 2, 6, 5, 2 } },
        TransformCase { "colour_flag_carried", { { 0, 0, 0 }, { 1, 1, 0 }, 3 }, 0, 0, 1, 0, { 0, 0, 1, 1, 3 } },
        TransformCase { "z_ignored", { { 1, 1, 100 }, { 2, 2, -100 }, 0 }, 0, 0, 3, 0, { 3, 3, 6, 6, 0 } }),
    test::CaseName {});

TEST(TransformModel, ReturnsANewListAndLeavesTheModelAlone)
{
    const std::array<Segment3, 2> model = { { { { 1, 2, 0 }, { 3, 4, 0 }, 1 }, { { -1, -2, 0 }, { 0, 0, 0 } } } };
    // The call leaves out the angle, and the checks below expect an unrotated result.
    std::vector<ScreenSegment> first = transformModel(model, 0, 0, 1);
    first[0].x1 = 999;
    const std::vector<ScreenSegment> second = transformModel(model, 0, 0, 1);
    EXPECT_EQ(second[0].x1, 1);
    EXPECT_EQ(model[0].from[0], 1);
    // The second edge gives no colour, so it defaults to 0.
    EXPECT_EQ(second[1].c, 0);
}

// Each pass issues five calls. The log should hold three such runs, with widths 11, 5.5 and 2 and
// alphas 0.07, 0.2 and 1, widest and faintest first.
TEST(DrawGlowLine, StrokesOneSeparatePathPerPassWidestFirst)
{
    test::RecordingLayer layer;
    drawGlowLine(layer, 1, 2, 3, 4, 0x123456);
    const std::vector<std::string> onePass = { "lineStyle", "beginPath", "moveTo", "lineTo", "strokePath" };
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), onePass.begin(), onePass.end());
    EXPECT_EQ(layer.ops(), expected);
    const double widths[] = { 11, 5.5, 2 }, alphas[] = { 0.07, 0.2, 1 };
    for (int i = 0; i < 3; ++i) {
        // i × 5 is the lineStyle call of pass i, with args (width, colour, alpha).
        const auto& style = layer.calls[static_cast<std::size_t>(i * 5)].args;
        EXPECT_FLOAT_EQ(float(style[0]), float(widths[i]));
        EXPECT_EQ(style[1], 0x123456);
        EXPECT_FLOAT_EQ(float(style[2]), float(alphas[i]));
    }
    // Calls 2 and 3 are the first pass's moveTo and lineTo, carrying the two endpoints unchanged.
    EXPECT_EQ(layer.calls[2].args, (std::vector<double> { 1, 2 }));
    EXPECT_EQ(layer.calls[3].args, (std::vector<double> { 3, 4 }));
}

TEST(DrawGlowLine, UsesTheCallersPasses)
{
    test::RecordingLayer layer;
    const GlowPasses faint = { { { 11, 0.0105f }, { 5.5f, 0.03f }, { 2, 0.15f } } };
    drawGlowLine(layer, 0, 0, 1, 1, 0xFFFFFF, faint);
    // Call 10 is the third pass's lineStyle, so its alpha must come from the caller's passes, not
    // the defaults.
    EXPECT_FLOAT_EQ(float(layer.calls[10].args[2]), 0.15f);
}

TEST(DrawDiamond, ClosedOutlineTopRightBottomLeft)
{
    test::RecordingLayer layer;
    drawDiamond(layer, 10, 20, 3, 0xFFFFFF);
    ASSERT_EQ(layer.calls.size(), 3u * 8u); // style, begin, move, 3 x line, close, stroke
    // With centre (10, 20) and radius 3, the outline visits the top (10, 17), right (13, 20),
    // bottom (10, 23), then left (7, 20).
    EXPECT_EQ(layer.calls[2].args, (std::vector<double> { 10, 17 }));
    EXPECT_EQ(layer.calls[3].args, (std::vector<double> { 13, 20 }));
    EXPECT_EQ(layer.calls[4].args, (std::vector<double> { 10, 23 }));
    EXPECT_EQ(layer.calls[5].args, (std::vector<double> { 7, 20 }));
    EXPECT_EQ(layer.calls[6].op, "closePath");
    EXPECT_EQ(layer.calls[7].op, "strokePath");
}

TEST(FillBlackDisc, ThirtyThreePointsFromAngleZeroInOpaqueBlack)
{
    test::RecordingLayer layer;
    fillBlackDisc(layer, 50, 60, 10);
    EXPECT_EQ(layer.calls[0].op, "fillStyle");
    // Colour 0 with alpha 1.
    EXPECT_EQ(layer.calls[0].args, (std::vector<double> { 0, 1 }));
    EXPECT_EQ(layer.calls[1].op, "beginPath");
    int points = 0;
    for (const auto& call : layer.calls)
        points += call.op == "moveTo" || call.op == "lineTo";
    // One moveTo and 32 lineTo calls: 32 steps around the circle, where the last step returns to
    // the start.
    EXPECT_EQ(points, 33);
    // Angle zero starts at (x + r, y) = (60, 60).
    EXPECT_EQ(layer.calls[2].args, (std::vector<double> { 60, 60 }));
    EXPECT_NEAR(layer.calls[10].args[1], 70, 1e-4); // k = 8: a quarter turn, straight down
    // Call 34 is 2 + 32, the final lineTo, which lands back on the starting point.
    EXPECT_EQ(layer.calls[34].args, layer.calls[2].args);
    EXPECT_EQ(layer.calls.back().op, "fillPath");
}

} // namespace
} // namespace zb
