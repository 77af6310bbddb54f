#include "game/core/constants.h"
#include "game/enemies/captured_ship.h"
#include "game/enemies/dive_paths.h"
#include "game/enemies/wave_system.h"
#include "tests/enemies/enemies_test_support.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace zb {
namespace {

using test::CountingFire;
using test::linePath;
using test::ScriptedRandom;

constexpr double PI = std::numbers::pi;
constexpr const GameConstantsTable& K = GameConstants;
constexpr double OFFSET = -24; // CAPTURED_SHIP_Y_OFFSET

// A boss hovering with its beam on, 200 px above a fighter 20 px to its right.
class CapturedShipTest : public testing::Test
{
protected:
    ScriptedRandom random;
    Enemy boss { EnemyType::Boss, 0, 3, random };

    void SetUp() override
    {
        boss.x = 400;
        boss.y = 400;
        boss.z = -4;
        boss.state = EnemyState::TractorCapturing;
    }

    // Steps of 50 ms, so captureT moves by exactly 0.02 a step.
    static void advance(CapturedShip& ship, int steps, double playerX = 420, double playerY = 600)
    {
        for (int i = 0; i < steps; ++i)
            ship.update(0.05, playerX, playerY);
    }
};

TEST_F(CapturedShipTest, SlidesUnderTheBossThenClimbsSpinningAndAttaches)
{
    CapturedShip ship(420, 600, boss);
    EXPECT_EQ(ship.stateName(), "capturing");
    advance(ship, 5); // captureT 0.1: half way along the slide
    EXPECT_NEAR(ship.x, 410, 1e-9);
    EXPECT_EQ(ship.y, 600);
    EXPECT_EQ(ship.z, 0);
    EXPECT_NEAR(ship.rotation, std::sin(PI) * 0.3, 1e-9);
    advance(ship, 5); // 0.2: under the boss, still on the fighter's row
    EXPECT_NEAR(ship.x, 400, 1e-9);
    EXPECT_NEAR(ship.y, 600, 1e-9);
    advance(ship, 20); // 0.6: half way up, a quarter of the height (the climb accelerates)
    EXPECT_NEAR(ship.x, 400, 1e-9);
    EXPECT_NEAR(ship.y, 600 + (400 + OFFSET - 600) * 0.25, 1e-9);
    EXPECT_NEAR(ship.z, -4 * 0.25, 1e-9);
    EXPECT_NEAR(ship.rotation, 0.5 * 6 * PI * 1.0, 1e-9);
    EXPECT_EQ(ship.state, CapturedShipState::Capturing);
    advance(ship, 20); // 2.5 s in all
    EXPECT_EQ(ship.state, CapturedShipState::Attached);
    EXPECT_EQ(ship.x, 400);
    EXPECT_EQ(ship.y, 400 + OFFSET);
    EXPECT_EQ(ship.z, -4);
    EXPECT_EQ(ship.rotation, 0);
}

TEST_F(CapturedShipTest, ClimbFollowsABossThatMoves)
{
    CapturedShip ship(420, 600, boss);
    advance(ship, 10);
    boss.x = 430;
    advance(ship, 1); // the target is read afresh every frame
    EXPECT_NEAR(ship.x, 430 + std::sin(4 * PI * 0.025) * 6 * 0.975, 1e-9);
}

struct LagCase
{
    std::string name;
    EnemyState bossState;
    bool lags;
};

class AttachedShipTest : public CapturedShipTest, public testing::WithParamInterface<LagCase>
{
};

TEST_P(AttachedShipTest, LagsBehindOnlyADivingBoss)
{
    const LagCase& c = GetParam();
    CapturedShip ship(420, 600, boss);
    advance(ship, 50);
    ASSERT_EQ(ship.state, CapturedShipState::Attached);
    boss.state = c.bossState;
    // The boss moves 3 px right and 2 px down every 1/60 s.
    double swayX = 0;
    double swayY = 0;
    for (int i = 0; i < 120; ++i) {
        boss.x += 3;
        boss.y += 2;
        ship.update(1.0 / 60, 420, 600);
        const double k = 5.0 / 60;
        swayX += (-12 * 3 - swayX) * k;
        swayY += (-12 * 2 - swayY) * k;
    }
    EXPECT_NEAR(ship._swayX, swayX, 1e-9); // tracked whatever the boss does
    EXPECT_NEAR(ship._swayY, swayY, 1e-9);
    EXPECT_NEAR(swayX, -36, 0.01); // two seconds: all but settled on 12 times the step, backwards
    EXPECT_EQ(ship.z, boss.z);
    if (c.lags) {
        EXPECT_NEAR(ship.x, boss.x + swayX, 1e-9);
        EXPECT_NEAR(ship.y, boss.y + OFFSET + swayY, 1e-9);
        EXPECT_NEAR(ship.rotation, -0.02 * swayX, 1e-9);
    } else {
        EXPECT_EQ(ship.x, boss.x);
        EXPECT_EQ(ship.y, boss.y + OFFSET);
        EXPECT_EQ(ship.rotation, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BossStates, AttachedShipTest,
    testing::Values(LagCase { "Diving", EnemyState::Diving, true },
        LagCase { "StillHovering", EnemyState::TractorCapturing, true },
        LagCase { "FlyingHomeFromTheBeam", EnemyState::TractorReturning, false },
        LagCase { "Holding", EnemyState::Holding, false }, LagCase { "WindingUp", EnemyState::PreDive, false },
        LagCase { "Returning", EnemyState::Returning, false }, LagCase { "ReEntering", EnemyState::ReEntering, false }),
    test::CaseName {});

TEST_F(CapturedShipTest, AttachingUnderAHoveringBossShowsNoJump)
{
    CapturedShip ship(420, 600, boss);
    advance(ship, 50);
    const double x = ship.x;
    const double y = ship.y;
    advance(ship, 10); // still hovering, beam on: the boss does not move
    EXPECT_EQ(ship.x, x);
    EXPECT_EQ(ship.y, y);
}

TEST_F(CapturedShipTest, ReleasedShipSpinsOnceAndMeetsAMovingFighter)
{
    CapturedShip ship(420, 600, boss);
    advance(ship, 50);
    ship.release();
    EXPECT_EQ(ship.state, CapturedShipState::Releasing);
    EXPECT_EQ(ship.boss, nullptr);
    EXPECT_EQ(ship.releaseStartX, 400);
    EXPECT_EQ(ship.releaseStartY, 400 + OFFSET);
    EXPECT_EQ(ship.releaseStartZ, -4);
    ship.update(0.25, 420, 600); // releaseT 0.3
    const double e = smoothstep(0.3);
    EXPECT_NEAR(ship.x, 400 + 20 * e, 1e-9);
    EXPECT_NEAR(ship.y, 376 + 224 * e, 1e-9);
    EXPECT_NEAR(ship.z, -4 * (1 - e), 1e-9);
    EXPECT_NEAR(ship.rotation, (1 - e) * 2 * PI, 1e-9);
    // The fighter moves away; the ship follows it and, 0.83 s after its release, is where the fighter is.
    ship.update(0.25, 500, 600);
    EXPECT_EQ(ship.state, CapturedShipState::Releasing);
    ship.update(0.25, 560, 600);
    EXPECT_EQ(ship.state, CapturedShipState::Releasing);
    ship.update(0.1, 600, 600);
    EXPECT_EQ(ship.state, CapturedShipState::Rescued);
    EXPECT_EQ(ship.stateName(), "rescued");
    EXPECT_EQ(ship.x, 600);
    EXPECT_EQ(ship.y, 600);
    EXPECT_EQ(ship.z, 0);
    EXPECT_EQ(ship.rotation, 0);
    ship.update(1, 700, 600); // a rescued ship waits for the scene to collect it
    EXPECT_EQ(ship.x, 600);
}

TEST_F(CapturedShipTest, DestroyedShipStopsMoving)
{
    CapturedShip ship(420, 600, boss);
    ship.kill();
    advance(ship, 10);
    EXPECT_EQ(ship.x, 420);
    EXPECT_EQ(ship.captureT, 0);
}

// --- The whole sequence, through the wave director ---

// Wave 1 formed up; the test plays the game scene's part: it tells the director when the beam catches the fighter,
// and kills the boss when a shot would.
class CaptureSequenceTest : public testing::Test
{
protected:
    ScriptedRandom random { { 0.5 } };
    Formation formation;
    WaveSystem waves { random };
    CountingFire fire;
    int captures = 0;
    int rescues = 0;
    double playerX = 300; // px

    void SetUp() override
    {
        waves.onCapture = [this] { ++captures; };
        waves.onRescue = [this] { ++rescues; };
        waves.startWave(formation);
        waves.diveInterval = 1e12;
        run(9);
    }

    void frame(double dt = 1.0 / 60)
    {
        formation.update(dt);
        waves.update(dt, formation, playerX, K.PLAYER_Y, fire);
    }

    void run(double seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i)
            frame();
    }

    template <typename Predicate> int runUntil(Predicate done, int maxFrames = 60 * 10)
    {
        int frames = 0;
        while (!done() && frames < maxFrames) {
            frame();
            ++frames;
        }
        return frames;
    }

    // The boss, the preferred diver of a one-diver sortie, opens its beam.
    Enemy& beamingBoss()
    {
        Enemy& boss = waves.enemies[36];
        random.script({ 0.0, 0.9, 0.5 });
        waves.launchSortie(playerX, false, 1, 3);
        EXPECT_EQ(boss.state, EnemyState::TractorDiving);
        runUntil([&] { return boss.state == EnemyState::TractorBeaming; });
        EXPECT_TRUE(boss.beamActive);
        return boss;
    }

    // Everyone but the boss leaves the wave, and the boss, sent on a sortie, dives with its ship.
    void sendOnADive(Enemy& boss)
    {
        for (Enemy& enemy : waves.enemies)
            if (&enemy != &boss)
                enemy.kill();
        random.script({ 0.9, 0.0, 0.5 });
        waves.launchSortie(playerX, false, 1, 3);
        ASSERT_EQ(boss.state, EnemyState::PreDive); // it holds a ship: never a tractor dive
        runUntil([&] { return boss.state == EnemyState::Diving; });
        run(0.5);
        ASSERT_EQ(boss.state, EnemyState::Diving);
    }
};

TEST_F(CaptureSequenceTest, FromTheBeamToAShipRidingTheBossHome)
{
    Enemy& boss = beamingBoss();
    EXPECT_NEAR(boss.x, playerX, 8);
    run(0.5);
    waves.capturePlayer(boss, playerX, K.PLAYER_Y);
    EXPECT_EQ(captures, 1);
    ASSERT_EQ(waves.capturedShips.size(), 1u);
    CapturedShip& ship = *waves.capturedShips[0];
    const double hoverX = boss.x;
    const double hoverY = boss.y;

    run(2.6);
    EXPECT_EQ(ship.state, CapturedShipState::Attached);
    EXPECT_EQ(boss.state, EnemyState::TractorCapturing); // still hovering with the beam on
    EXPECT_TRUE(boss.beamActive);
    EXPECT_EQ(boss.x, hoverX);
    EXPECT_EQ(boss.y, hoverY);
    EXPECT_DOUBLE_EQ(ship.x, hoverX);
    EXPECT_DOUBLE_EQ(ship.y, hoverY + OFFSET);

    run(0.85);
    EXPECT_EQ(boss.state, EnemyState::TractorCapturing);
    run(0.1); // 3.5 s after the capture the boss flies home
    EXPECT_EQ(boss.state, EnemyState::TractorReturning);
    EXPECT_FALSE(boss.beamActive);
    run(1.0);
    EXPECT_DOUBLE_EQ(ship.x, boss.x); // carried rigidly: not a dive
    EXPECT_DOUBLE_EQ(ship.y, boss.y + OFFSET);
    runUntil([&] { return boss.state == EnemyState::Holding; });
    EXPECT_EQ(boss.state, EnemyState::Holding);
    EXPECT_EQ(boss.capturedShip, &ship);
    frame();
    EXPECT_DOUBLE_EQ(ship.y, boss.y + OFFSET);
    // Holding a ship, it never opens a beam again.
    EXPECT_FALSE(waves.startsTractorDive(boss, false, 3));
}

TEST_F(CaptureSequenceTest, ShootingTheBossOnADiveSetsTheShipFree)
{
    Enemy& boss = beamingBoss();
    waves.capturePlayer(boss, playerX, K.PLAYER_Y);
    runUntil([&] { return boss.state == EnemyState::Holding; });
    CapturedShip& ship = *waves.capturedShips[0];
    sendOnADive(boss);
    // On the dive the ship trails the boss.
    EXPECT_NE(ship.x, boss.x);

    boss.kill();
    waves.releaseCapturedShip(boss);
    EXPECT_EQ(rescues, 1);
    EXPECT_EQ(ship.state, CapturedShipState::Releasing);
    playerX = 500;
    const int frames = runUntil([&] { return ship.state == CapturedShipState::Rescued; });
    EXPECT_NEAR(frames, 50, 1); // 1 / 1.2 s
    EXPECT_EQ(ship.x, 500);
    EXPECT_EQ(ship.y, K.PLAYER_Y);
    // The scene collects it; the next update drops it, and the dead boss no longer points at it.
    ship.alive = false;
    frame();
    EXPECT_TRUE(waves.capturedShips.empty());
    EXPECT_EQ(boss.capturedShip, nullptr);
}

TEST_F(CaptureSequenceTest, ShootingTheBossWhileItHoversLosesTheFighterForGood)
{
    Enemy& boss = beamingBoss();
    waves.capturePlayer(boss, playerX, K.PLAYER_Y);
    run(1.0);
    boss.kill();
    waves.releaseCapturedShip(boss);
    EXPECT_EQ(rescues, 0);
    frame();
    EXPECT_TRUE(waves.capturedShips.empty());
}

TEST_F(CaptureSequenceTest, NoSecondBeamWhileAShipExists)
{
    Enemy& boss = beamingBoss();
    waves.capturePlayer(boss, playerX, K.PLAYER_Y);
    runUntil([&] { return boss.state == EnemyState::Holding; });
    Enemy& other = waves.enemies[39];
    ASSERT_TRUE(other.isBoss);
    EXPECT_FALSE(waves.startsTractorDive(other, false, 3));
    // Once the ship is gone (shot while attached), the way is clear again.
    waves.capturedShips[0]->kill();
    frame();
    EXPECT_TRUE(waves.startsTractorDive(other, false, 3));
}

} // namespace
} // namespace zb
