/*
 * Tests Player on its own, with no scene: each case sets public fields directly, calls update(dt,
 * dir), kill() or capture(), and reads the fields back. The cases pin the clamped x range, which
 * hit conditions win over which, the 2000 ms respawn and the 1500 ms blinking invulnerability.
 */
#include "game/play/player.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zb {
namespace {

// ---- Movement limits ----

struct MoveCase
{
    const char* name;
    double startX; // px
    bool dual;
    int dir;
    double dt; // s
    double expectedX; // px
};

class PlayerMovement : public testing::TestWithParam<MoveCase>
{
};

TEST_P(PlayerMovement, StaysWithinItsLimits)
{
    const MoveCase& c = GetParam();
    Player p;
    p.x = c.startX;
    p.dualFighter = c.dual;
    p.update(c.dt, c.dir);
    EXPECT_NEAR(p.x, c.expectedX, 1e-9);
}

// Speed is 320 px/s: 384 + 320 × 0.1 = 416. A single fighter is clamped to 56..712 and a dual one
// to 69..699, so 700 + 32 stops at 712; the last case shows a dual fighter outside its range is
// pushed in even without steering.
INSTANTIATE_TEST_SUITE_P(Limits, PlayerMovement,
    testing::Values(MoveCase { "RightAt320PxPerSecond", 384, false, +1, 0.1, 416 },
        MoveCase { "LeftAt320PxPerSecond", 384, false, -1, 0.1, 352 },
        MoveCase { "NoSteeringNoMove", 200, false, 0, 0.1, 200 },
        MoveCase { "SingleLeftEdgeIs56", 56, false, -1, 0.1, 56 },
        MoveCase { "SingleRightEdgeIs712", 700, false, +1, 0.1, 712 },
        MoveCase { "DualLeftEdgeIs69", 60, true, -1, 0.1, 69 },
        MoveCase { "DualRightEdgeIs699", 712, true, +1, 0.1, 699 },
        MoveCase { "DualPushedInWithoutSteering", 56, true, 0, 0.016, 69 }),
    test::CaseName {});

// ---- kill and capture ----

struct HitCase
{
    const char* name;
    bool alive, invulnerable, shield, dual, captured;
    bool capture; // capture() instead of kill()
    bool expectedResult;
    bool expectedAlive, expectedShield, expectedDual, expectedCaptured;
    int expectedLives; // from 3
};

class PlayerHits : public testing::TestWithParam<HitCase>
{
};

TEST_P(PlayerHits, FollowTheirOrderOfPrecedence)
{
    const HitCase& c = GetParam();
    Player p;
    p.alive = c.alive;
    p.invulnerable = c.invulnerable;
    p.shieldActive = c.shield;
    p.dualFighter = c.dual;
    p.captured = c.captured;
    const bool result = c.capture ? p.capture() : p.kill();
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(p.alive, c.expectedAlive);
    EXPECT_EQ(p.shieldActive, c.expectedShield);
    EXPECT_EQ(p.dualFighter, c.expectedDual);
    EXPECT_EQ(p.captured, c.expectedCaptured);
    EXPECT_EQ(p.lives, c.expectedLives);
    // Only a lost life starts the respawn countdown, so its 2000 is checked just there.
    if (c.expectedLives == 2) {
        EXPECT_EQ(p.respawnTimer, 2000);
    }
}

// Read together, the rows give the order: a dead or invulnerable fighter ignores both hits; next a
// shield absorbs either hit and is used up, even on a dual fighter; next kill() takes a dual
// fighter's second ship instead of a life, while capture() takes a life and leaves dualFighter
// set. In these rows the result is true only when a ship or life was lost.
INSTANTIATE_TEST_SUITE_P(Precedence, PlayerHits,
    testing::Values(
        //                name                              alive  inv    shield dual   capt   capture result alive
        //                shield dual   capt   lives
        HitCase { "KillDestroysFighter", true, false, false, false, false, false, true, false, false, false, false, 2 },
        HitCase {
            "KillIgnoredWhileDead", false, false, false, false, false, false, false, false, false, false, false, 3 },
        HitCase {
            "KillIgnoredWhileInvulnerable", true, true, true, true, false, false, false, true, true, true, false, 3 },
        HitCase { "ShieldAbsorbsKill", true, false, true, false, false, false, false, true, false, false, false, 3 },
        HitCase {
            "ShieldedDualKeepsBothShips", true, false, true, true, false, false, false, true, false, true, false, 3 },
        HitCase {
            "DualLosesSecondShipNotALife", true, false, false, true, false, false, true, true, false, false, false, 3 },
        HitCase { "CaptureTakesALife", true, false, false, false, false, true, true, false, false, false, true, 2 },
        HitCase { "CaptureIgnoresDual", true, false, false, true, false, true, true, false, false, true, true, 2 },
        HitCase { "ShieldAbsorbsCapture", true, false, true, false, false, true, false, true, false, false, false, 3 },
        HitCase { "CaptureIgnoredWhileInvulnerable", true, true, false, false, false, true, false, true, false, false,
            false, 3 },
        HitCase { "CaptureIgnoredWhileCaptured", false, false, false, false, true, true, false, false, false, false,
            true, 3 }),
    test::CaseName {});

// With one life left, kill() ends the game at once and no later update brings the fighter back.
TEST(Player, LastLifeLostIsGameOverAtOnce)
{
    Player p;
    p.lives = 1;
    EXPECT_TRUE(p.kill());
    EXPECT_TRUE(p.isGameOver());
    p.update(5.0, 0);
    EXPECT_FALSE(p.alive);
}

// 1.99 s falls short of the 2000 ms countdown and 0.02 s more crosses it; that frame the fighter
// reappears at the centre, invulnerable, ignoring the held steering until the next update.
TEST(Player, RespawnsAtCentreAfter2000MsWithoutMovingThatFrame)
{
    Player p;
    p.x = 100;
    ASSERT_TRUE(p.kill());
    p.update(1.99, +1);
    EXPECT_FALSE(p.alive);
    p.update(0.02, +1);
    EXPECT_TRUE(p.alive);
    EXPECT_TRUE(p.invulnerable);
    EXPECT_EQ(p.x, GameConstants.CENTER_X);
    EXPECT_EQ(p.invulnerableTimer, 1500);
    p.update(0.1, +1);
    EXPECT_GT(p.x, GameConstants.CENTER_X);
}

// The countdown does not run while captured, so 10 s changes nothing; once released it needs the
// full 2 s: 1.9 s is not enough, 2.1 s is.
TEST(Player, CapturedFighterWaitsUntilReleased)
{
    Player p;
    ASSERT_TRUE(p.capture());
    p.update(10.0, 0);
    EXPECT_FALSE(p.alive);
    p.captured = false;
    p.update(1.9, 0);
    EXPECT_FALSE(p.alive);
    p.update(0.2, 0);
    EXPECT_TRUE(p.alive);
    EXPECT_FALSE(p.captured);
}

TEST(Player, InvulnerabilityLasts1500MsAndBlinksHalfTheTime)
{
    Player p;
    p.kill();
    p.update(2.0, 0);
    ASSERT_TRUE(p.invulnerable);
    int visible = 0, frames = 0;
    // 1 ms steps count the invulnerable period in milliseconds: 1500 steps, about half visible,
    // and visible again once it ends.
    while (p.invulnerable) {
        visible += p.isVisible();
        ++frames;
        p.update(0.001, 0);
    }
    EXPECT_EQ(frames, 1500);
    EXPECT_NEAR(static_cast<double>(visible) / frames, 0.5, 0.05);
    EXPECT_TRUE(p.isVisible());
}

} // namespace
} // namespace zb
