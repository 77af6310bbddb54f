#include "game/core/constants.h"
#include "game/enemies/dive_paths.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace zb {
namespace {

constexpr const GameConstantsTable& K = GameConstants;
constexpr double Z = 12; // FORMATION_Z
constexpr double TOLERANCE = 1e-9; // px
constexpr double PX = 400; // the fighter's x in every case below

// Divers on either half of the field; the exit lies beyond the opposite edge.
constexpr double LEFT_X = 200;
constexpr double RIGHT_X = 560;
constexpr double DIVER_Y = 150;

void expectPoint(const Point3& actual, const Point3& expected, const std::string& where)
{
    EXPECT_NEAR(actual.x, expected.x, TOLERANCE) << where;
    EXPECT_NEAR(actual.y, expected.y, TOLERANCE) << where;
    EXPECT_NEAR(actual.z, expected.z, TOLERANCE) << where;
}

struct EndsCase
{
    std::string name;
    std::size_t pattern;
    double x0;
    double exitX; // px
    double exitY; // px
};

class DivePatternEndsTest : public testing::TestWithParam<EndsCase>
{
};

TEST_P(DivePatternEndsTest, StartsAtTheDiverAndLeavesAcrossTheFarEdge)
{
    const EndsCase& c = GetParam();
    const Path path = DIVE_PATTERNS[c.pattern](c.x0, DIVER_Y, PX);
    // The loop starts on its circle and the spiral on its outer turn; every other pattern leaves from the slot.
    if (c.pattern != 3 && c.pattern != 4)
        expectPoint(path(0), { c.x0, DIVER_Y, Z }, "start");
    expectPoint(path(1), { c.exitX, c.exitY, Z }, "end");
    // Outside the margin, so the diver comes back by re-entering from above.
    EXPECT_TRUE(path(1).x < -20 || path(1).x > K.WIDTH + 20);
}

constexpr double RIGHT_EDGE = 768 + 60;
constexpr double LEFT_EDGE = -60;

INSTANTIATE_TEST_SUITE_P(Patterns, DivePatternEndsTest,
    testing::Values(EndsCase { "SweepLeftHalf", 0, LEFT_X, RIGHT_EDGE, 296 },
        EndsCase { "SweepRightHalf", 0, RIGHT_X, LEFT_EDGE, 296 },
        EndsCase { "DirectLeftHalf", 1, LEFT_X, RIGHT_EDGE, 336 },
        EndsCase { "DirectRightHalf", 1, RIGHT_X, LEFT_EDGE, 336 },
        EndsCase { "WeaveLeftHalf", 2, LEFT_X, RIGHT_EDGE, 316 },
        EndsCase { "WeaveRightHalf", 2, RIGHT_X, LEFT_EDGE, 316 },
        EndsCase { "LoopLeftHalf", 3, LEFT_X, RIGHT_EDGE, 296 },
        EndsCase { "LoopRightHalf", 3, RIGHT_X, LEFT_EDGE, 296 },
        EndsCase { "SpiralLeftHalf", 4, LEFT_X, RIGHT_EDGE, 316 },
        EndsCase { "SpiralRightHalf", 4, RIGHT_X, LEFT_EDGE, 316 },
        // The swing comes back up to the diver's own height.
        EndsCase { "SwingLeftHalf", 5, LEFT_X, RIGHT_EDGE, DIVER_Y },
        EndsCase { "SwingRightHalf", 5, RIGHT_X, LEFT_EDGE, DIVER_Y },
        EndsCase { "FeintLeftHalf", 6, LEFT_X, RIGHT_EDGE, 306 },
        EndsCase { "FeintRightHalf", 6, RIGHT_X, LEFT_EDGE, 306 },
        EndsCase { "SwerveLeftHalf", 7, LEFT_X, RIGHT_EDGE, 316 },
        EndsCase { "SwerveRightHalf", 7, RIGHT_X, LEFT_EDGE, 316 },
        // Exactly at the centre counts as the left half.
        EndsCase { "SweepAtTheCentre", 0, 384, RIGHT_EDGE, 296 },
        EndsCase { "LoopAtTheCentre", 3, 384, RIGHT_EDGE, 296 }),
    test::CaseName {});

struct WaypointCase
{
    std::string name;
    std::size_t pattern;
    double x0;
    double t;
    Point3 expected;
};

class DivePatternWaypointTest : public testing::TestWithParam<WaypointCase>
{
};

// The turning points of each pattern, worked out by hand for a diver at y 150 and the fighter at x 400.
TEST_P(DivePatternWaypointTest, PassesItsTurningPoints)
{
    const WaypointCase& c = GetParam();
    expectPoint(DIVE_PATTERNS[c.pattern](c.x0, DIVER_Y, PX)(c.t), c.expected, "t = " + std::to_string(c.t));
}

INSTANTIATE_TEST_SUITE_P(Patterns, DivePatternWaypointTest,
    testing::Values(
        // Beside the fighter at px + 100 sigma, across to px - 120 sigma with a 50 px hop at the middle.
        WaypointCase { "SweepBesideTheFighter", 0, LEFT_X, 0.35, { 300, 540, -6 } },
        WaypointCase { "SweepHopsHalfway", 0, LEFT_X, 0.5, { 410, 490, -4.5 } },
        WaypointCase { "SweepEndOfTheLowPass", 0, LEFT_X, 0.65, { 520, 540, -3 } },
        WaypointCase { "DirectAtTheFighter", 1, RIGHT_X, 0.45, { 400, 560, -10 } },
        WaypointCase { "DirectJinksTowardsTheFarSide", 1, RIGHT_X, 0.65, { 280, 560, -5 } },
        WaypointCase { "WeaveWidestSwing", 2, LEFT_X, 0.3, { 90, 350, -6 } },
        WaypointCase { "WeaveBackUnderItsColumn", 2, LEFT_X, 0.6, { LEFT_X, 550, Z } },
        WaypointCase { "SpiralStartsOnItsOuterTurn", 4, RIGHT_X, 0, { RIGHT_X + 140, DIVER_Y, Z } },
        WaypointCase { "SpiralEndsSixTenthsTowardsTheFighter", 4, RIGHT_X, 0.7, { 464, 530, Z } },
        WaypointCase { "SwingBottomOfTheDip", 5, LEFT_X, 0.5, { 514, 550, -6 } },
        WaypointCase { "SwingFirstSwingAway", 5, LEFT_X, 0.25, { 510.625, 432.84271247461902, -0.72792206135785971 } },
        WaypointCase {
            "SwingMirroredOnTheRight", 5, RIGHT_X, 0.25, { 250.625, 432.84271247461902, -0.72792206135785971 } },
        WaypointCase { "FeintTowardsTheFighter", 6, RIGHT_X, 0.3, { 448, 376, -4 } },
        WaypointCase { "FeintRisesAsIfToTurnBack", 6, RIGHT_X, 0.45, { 464, 306, -2 } },
        WaypointCase { "FeintPlungesBesideTheFighter", 6, RIGHT_X, 0.7, { 340, 560, -8 } },
        WaypointCase { "SwerveOutwards", 7, LEFT_X, 0.35, { 60, 550, -8 } },
        WaypointCase { "SwerveHopsWhileCrossing", 7, LEFT_X, 0.5, { 280, 510, -6 } },
        WaypointCase { "SwerveCrossesPastTheFighter", 7, LEFT_X, 0.65, { 500, 550, -4 } }),
    test::CaseName {});

TEST(DivePatternTest, OnlyWeaveLoopAndSwingIgnoreTheFighter)
{
    for (std::size_t pattern = 0; pattern < DIVE_PATTERNS.size(); ++pattern) {
        const Path nearLeft = DIVE_PATTERNS[pattern](RIGHT_X, DIVER_Y, 100);
        const Path nearRight = DIVE_PATTERNS[pattern](RIGHT_X, DIVER_Y, 700);
        bool same = true;
        for (double t = 0; t <= 1; t += 0.05)
            same = same && nearLeft(t).x == nearRight(t).x && nearLeft(t).y == nearRight(t).y;
        EXPECT_EQ(same, pattern == 2 || pattern == 3 || pattern == 5) << "pattern " << pattern;
    }
}

struct LoopStartCase
{
    std::string name;
    Point3 diver; // z unused
    Point3 start; // z unused
};

class LoopDiveStartTest : public testing::TestWithParam<LoopStartCase>
{
};

// The circle's centre is (CENTER_X + 80 sigma, CENTER_Y + 40), radius 180; the cases sit on a 3-4-5 bearing.
TEST_P(LoopDiveStartTest, StartsOnTheCircleAtTheDiversBearing)
{
    const LoopStartCase& c = GetParam();
    const Point3 start = loopDive(c.diver.x, c.diver.y, PX)(0);
    expectPoint(start, { c.start.x, c.start.y, Z }, "start");
}

INSTANTIATE_TEST_SUITE_P(Bearings, LoopDiveStartTest,
    testing::Values(LoopStartCase { "RightHalf325pxOut", { 659, 116, 0 }, { 572, 232, 0 } },
        LoopStartCase { "LeftHalf325pxOut", { 109, 116, 0 }, { 196, 232, 0 } },
        LoopStartCase { "RightHalfOnTheCircle", { 572, 232, 0 }, { 572, 232, 0 } },
        LoopStartCase { "LeftHalfOnTheCircle", { 196, 232, 0 }, { 196, 232, 0 } }),
    test::CaseName {});

TEST(DivePatternTest, LoopTurnsThreeQuartersTheWayOfItsSide)
{
    // Right half: sigma +1, the angle grows, which on a y-down screen is clockwise. Starting straight above the
    // centre (464, 376), three quarters round (right, bottom, left) ends straight to the left of it.
    const Path right = loopDive(464, 100, PX);
    expectPoint(right(0), { 464, 196, Z }, "start");
    const double zEnd = Z * (1 - std::sin(0.75 * std::numbers::pi) * 1.2);
    expectPoint(right(0.75), { 284, 376, zEnd }, "three quarters");
    // The left half turns the other way round its centre (304, 376): left, bottom, right.
    const Path left = loopDive(304, 100, PX);
    expectPoint(left(0.75), { 484, 376, zEnd }, "three quarters");
    // Half way round it comes closest to the fighter's plane.
    EXPECT_NEAR(right(0.5).z, Z * (1 - 1.2), TOLERANCE);
}

struct GroupCase
{
    std::string name;
    GroupShape shape;
    std::vector<Point3> members; // the row, in column order
};

class GroupDiveTest : public testing::TestWithParam<GroupCase>
{
};

TEST_P(GroupDiveTest, MembersCloseUpIntoTheShapeMirroredByTheGroupsSide)
{
    const GroupCase& c = GetParam();
    const GroupDivePaths group = groupDive(c.members, PX, c.shape);
    ASSERT_EQ(group.count, c.members.size());
    double gx = 0;
    for (const Point3& m : c.members)
        gx += m.x;
    gx /= static_cast<double>(c.members.size());
    const double side = gx > K.CENTER_X ? 1 : -1;
    const auto& offsets = GROUP_SHAPES[static_cast<std::size_t>(c.shape)];
    for (std::size_t i = 0; i < group.count; ++i) {
        const std::string who = "member " + std::to_string(i);
        expectPoint(group.paths[i](0), { c.members[i].x, c.members[i].y, Z }, who + " at the start");
        // From 0.3 on every member keeps its place in the shape relative to member 0, on the same depth.
        for (double t : { 0.3, 0.55, 0.85, 1.0 }) {
            const Point3 lead = group.paths[0](t);
            const Point3 p = group.paths[i](t);
            EXPECT_NEAR(p.x - lead.x, -side * (offsets[i].dx - offsets[0].dx), TOLERANCE) << who << " t " << t;
            EXPECT_NEAR(p.y - lead.y, offsets[i].dy - offsets[0].dy, TOLERANCE) << who << " t " << t;
            EXPECT_EQ(p.z, lead.z) << who << " t " << t;
        }
        // The common track ends 80 px beyond the far edge, 40 px above the centre line.
        const double exitX = side > 0 ? -80 : K.WIDTH + 80;
        expectPoint(group.paths[i](1), { exitX - side * offsets[i].dx, K.CENTER_Y - 40 + offsets[i].dy, Z },
            who + " at the end");
    }
}

std::vector<Point3> rowAt(double firstX, int count)
{
    std::vector<Point3> row;
    for (int i = 0; i < count; ++i)
        row.push_back({ firstX + 54.0 * i, 150.0 + (i % 2) * 4, Z });
    return row;
}

INSTANTIATE_TEST_SUITE_P(Shapes, GroupDiveTest,
    testing::Values(GroupCase { "VOnTheLeft", GroupShape::V, rowAt(80, 5) },
        GroupCase { "VOnTheRight", GroupShape::V, rowAt(450, 5) },
        GroupCase { "EchelonOnTheLeft", GroupShape::Echelon, rowAt(80, 4) },
        GroupCase { "EchelonOnTheRight", GroupShape::Echelon, rowAt(450, 4) },
        GroupCase { "LineOnTheLeft", GroupShape::Line, rowAt(80, 3) },
        GroupCase { "LineOnTheRight", GroupShape::Line, rowAt(450, 5) }),
    test::CaseName {});

TEST(GroupDiveTest, SomeMembersEndInsideTheMarginAndFlyStraightBack)
{
    const auto inside = [](const Point3& p) { return p.x >= -20 && p.x <= K.WIDTH + 20; };
    // A line's first member ends at 0 for a group on the right, at WIDTH for one on the left.
    EXPECT_NEAR(groupDive(rowAt(450, 5), PX, GroupShape::Line).paths[0](1).x, 0, TOLERANCE);
    EXPECT_NEAR(groupDive(rowAt(80, 5), PX, GroupShape::Line).paths[0](1).x, K.WIDTH, TOLERANCE);
    // The V's member 3 ends 10 px beyond the edge, still inside the margin.
    EXPECT_NEAR(groupDive(rowAt(450, 5), PX, GroupShape::V).paths[3](1).x, -10, TOLERANCE);
    EXPECT_NEAR(groupDive(rowAt(80, 5), PX, GroupShape::V).paths[3](1).x, K.WIDTH + 10, TOLERANCE);
    // Every member of an echelon ends outside and re-enters from above.
    for (const auto& row : { rowAt(450, 5), rowAt(80, 5) }) {
        const GroupDivePaths echelon = groupDive(row, PX, GroupShape::Echelon);
        for (std::size_t i = 0; i < echelon.count; ++i)
            EXPECT_FALSE(inside(echelon.paths[i](1))) << i;
    }
}

TEST(GroupDiveTest, ShapeNames)
{
    EXPECT_EQ(groupShapeName(GroupShape::V), "v");
    EXPECT_EQ(groupShapeName(GroupShape::Echelon), "echelon");
    EXPECT_EQ(groupShapeName(GroupShape::Line), "line");
}

struct PlungeCase
{
    std::string name;
    double x0;
    double targetX; // px
};

class GuardianDiveTest : public testing::TestWithParam<PlungeCase>
{
};

TEST_P(GuardianDiveTest, DipsInPlaceThenPlungesOffTheBottomBesideTheFighter)
{
    const PlungeCase& c = GetParam();
    const Path path = guardianDive(c.x0, DIVER_Y, PX);
    expectPoint(path(0), { c.x0, DIVER_Y, Z }, "start");
    expectPoint(path(0.15), { c.x0, DIVER_Y, Z - 4 }, "end of the dip");
    expectPoint(path(0.85), { c.targetX, K.HEIGHT + 80, -8 }, "below the field");
    expectPoint(path(1), { c.targetX, K.HEIGHT + 140, -8 }, "end");
}

INSTANTIATE_TEST_SUITE_P(Sides, GuardianDiveTest,
    testing::Values(PlungeCase { "LeftHalfPassesRightOfTheFighter", LEFT_X, PX + 20 },
        PlungeCase { "RightHalfPassesLeftOfTheFighter", RIGHT_X, PX - 20 },
        PlungeCase { "CentreCountsAsLeft", 384, PX + 20 }),
    test::CaseName {});

TEST(TractorApproachTest, FliesToTheHoverPointHoversAndComesBack)
{
    const Path path = tractorApproach(RIGHT_X, DIVER_Y, PX);
    const double hoverY = K.PLAYER_Y - K.BEAM_HOVER_HEIGHT;
    expectPoint(path(0), { RIGHT_X, DIVER_Y, Z }, "start");
    expectPoint(path(0.15), { (RIGHT_X + PX) / 2, (DIVER_Y + hoverY) / 2, (Z - 4) / 2 }, "half way there");
    expectPoint(path(0.3), { PX, hoverY, -4 }, "hover point");
    expectPoint(path(0.55), { PX, hoverY - 4, -4 }, "middle of the hover");
    // The hover wobbles by at most 8 px sideways and 4 px up and down.
    for (double t = 0.3; t < 0.8; t += 0.01) {
        EXPECT_LE(std::abs(path(t).x - PX), 8 + TOLERANCE) << t;
        EXPECT_LE(std::abs(path(t).y - hoverY), 4 + TOLERANCE) << t;
        EXPECT_EQ(path(t).z, -4) << t;
    }
    expectPoint(path(0.8), { PX, hoverY, -4 }, "end of the hover");
    expectPoint(path(1), { RIGHT_X, DIVER_Y, Z }, "back at the start");
}

} // namespace
} // namespace zb
