/*
 * Checks BulletManager against fixed numbers: how many fighter shots may fly at once, aimed and
 * leading enemy shot angles, fan spreads, bomb and straight shot speeds, movement under a time
 * scale, and the field bounds past which a shot dies. Each area has a case table run by a
 * parameterized test, plus plain tests for single cases. Angles are measured with atan2 in screen
 * coordinates with y down, so straight down is 90°.
 */
#include "game/play/bullet_manager.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace zb {
namespace {

// Radians per degree.
constexpr double DEG = std::numbers::pi / 180;

// With y growing downward, 90° is straight down, 60° is down and to the right, and 120° is down
// and to the left.
double angleOf(const Bullet& b)
{
    return std::atan2(b.vy, b.vx);
}
double speedOf(const Bullet& b)
{
    return std::hypot(b.vx, b.vy);
}

// ---- Shot limits ----

struct LimitCase
{
    // From the table: a single shot is refused once 2 fighter shots are alive, or 3 with a bonus
    // of 1. A dual pair is refused once 4 are alive, or 6 with the bonus, so a pair may lift the
    // count to 5 or 7.
    const char* name;
    bool dual;
    int bonus; // maxBulletsBonus
    int inFlight; // fighter shots already alive
    bool expectedFired;
    int expectedCount; // fighter shots alive afterwards
};

class ShotLimits : public testing::TestWithParam<LimitCase>
{
};

TEST_P(ShotLimits, RefuseOnlyAtTheLimit)
{
    const LimitCase& c = GetParam();
    BulletManager shots;
    for (int i = 0; i < c.inFlight; ++i)
        shots.bullets.push_back(Bullet::at(384, 300 - i * 10.0, 0, 0, -600, true));
    shots.fireEnemy(100, 100, 12); // enemy shots never count
    shots.maxBulletsBonus = c.bonus;
    // The two dual muzzles sit 13 px on either side of the single shot's x of 384.
    const bool fired = c.dual ? shots.fireDual(371, 600, 397, 600) : shots.firePlayer(384, 600);
    EXPECT_EQ(fired, c.expectedFired);
    EXPECT_EQ(shots.playerBulletCount(), c.expectedCount);
}

INSTANTIATE_TEST_SUITE_P(Fighter, ShotLimits,
    testing::Values(LimitCase { "SingleFirstShot", false, 0, 0, true, 1 },
        LimitCase { "SingleSecondShot", false, 0, 1, true, 2 },
        LimitCase { "SingleThirdRefused", false, 0, 2, false, 2 },
        LimitCase { "SingleRapidFireThird", false, 1, 2, true, 3 },
        LimitCase { "SingleRapidFireFourthRefused", false, 1, 3, false, 3 },
        LimitCase { "DualPairFromThreeMakesFive", true, 0, 3, true, 5 },
        LimitCase { "DualRefusedAtFour", true, 0, 4, false, 4 },
        LimitCase { "DualRapidFireFiveMakesSeven", true, 1, 5, true, 7 },
        LimitCase { "DualRapidFireRefusedAtSix", true, 1, 6, false, 6 },
        LimitCase { "SingleAfterLosingWingmanWithFive", false, 0, 5, false, 5 }),
    test::CaseName {});

TEST(ShotLimits, DeadShotsDoNotCount)
{
    BulletManager shots;
    ASSERT_TRUE(shots.firePlayer(384, 600));
    ASSERT_TRUE(shots.firePlayer(384, 600));
    shots.bullets[0].alive = false; // hit something this frame
    EXPECT_TRUE(shots.firePlayer(384, 600));
}

// Shots fired from y 600 appear at y 588 with prevY equal to y, flying straight up at 600 px/s at
// height 0.
TEST(ShotLimits, PlayerShotsStartTwelvePixelsAboveTheFighter)
{
    BulletManager shots;
    ASSERT_TRUE(shots.fireDual(371, 600, 397, 600));
    ASSERT_EQ(shots.bullets.size(), 2u);
    EXPECT_EQ(shots.bullets[0].x, 371);
    EXPECT_EQ(shots.bullets[1].x, 397);
    for (const Bullet& b : shots.bullets) {
        EXPECT_EQ(b.y, 588);
        EXPECT_EQ(b.z, 0);
        EXPECT_EQ(b.vx, 0);
        EXPECT_EQ(b.vy, -600);
        EXPECT_TRUE(b.isPlayer);
        EXPECT_EQ(b.prevY, 588);
    }
}

// ---- Aimed angles ----

struct AimCase
{
    const char* name;
    double x, y; // shooter
    double targetX, targetY;
    double expectedDeg;
};

class AimedShots : public testing::TestWithParam<AimCase>
{
};

// Expected angles stay within [60°, 120°]. For example, a target 400 px right and 400 px below is
// 45°, which comes out as 60°. Targets level with the shooter, or above it, also come out at 60°
// or 120°, as each case names.
TEST_P(AimedShots, StayWithin30DegreesOfStraightDown)
{
    const AimCase& c = GetParam();
    BulletManager shots;
    shots.fireEnemyAimed(c.x, c.y, 12, c.targetX, c.targetY);
    ASSERT_EQ(shots.bullets.size(), 1u);
    const Bullet& b = shots.bullets[0];
    EXPECT_NEAR(angleOf(b) / DEG, c.expectedDeg, 1e-9);
    // Every aimed shot flies at 180 px/s, whatever its angle.
    EXPECT_NEAR(speedOf(b), 180, 1e-9);
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    EXPECT_EQ(b.z, 12);
    EXPECT_FALSE(b.isPlayer);
}

INSTANTIATE_TEST_SUITE_P(Angles, AimedShots,
    testing::Values(AimCase { "StraightBelow", 384, 200, 384, 600, 90 },
        AimCase { "FortyFiveRightClampedTo60", 384, 200, 784, 600, 60 },
        AimCase { "FortyFiveLeftClampedTo120", 384, 200, -16, 600, 120 },
        AimCase { "WithinConeKept", 384, 200, 384 + 400 * std::tan(20 * DEG), 600, 70 },
        AimCase { "ExactlyThirtyOffKept", 0, 0, std::tan(30 * DEG) * 100, 100, 60 },
        AimCase { "TargetAboveAndLeftGives60", 384, 600, 100, 200, 60 },
        AimCase { "TargetAboveAndRightGives60", 384, 600, 700, 200, 60 },
        AimCase { "LevelToTheLeftGives120", 384, 600, 100, 600, 120 },
        AimCase { "LevelToTheRightGives60", 384, 600, 700, 600, 60 }),
    test::CaseName {});

// ---- Leading shots ----

struct LeadCase
{
    const char* name;
    double shooterY, targetX, targetY, targetVX;
    double expectedAimX;
};

class LeadingShots : public testing::TestWithParam<LeadCase>
{
};

TEST_P(LeadingShots, LeadByHalfTheTargetsTravel)
{
    const LeadCase& c = GetParam();
    // Worked case ShooterBelowUsesDistance: 180 px between shooter and target at 180 px/s is 1 s
    // of flight. A target at 180 px/s covers 180 px in that time, half of which is 90, giving 384
    // + 90 = 474. The predictive shot must then fly at the plain aimed angle toward that x.
    EXPECT_NEAR(leadAimX(c.shooterY, c.targetX, c.targetY, c.targetVX), c.expectedAimX, 1e-9);

    BulletManager shots;
    shots.fireEnemyAimedPredictive(384, c.shooterY, 0, c.targetX, c.targetY, c.targetVX);
    ASSERT_EQ(shots.bullets.size(), 1u);
    EXPECT_NEAR(angleOf(shots.bullets[0]), aimedShotAngle(384, c.shooterY, c.expectedAimX, c.targetY), 1e-12);
}

// 360 px of drop at 180 px/s is 2 s of flight: a target at 100 px/s moves 200 px, half of it is 100.
INSTANTIATE_TEST_SUITE_P(Lead, LeadingShots,
    testing::Values(LeadCase { "StillTargetNoLead", 240, 384, 600, 0, 384 },
        LeadCase { "MovingRight", 240, 384, 600, 100, 484 }, LeadCase { "MovingLeft", 240, 384, 600, -100, 284 },
        LeadCase { "ShooterBelowUsesDistance", 780, 384, 600, 180, 474 }),
    test::CaseName {});

// 100 px of drop is 0.556 s of flight, and at 320 px/s half the travel is about 88.9 px. That aim
// gives about 48.4°, which the clamp raises to 60°.
TEST(LeadingShots, LeadIsClampedLikeAnyAimedShot)
{
    BulletManager shots;
    shots.fireEnemyAimedPredictive(384, 500, 0, 384, 600, 320);
    EXPECT_NEAR(angleOf(shots.bullets[0]) / DEG, 60, 1e-9);
}

// ---- Spreads and bombs ----

struct SpreadCase
{
    const char* name;
    int count;
    double spread; // rad
    std::vector<double> expectedRad;
};

class SpreadShots : public testing::TestWithParam<SpreadCase>
{
};

// Angles run from DOWN - spread/2 in steps of spread/(count-1); five shots over 1.0 step by 0.25.
// A single shot takes the first angle, so only a zero spread sends it straight down, and a count
// of 0 fires nothing.
TEST_P(SpreadShots, FanOutAroundStraightDown)
{
    const SpreadCase& c = GetParam();
    BulletManager shots;
    shots.fireEnemySpread(300, 250, 12, c.count, c.spread);
    ASSERT_EQ(shots.bullets.size(), c.expectedRad.size());
    for (std::size_t i = 0; i < c.expectedRad.size(); ++i) {
        EXPECT_NEAR(angleOf(shots.bullets[i]), c.expectedRad[i], 1e-12) << "shot " << i;
        EXPECT_NEAR(speedOf(shots.bullets[i]), 180, 1e-9);
    }
}

// Straight down in y-down screen coordinates.
constexpr double DOWN = std::numbers::pi / 2;

INSTANTIATE_TEST_SUITE_P(Fans, SpreadShots,
    testing::Values(SpreadCase { "CommanderThreeOverPoint4", 3, 0.4, { DOWN - 0.2, DOWN, DOWN + 0.2 } },
        SpreadCase { "FiveOverOne", 5, 1.0, { DOWN - 0.5, DOWN - 0.25, DOWN, DOWN + 0.25, DOWN + 0.5 } },
        SpreadCase { "OneShotFliesAtTheFirstAngle", 1, 0.4, { DOWN - 0.2 } },
        SpreadCase { "OneShotNoSpreadStraightDown", 1, 0.0, { DOWN } }, SpreadCase { "NoShots", 0, 0.4, {} }),
    test::CaseName {});

// Straight enemy shots fall at 180 px/s and bombs at 90 px/s, each at the height it was fired
// from.
TEST(EnemyShots, StraightAndBombFallAtTheirSpeeds)
{
    BulletManager shots;
    shots.fireEnemy(100, 120, 12);
    shots.fireEnemyBomb(200, 130, 6);
    ASSERT_EQ(shots.bullets.size(), 2u);
    EXPECT_EQ(shots.bullets[0].vx, 0);
    EXPECT_EQ(shots.bullets[0].vy, 180);
    EXPECT_EQ(shots.bullets[1].vx, 0);
    EXPECT_EQ(shots.bullets[1].vy, 90);
    EXPECT_EQ(shots.bullets[1].z, 6);
}

// ---- Moving ----

TEST(ShotMovement, TimeScaleHoldsEnemyShotsButNotTheFighters)
{
    // The second update argument scales enemy shots only. The fighter's shot moves 600 × 0.1 = 60
    // px to 528, while the enemy shot holds at time scale 0, then moves 180 × 0.1 × 0.5 = 9 px to
    // 309 at 0.5.
    BulletManager shots;
    shots.firePlayer(384, 600);
    shots.fireEnemy(100, 300, 12);
    shots.update(0.1, 0.0);
    const Bullet& mine = shots.bullets[0];
    const Bullet& theirs = shots.bullets[1];
    EXPECT_NEAR(mine.y, 528, 1e-9);
    EXPECT_NEAR(mine.prevY, 588, 1e-9);
    EXPECT_EQ(theirs.y, 300);
    // prevY is refreshed even for a shot that did not move.
    EXPECT_EQ(theirs.prevY, theirs.y);
    shots.update(0.1, 0.5);
    EXPECT_NEAR(shots.bullets[1].y, 309, 1e-9);
}

struct BoundsCase
{
    const char* name;
    double x, y, vx, vy; // one 0.1 s move
    bool expectedAlive;
};

class ShotBounds : public testing::TestWithParam<BoundsCase>
{
};

// After its 0.1 s move, a shot lives while x stays in [20, 748] and y in [10, 660]. For example, y
// 20 moving up 10 px ends at 10 and lives, while 19 ends at 9 and dies.
TEST_P(ShotBounds, DieOutsideTheFieldPlusTwenty)
{
    const BoundsCase& c = GetParam();
    Bullet b = Bullet::at(c.x, c.y, 0, c.vx, c.vy, false);
    b.update(0.1);
    EXPECT_EQ(b.alive, c.expectedAlive);
}

INSTANTIATE_TEST_SUITE_P(Field, ShotBounds,
    testing::Values(BoundsCase { "TopEdgeKept", 384, 20, 0, -100, true },
        BoundsCase { "AboveTopDies", 384, 19, 0, -100, false }, BoundsCase { "BottomEdgeKept", 384, 650, 0, 100, true },
        BoundsCase { "BelowBottomDies", 384, 651, 0, 100, false },
        BoundsCase { "LeftEdgeKept", 30, 300, -100, 0, true },
        BoundsCase { "LeftOfFieldDies", 29, 300, -100, 0, false },
        BoundsCase { "RightEdgeKept", 738, 300, 100, 0, true },
        BoundsCase { "RightOfFieldDies", 739, 300, 100, 0, false }),
    test::CaseName {});

TEST(ShotMovement, DeadShotsLeaveTheListAtTheNextUpdate)
{
    BulletManager shots;
    shots.firePlayer(384, 600);
    shots.bullets.push_back(Bullet::at(384, 15, 0, 0, -600, true)); // leaves the field at its next move
    shots.bullets[0].alive = false; // hit something after this frame's move
    EXPECT_EQ(shots.bullets.size(), 2u);
    // The added shot moves 600 × 0.016 = 9.6 px to 5.4, outside the field, and both dead shots are
    // gone after this one update.
    shots.update(0.016);
    EXPECT_TRUE(shots.bullets.empty());
}

} // namespace
} // namespace zb
