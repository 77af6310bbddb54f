/*
 * Checks the entrance paths that fly an enemy from off screen into its formation slot. The tests
 * call each factory in ENTRANCE_PATHS with the slot (SX, SY) and a variation value v, then sample
 * the returned Path as a function of t from 0 to 1. The parameterised suites check where each path
 * starts at t = 0 and that it lands on the slot at formation depth at t = 1 with no jump along the
 * way. The remaining tests pin the points where phases meet and check that evaluating a path
 * carries no state between calls.
 */
#include "game/core/constants.h"
#include "game/enemies/entrance_paths.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace zb {
namespace {

// Depth at which every path must end, checked at t = 1.
constexpr double Z = GameConstants.FORMATION_Z;
constexpr double SX = 300; // px, a target slot
constexpr double SY = 150; // px

// Each axis is compared on its own, so a failure names the coordinate; checks taken one ulp before
// a phase switch pass 1e-6 instead of the tight default.
void expectPoint(const Point3& actual, const Point3& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(InterpolationTest, LerpSmoothstepAndQuadBezier)
{
    EXPECT_DOUBLE_EQ(lerp(10, 20, 0.25), 12.5);
    EXPECT_DOUBLE_EQ(smoothstep(0), 0);
    EXPECT_DOUBLE_EQ(smoothstep(0.5), 0.5);
    // 3·0.0625 − 2·0.015625 = 0.15625, the 3t² − 2t³ curve.
    EXPECT_DOUBLE_EQ(smoothstep(0.25), 0.15625);
    EXPECT_DOUBLE_EQ(smoothstep(1), 1);
    // The middle argument is the control point: 0.25·0 + 0.5·10 + 0.25·0 = 5, while t = 0 and t =
    // 1 return the first and last arguments.
    EXPECT_DOUBLE_EQ(quadBezier(0, 10, 0, 0.5), 5);
    EXPECT_DOUBLE_EQ(quadBezier(2, 7, 4, 0), 2);
    EXPECT_DOUBLE_EQ(quadBezier(2, 7, 4, 1), 4);
}

struct StartCase
{
    std::string name;
    int path; // index into ENTRANCE_PATHS
    double v;
    Point3 start;
};

class EntranceStartTest : public testing::TestWithParam<StartCase>
{
};

TEST_P(EntranceStartTest, StartsWhereItsShapeBegins)
{
    const StartCase& c = GetParam();
    // The factory takes the slot and v, and the returned path is evaluated at t = 0.
    expectPoint(ENTRANCE_PATHS[static_cast<std::size_t>(c.path)](SX, SY, c.v)(0), c.start);
}

// Some v values wrap back to the v = 0 start, as with 1.5 on path 6 and 2.0 on path 3.
INSTANTIATE_TEST_SUITE_P(Paths, EntranceStartTest,
    testing::Values(StartCase { "ArcFromLeft", 0, 0, { -40, 256, 30 } },
        StartCase { "ArcFromLeftVaried", 0, 0.62, { -40, 256 + 30 * 0.62, 30 } },
        StartCase { "ArcFromRight", 1, 0.5, { 808, 271, 30 } }, StartCase { "DropFromTop", 2, 0, { 300, -40, 40 } },
        StartCase { "DropFromTopVaried", 2, 0.5, { 300 + std::sin(1.25) * 120, -40, 40 } },
        // From the left the spiral begins inside the field, 180 px right of its centre.
        StartCase { "SpiralInFromLeft", 3, 0, { 120, 276, 30 } },
        StartCase { "SpiralInFromRight", 3, 0.12, { 1008, 276, 30 } },
        StartCase { "SpiralInGroupFourLeads", 3, 2.0, { 120, 276, 30 } },
        StartCase { "SwoopInFromLeft", 4, 0, { -60, 8, 35 } }, StartCase { "SwoopInFromRight", 4, 0.5, { 828, 8, 35 } },
        StartCase { "CorkscrewIn", 5, 0, { 420, -60, 40 } },
        StartCase { "OverheadArcFromLeft", 6, 0, { -80, 376, 25 } },
        StartCase { "OverheadArcFromRight", 6, 0.86, { 848, 376, 25 } },
        StartCase { "OverheadArcWrapsAtOneAndAHalf", 6, 1.5, { -80, 376, 25 } },
        StartCase { "LoopUp", 7, 0.5, { 300 + std::sin(1.5) * 150, -60, 35 } },
        StartCase { "CrossInFromLeft", 8, 0.5, { -60, -40, 30 } },
        StartCase { "CrossInFromRight", 8, 0.62, { 828, -40, 30 } },
        StartCase { "CrossInEvenGroup", 8, 1.36, { -60, -40, 30 } }),
    test::CaseName {});

struct ShapeCase
{
    std::string name;
    int path;
    double v;
};

// Gives each instantiated test the case's own name, so names must be unique and valid in a test
// name.
std::string shapeName(const testing::TestParamInfo<ShapeCase>& info)
{
    return info.param.name;
}

class EntranceShapeTest : public testing::TestWithParam<ShapeCase>
{
};

TEST_P(EntranceShapeTest, EndsOnTheTargetWithoutJumps)
{
    const ShapeCase& c = GetParam();
    const Path path = ENTRANCE_PATHS[static_cast<std::size_t>(c.path)](SX, SY, c.v);
    // The end point must be the slot itself at depth Z, whatever v is.
    expectPoint(path(1), { SX, SY, Z });
    // Fine sampling: a jump at any phase boundary would show as one step far longer than the others.
    constexpr int STEPS = 20000;
    Point3 previous = path(0);
    for (int i = 1; i <= STEPS; ++i) {
        const double t = static_cast<double>(i) / STEPS;
        const Point3 p = path(t);
        // The three-argument std::hypot measures the full 3D step between neighbouring samples.
        const double step = std::hypot(p.x - previous.x, p.y - previous.y, p.z - previous.z);
        // ASSERT stops at the first long step, so the reported t points at the broken boundary.
        ASSERT_LT(step, 0.5) << "at t = " << t;
        previous = p;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, EntranceShapeTest,
    testing::Values(ShapeCase { "ArcFromLeft", 0, 0.36 }, ShapeCase { "ArcFromRight", 1, 0.74 },
        ShapeCase { "DropFromTop", 2, 1.12 }, ShapeCase { "SpiralInLeft", 3, 0 },
        ShapeCase { "SpiralInRight", 3, 1.62 }, ShapeCase { "SwoopIn", 4, 2.24 }, ShapeCase { "CorkscrewIn", 5, 2.86 },
        ShapeCase { "OverheadArc", 6, 3.48 }, ShapeCase { "LoopUp", 7, 0 }, ShapeCase { "LoopUpRight", 7, 0.5 },
        ShapeCase { "CrossIn", 8, 4.62 }),
    shapeName);

TEST(EntrancePathTest, PhaseBoundariesMeetOnTheirNamedPoints)
{
    const double yTop = GameConstants.FIELD_TOP + 30;
    const Path overhead = overheadArc(SX, SY, 0);
    // At t = 0.5 the overhead arc crosses above the slot at the top of the field, 3 deeper than
    // the formation.
    expectPoint(overhead(0.5), { SX, yTop, Z + 3 });
    // The sample one ulp earlier must match, so the phase before 0.5 ends exactly where the next
    // begins.
    expectPoint(overhead(std::nextafter(0.5, 0.0)), { SX, yTop, Z + 3 }, 1e-6);

    // v = 0: no offset, so the loop swings with d = -1.
    const double yLow = GameConstants.CENTER_Y + 60;
    const Path loop = loopUp(SX, SY, 0);
    expectPoint(loop(0), { SX, -60, 35 });
    // Both phase switches, at 0.3 and 0.6, sit at the same low point 100 px left of the slot, and
    // each is approached continuously.
    for (double t : { 0.3, 0.6 }) {
        const Point3 p = loop(t);
        EXPECT_NEAR(p.x, SX - 100, 1e-9) << t;
        EXPECT_NEAR(p.y, yLow, 1e-9) << t;
        const Point3 before = loop(std::nextafter(t, 0.0));
        EXPECT_NEAR(before.x, SX - 100, 1e-6) << t;
        EXPECT_NEAR(before.y, yLow, 1e-6) << t;
    }

    // The arcs arrive at 0.8 and rest there.
    for (int i : { 0, 1, 2 }) {
        // Paths 0 to 2 reach the slot by t = 0.8 and hold it until t = 1.
        const Path arc = ENTRANCE_PATHS[static_cast<std::size_t>(i)](SX, SY, 0.74);
        expectPoint(arc(std::nextafter(0.8, 0.0)), { SX, SY, Z }, 1e-6);
        expectPoint(arc(0.9), { SX, SY, Z });
    }

    const Path cross = crossIn(SX, SY, 0.62);
    // At t = 0.5 the cross-in passes 80 px inside the left edge at mid-height.
    expectPoint(cross(0.5), { GameConstants.FIELD_LEFT + 80, GameConstants.CENTER_Y, Z + 3 });
}

TEST(EntrancePathTest, PathsAreAPureFunctionOfT)
{
    const Path path = spiralIn(SX, SY, 0.62);
    const Point3 late = path(0.7);
    const Point3 early = path(0.2);
    // Zero tolerance demands identical values, so evaluating 0.7 before 0.2 must not change either
    // result.
    expectPoint(path(0.7), late, 0);
    expectPoint(path(0.2), early, 0);
}

} // namespace
} // namespace zb
