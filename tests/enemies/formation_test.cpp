/*
 * Checks Formation, the grid that holding enemies occupy. setAliveSlots sets the column and row
 * spacing targets from how many of the wave have settled, and update advances time while easing
 * the current spacing towards those targets. getSlotPosition places each row and column about the
 * grid centre with a sideways sway and a breathing scale, and crtMode snaps that scale to fixed
 * steps. The tests read the underscore fields directly.
 */
#include "game/enemies/formation.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

struct SpacingCase
{
    std::string name;
    std::size_t inFormation;
    std::size_t total;
    double colTarget; // px
    double rowTarget; // px
};

class FormationSpacingTest : public testing::TestWithParam<SpacingCase>
{
};

TEST_P(FormationSpacingTest, ClosesUpOnlyWhenFewerThanSixtyPercentAreInPlace)
{
    const SpacingCase& c = GetParam();
    // Every slot is identical, so only the count and the total set the targets.
    const std::vector<FormationSlot> slots(c.inFormation, FormationSlot { 4, 0 });
    Formation formation;
    formation.setAliveSlots(slots, c.total);
    EXPECT_DOUBLE_EQ(formation._colSpacingTarget, c.colTarget);
    EXPECT_DOUBLE_EQ(formation._rowSpacingTarget, c.rowTarget);
    EXPECT_EQ(formation._aliveSlots.size(), c.inFormation);
}

// At 24 of 40, exactly 0.6, the spacing stays full, so closing up needs strictly less; 23 of 40
// gives a column target between 48 and 54, while the row target is already 46.
INSTANTIATE_TEST_SUITE_P(Counts, FormationSpacingTest,
    testing::Values(SpacingCase { "NobodyYet", 0, 40, 54, 50 }, SpacingCase { "FirstToSettle", 1, 40, 48, 46 },
        SpacingCase { "TwentyThreeOfForty", 23, 40, 48.2625, 46 },
        SpacingCase { "ExactlySixtyPercent", 24, 40, 54, 50 }, SpacingCase { "Everyone", 40, 40, 54, 50 },
        SpacingCase { "EmptyWave", 0, 0, 54, 50 },
        // Total 0 with a record counts as a ratio of 1, not a division by 0.
        SpacingCase { "NoTotal", 1, 0, 54, 50 }),
    test::CaseName {});

TEST(FormationTest, SpacingEasesTowardsItsTargetAtTwicePerSecond)
{
    Formation formation;
    const std::vector<FormationSlot> one { { 0, 3 } };
    formation.setAliveSlots(one, 40);
    // One 0.1 s step covers 0.2 of the gap, which sets the expected values below.
    formation.update(0.1);
    EXPECT_DOUBLE_EQ(formation.time, 0.1);
    // 54 − 6·0.2 = 52.8.
    EXPECT_DOUBLE_EQ(formation._colSpacingCurrent, 54 + (48 - 54) * 0.2);
    EXPECT_DOUBLE_EQ(formation._rowSpacingCurrent, 50 + (46 - 50) * 0.2);
    // A thousand 16 ms frames leave a gap within 1e-6 of the target.
    for (int i = 0; i < 1000; ++i)
        formation.update(0.016);
    EXPECT_NEAR(formation._colSpacingCurrent, 48, 1e-6);
    EXPECT_NEAR(formation._rowSpacingCurrent, 46, 1e-6);
}

TEST(FormationTest, AtTimeZeroTheGridIsCentredWithFullSpacing)
{
    const Formation formation;
    for (int row = 0; row < GameConstants.FORMATION_ROWS; ++row)
        for (int col = 0; col < GameConstants.FORMATION_COLS; ++col) {
            const Point3 p = formation.getSlotPosition(row, col);
            // Column 0 is at 141 and each column adds 54 px; rows start at 95 and add 50 px.
            EXPECT_DOUBLE_EQ(p.x, 141 + 54 * col) << row << "," << col;
            EXPECT_DOUBLE_EQ(p.y, 95 + 50 * row) << row << "," << col;
            EXPECT_DOUBLE_EQ(p.z, GameConstants.FORMATION_Z);
        }
}

struct SlotCase
{
    std::string name;
    double time; // s
    bool crt;
    int row;
    int col;
    double x; // px
    double y; // px
};

class FormationSlotTest : public testing::TestWithParam<SlotCase>
{
};

TEST_P(FormationSlotTest, SwaysAndBreathesAboutTheCentre)
{
    const SlotCase& c = GetParam();
    Formation formation;
    // crtMode is set before update, so this frame's positions already use it.
    formation.crtMode = c.crt;
    formation.update(c.time);
    const Point3 p = formation.getSlotPosition(c.row, c.col);
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Times, FormationSlotTest,
    testing::Values(
        // A quarter sway period: 18 px to the right, breathing at sin(3/4 pi).
        SlotCase { "QuarterSwayTopLeft", 0.625, false, 0, 0, 152.12692208686678, 92.17157287525382 },
        SlotCase { "QuarterSwayBottomRight", 0.625, false, 4, 9, 651.8730779131332, 297.8284271247462 },
        // Half a sway period, breathing fully in: offsets scaled by 0.96, no sway.
        SlotCase { "FullyBreathedIn", 1.25, false, 2, 5, 409.92, 195.0 },
        SlotCase { "ThreeQuarterSway", 1.875, false, 0, 9, 615.8730779131332, 92.17157287525382 },
        // CRT: the breathing snaps to 1.04, 1 or 0.96 while the sway stays smooth.
        SlotCase { "CrtBreathesOut", 0.625, true, 0, 0, 149.28, 91.0 },
        SlotCase { "CrtBreathesOutRight", 1.875, true, 0, 9, 618.72, 91.0 },
        SlotCase { "CrtSmallBreathIsNone", 0.05, true, 4, 0, 143.25599820415746, 295.0 },
        SlotCase { "SmoothSmallBreath", 0.05, false, 4, 0, 141.4346518263842, 295.74952525834294 }),
    test::CaseName {});

} // namespace
} // namespace zb
