/*
 * Drives the wave director frame by frame the way the scene does, then checks its public and
 * underscore state directly. The fixture advances the formation, then the director, passing the
 * player's position and a shot counter. Cases cover how a wave is built from its table position,
 * the timetable that releases queued entrances, and how arriving enemies register their slots with
 * the formation. They also cover when a wave counts as complete, the capture and rescue of the
 * player's ship, and whether a seeded run repeats exactly.
 */
#include "game/enemies/entrance_paths.h"
#include "game/enemies/wave_system.h"
#include "game/enemies/wave_table.h"
#include "platform/base/random.h"
#include "tests/enemies/enemies_test_support.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zb {
namespace {

using test::CountingFire;
using test::linePath;
using test::ScriptedRandom;

constexpr double FRAME = 1.0 / 60; // s

// The wave director as the game scene drives it: the formation first, then the director.
class WaveSystemTest : public testing::Test
{
protected:
    // Declared before the director because the director is built with a reference to it, and
    // members are initialised in declaration order.
    ScriptedRandom random { { 0.3, 0.6, 0.9 } };
    Formation formation;
    WaveSystem waves { random };
    CountingFire fire;
    double playerX = GameConstants.CENTER_X; // px

    // Keep this order: the director reads the formation's slots after the formation has moved this
    // frame.
    void frame(double dt = FRAME)
    {
        formation.update(dt);
        waves.update(dt, formation, playerX, GameConstants.PLAYER_Y, fire);
    }

    // Counts time with a floating sum, so the number of frames is seconds / dt give or take one;
    // the tests only rely on rough durations.
    void run(double seconds, double dt = FRAME)
    {
        for (double t = 0; t < seconds; t += dt)
            frame(dt);
    }

    // Builds and throws away every wave before n, because each startWave advances waveNumber by
    // one, e.g. n = 7 calls it seven times from a fresh director.
    void startWaveNumber(int n)
    {
        while (waves.waveNumber < n)
            waves.startWave(formation);
    }

    // No sortie comes while a test watches the entrances.
    void holdSorties() { waves.diveInterval = 1e12; }

    // Counts the enemies in one state, including those still in the entrance queue or dead.
    int countIn(EnemyState state) const
    {
        return static_cast<int>(std::count_if(
            waves.enemies.begin(), waves.enemies.end(), [state](const Enemy& e) { return e.state == state; }));
    }
};

// Each enemy i belongs to entrance group i / 4 as member i % 4, so enemy 9 is group 2, member 1,
// with a delay of 2 * 600 + 130 = 1330 ms. Its path builder is (group + 1) % 9, which wraps group
// 8 back to builder 0. The third argument is 0.5 * group + 0.12 * member.
TEST_F(WaveSystemTest, FirstWaveIsFortyEnemiesFromTheFirstLayout)
{
    waves.startWave(formation);
    EXPECT_EQ(waves.waveNumber, 1);
    EXPECT_FALSE(waves.isChallenge);
    EXPECT_FALSE(waves.waveComplete);
    EXPECT_EQ(waves.speedMultiplier, 1);
    EXPECT_EQ(waves.diveInterval, 4500);
    EXPECT_EQ(waves.entranceTimer, 0);
    EXPECT_EQ(waves.diveTimer, 0);
    ASSERT_EQ(waves.enemies.size(), 40u);
    ASSERT_EQ(waves.entranceQueue.size(), 40u);

    std::map<std::string_view, int> types;
    for (std::size_t i = 0; i < 40; ++i) {
        const Enemy& enemy = waves.enemies[i];
        const WaveEntry& entry = WAVE_TABLE[0]->enemies[i];
        EXPECT_EQ(enemy.row, entry.row) << i;
        EXPECT_EQ(enemy.col, entry.col) << i;
        EXPECT_EQ(enemy.type, entry.type) << i;
        EXPECT_EQ(enemy.state, EnemyState::Queued) << i;
        EXPECT_EQ(enemy.behaviorType, 0) << i;
        const int group = static_cast<int>(i / 4);
        const int member = static_cast<int>(i % 4);
        EXPECT_EQ(enemy.entranceGroup, group) << i;
        ++types[enemy.typeName()];

        const EntranceQueueEntry& queued = waves.entranceQueue[i];
        EXPECT_EQ(queued.enemy, i);
        EXPECT_DOUBLE_EQ(queued.speed, 0.38);
        EXPECT_DOUBLE_EQ(queued.delay, group * 600 + member * 130) << i;
        const Point3 slot = formation.getSlotPosition(entry.row, entry.col);
        const Path expected
            = ENTRANCE_PATHS[static_cast<std::size_t>((group + 1) % 9)](slot.x, slot.y, 0.5 * group + 0.12 * member);
        // Paths are functions of progress, so they are compared at three sample points rather than
        // directly.
        for (double t : { 0.0, 0.4, 1.0 }) {
            EXPECT_DOUBLE_EQ(queued.path(t).x, expected(t).x) << i << " at " << t;
            EXPECT_DOUBLE_EQ(queued.path(t).y, expected(t).y) << i << " at " << t;
        }
    }
    // 20 + 16 + 4 = 40: rows 3 and 4 are grunts, rows 1 and 2 attackers, row 0 bosses.
    EXPECT_EQ(types["grunt"], 20);
    EXPECT_EQ(types["attacker"], 16);
    EXPECT_EQ(types["boss"], 4);
    // Bottom rows enter first, the bosses last.
    EXPECT_EQ(waves.enemies.front().row, 4);
    EXPECT_EQ(waves.enemies.back().row, 0);
}

// Builder index is (group + wave) % 9. In wave 1, group 8 (enemy 32) gets (8 + 1) % 9 = 0. In wave
// 2, group 7 (enemy 28) gets (7 + 2) % 9 = 0.
TEST_F(WaveSystemTest, EntranceBuilderShiftsByOneEachWave)
{
    waves.startWave(formation);
    // Wave 1: group 0 flies path 1 (in from the right edge), group 8 path 0 (from the left edge).
    EXPECT_DOUBLE_EQ(waves.entranceQueue[0].path(0).x, GameConstants.WIDTH + 40);
    EXPECT_DOUBLE_EQ(waves.entranceQueue[32].path(0).x, -40);
    waves.startWave(formation);
    // Wave 2: group 0 drops from the top, group 7 takes path 0.
    EXPECT_DOUBLE_EQ(waves.entranceQueue[0].path(0).y, -40);
    EXPECT_DOUBLE_EQ(waves.entranceQueue[28].path(0).x, -40);
}

struct WaveSetupCase
{
    std::string name;
    int wave;
    // One-based index into WAVE_TABLE.
    int tablePosition;
    double speedMultiplier;
    double diveInterval; // ms
    double entranceSpeed; // progress per s
    // Expected behaviorType for bosses; every other enemy must have 0.
    int bossBehavior;
};

class WaveSetupTest : public WaveSystemTest, public testing::WithParamInterface<WaveSetupCase>
{
};

TEST_P(WaveSetupTest, BuildsTheWaveFromItsTablePosition)
{
    const WaveSetupCase& c = GetParam();
    startWaveNumber(c.wave);
    EXPECT_DOUBLE_EQ(waves.speedMultiplier, c.speedMultiplier);
    EXPECT_DOUBLE_EQ(waves.diveInterval, c.diveInterval);
    ASSERT_EQ(waves.enemies.size(), 40u);
    // Dereferences the optional, so a case must name a position that holds a layout.
    const WaveLayout& layout = *WAVE_TABLE[static_cast<std::size_t>(c.tablePosition - 1)];
    for (std::size_t i = 0; i < 40; ++i) {
        const Enemy& enemy = waves.enemies[i];
        EXPECT_EQ(enemy.type, layout.enemies[i].type) << i;
        EXPECT_EQ(enemy.behaviorType, enemy.isBoss ? c.bossBehavior : 0) << i;
        EXPECT_NEAR(waves.entranceQueue[i].speed, c.entranceSpeed, 1e-12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Waves, WaveSetupTest,
    testing::Values(WaveSetupCase { "Wave4", 4, 4, 1, 3800, 0.42, 1 },
        WaveSetupCase { "Wave6", 6, 7, 1, 3400, 0.44, 1 }, WaveSetupCase { "Wave7", 7, 8, 1, 3200, 0.44, 2 },
        WaveSetupCase { "Wave9", 9, 1, 1.18, 4050, 0.4484, 2 },
        WaveSetupCase { "Wave13", 13, 6, 1.18, 3150, 0.4956, 0 },
        WaveSetupCase { "Wave46", 46, 7, 1.9, 1200, 0.836, 3 },
        WaveSetupCase { "Wave73", 73, 1, 2.62, 1200, 0.9956, 0 }),
    test::CaseName {});

// Releases are read at the end of each 10 ms frame, so an entrance due at 0 ms is seen at 10 ms,
// hence the max(10, delay) below. The 700 frames give 7 s, past the last delay.
TEST_F(WaveSystemTest, ReleasesEntrancesOnTheirTimetable)
{
    waves.startWave(formation);
    std::vector<double> released(40, -1); // ms
    double now = 0; // ms
    for (int i = 0; i < 700 && !waves.entranceQueue.empty(); ++i) {
        frame(0.01);
        now += 10;
        for (std::size_t e = 0; e < 40; ++e)
            if (released[e] < 0 && waves.enemies[e].state != EnemyState::Queued)
                released[e] = now;
    }
    EXPECT_TRUE(waves.entranceQueue.empty());
    for (std::size_t e = 0; e < 40; ++e) {
        // The last enemy, 39, is group 9, member 3: 9 * 600 + 3 * 130 = 5790 ms.
        const double delay = static_cast<double>(e / 4) * 600 + static_cast<double>(e % 4) * 130;
        EXPECT_DOUBLE_EQ(released[e], std::max(10.0, delay)) << e;
    }
    // The last of the forty leaves the queue at 5790 ms.
    EXPECT_DOUBLE_EQ(released[39], 5790);
}

// A single 1000 ms frame must release every entry whose delay has passed, not just one per frame.
// That is eight enemies, so the queue then starts at enemy 8, due at 1200 ms.
TEST_F(WaveSystemTest, ReleasesEveryDueEntranceInOneFrame)
{
    waves.startWave(formation);
    frame(1.0);
    // Group 0 (0 to 390 ms) and group 1 (600 to 990 ms).
    EXPECT_EQ(countIn(EnemyState::Queued), 32);
    EXPECT_EQ(waves.entranceQueue.size(), 32u);
    EXPECT_EQ(waves.entranceQueue.front().enemy, 8u);
}

// Sorties are held so that every enemy stays in formation once it arrives.
TEST_F(WaveSystemTest, EnemiesSettleIntoTheirLiveSlotsAndTheFormationHearsOfIt)
{
    waves.startWave(formation);
    holdSorties();
    bool sawFirstArrival = false;
    // 600 frames give 10 s, enough for all forty to settle, as checked below.
    for (int i = 0; i < 60 * 10; ++i) {
        // The slots are gathered before the enemies move, so they count those holding after the last frame.
        const int holding = countIn(EnemyState::Holding);
        frame();
        EXPECT_EQ(waves._aliveSlots.size(), static_cast<std::size_t>(holding));
        if (holding == 1 && !sawFirstArrival) {
            sawFirstArrival = true;
            // One of forty in formation: the grid closes up.
            EXPECT_DOUBLE_EQ(formation._colSpacingTarget, 48);
            EXPECT_DOUBLE_EQ(formation._rowSpacingTarget, 46);
        }
    }
    EXPECT_TRUE(sawFirstArrival);
    ASSERT_EQ(countIn(EnemyState::Holding), 40);
    ASSERT_EQ(formation._aliveSlots.size(), 40u);
    EXPECT_DOUBLE_EQ(formation._colSpacingTarget, 54);
    EXPECT_DOUBLE_EQ(formation._rowSpacingTarget, 50);
    // The formation's slot list follows the director's enemy order.
    for (std::size_t i = 0; i < 40; ++i) {
        const Enemy& enemy = waves.enemies[i];
        EXPECT_EQ(formation._aliveSlots[i].row, enemy.row);
        EXPECT_EQ(formation._aliveSlots[i].col, enemy.col);
        const Point3 slot = formation.getSlotPosition(enemy.row, enemy.col);
        EXPECT_DOUBLE_EQ(enemy.x, slot.x) << i;
        EXPECT_DOUBLE_EQ(enemy.y, slot.y) << i;
        EXPECT_DOUBLE_EQ(enemy.z, slot.z) << i;
    }
    EXPECT_EQ(fire.shots, 0); // nobody fires without a dive
}

// After 6 s the queue is drained, since the last release is at 5790 ms.
TEST_F(WaveSystemTest, NextWaveIsDueTwoAndAHalfSecondsAfterTheLastKill)
{
    waves.startWave(formation);
    run(6.0);
    ASSERT_TRUE(waves.entranceQueue.empty());
    frame(0.1);
    EXPECT_FALSE(waves.waveComplete);
    for (Enemy& enemy : waves.enemies)
        enemy.kill();
    frame(0.1);
    EXPECT_TRUE(waves.allEnemiesDead());
    EXPECT_TRUE(waves.waveComplete);
    // 2500 ms minus the 100 ms of the completing frame. After 23 more frames 100 ms remain, and
    // the next frame brings it to 0. LE is used because the sum is floating.
    EXPECT_DOUBLE_EQ(waves.waveTransitionTimer, 2400); // already counting in the frame it completed
    for (int i = 0; i < 23; ++i)
        frame(0.1);
    EXPECT_GT(waves.waveTransitionTimer, 0);
    frame(0.1);
    EXPECT_LE(waves.waveTransitionTimer, 0);

    // The test starts the next wave itself once the timer has run out.
    waves.startWave(formation);
    EXPECT_EQ(waves.waveNumber, 2);
    EXPECT_FALSE(waves.waveComplete);
    EXPECT_EQ(waves.enemies.size(), 40u);
    EXPECT_EQ(countIn(EnemyState::Queued), 40);
}

// Killing enemies that are still queued does not end the wave while their entries wait in the
// queue. The 1 s frame drains only part of it; 5 s more passes the 5790 ms last release.
TEST_F(WaveSystemTest, WaveIsNotOverWhileEnemiesWaitToFlyIn)
{
    waves.startWave(formation);
    for (Enemy& enemy : waves.enemies)
        enemy.kill();
    frame(1.0);
    EXPECT_FALSE(waves.allEnemiesDead());
    EXPECT_FALSE(waves.waveComplete);
    EXPECT_EQ(countIn(EnemyState::Dead), 40); // the dead are not brought back to fly their entrance
    frame(5.0);
    EXPECT_TRUE(waves.waveComplete);
}

// With dt of zero, the player's speed is set to 0 rather than divided by zero, yet the previous x
// is still recorded. Timers, queue and positions stay as they were.
TEST_F(WaveSystemTest, FrozenTimeMovesNothing)
{
    waves.startWave(formation);
    frame(0.5);
    playerX = 500;
    const double entranceTimer = waves.entranceTimer;
    const std::size_t queued = waves.entranceQueue.size();
    const double firstX = waves.enemies[0].x;
    waves.update(0, formation, playerX, GameConstants.PLAYER_Y, fire);
    EXPECT_EQ(waves._playerVX, 0);
    EXPECT_EQ(waves._prevPlayerX, 500);
    EXPECT_EQ(waves.entranceTimer, entranceTimer);
    EXPECT_EQ(waves.entranceQueue.size(), queued);
    EXPECT_EQ(waves.enemies[0].x, firstX);
}

// The first frame measures from the starting previous x of 384: (400 − 384) / 0.02 = 800 px/s,
// then (390 − 400) / 0.02 = −500 px/s.
TEST_F(WaveSystemTest, MeasuresTheFightersSpeedFromFrameToFrame)
{
    waves.startWave(formation);
    playerX = 400;
    frame(0.02);
    EXPECT_DOUBLE_EQ(waves._playerVX, (400 - 384) / 0.02);
    playerX = 390;
    frame(0.02);
    EXPECT_DOUBLE_EQ(waves._playerVX, -10 / 0.02);
}

// Pointers come in enemy order, skipping the dead and those not holding. With enemies 3 and 5
// removed, 38 remain, and slots 3 and 4 shift to enemies 4 and 6.
TEST_F(WaveSystemTest, HoldingEnemiesListsOnlyLiveOnesInFormationInOrder)
{
    waves.startWave(formation);
    holdSorties();
    run(10.0);
    waves.enemies[3].kill();
    waves.enemies[5].state = EnemyState::Returning;
    const std::vector<Enemy*> holding = waves.holdingEnemies();
    ASSERT_EQ(holding.size(), 38u);
    EXPECT_EQ(holding[0], &waves.enemies[0]);
    EXPECT_EQ(holding[3], &waves.enemies[4]);
    EXPECT_EQ(holding[4], &waves.enemies[6]);
}

struct RescueCase
{
    std::string name;
    // State the boss is put into just before it is killed.
    EnemyState killedIn;
    // Whether onRescue fires and the ship is set free.
    bool rescued;
};

class CaptureTest : public WaveSystemTest, public testing::WithParamInterface<RescueCase>
{
};

// Enemies 36 to 39 are row 0, the bosses. The ship takes the coordinates passed to capturePlayer,
// not the boss's (380, 400).
TEST_P(CaptureTest, OnlyABossShotDownOnADiveFreesItsShip)
{
    const RescueCase& c = GetParam();
    int captures = 0;
    int rescues = 0;
    waves.onCapture = [&] { ++captures; };
    waves.onRescue = [&] { ++rescues; };
    waves.startWave(formation);
    Enemy& boss = waves.enemies[36];
    ASSERT_TRUE(boss.isBoss);
    boss.x = 380;
    boss.y = 400;
    waves.capturePlayer(boss, 384, 600);
    ASSERT_EQ(waves.capturedShips.size(), 1u);
    CapturedShip& ship = *waves.capturedShips[0];
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(boss.capturedShip, &ship);
    EXPECT_EQ(boss.state, EnemyState::TractorCapturing);
    EXPECT_EQ(boss.beamTimer, 3500);
    EXPECT_EQ(ship.state, CapturedShipState::Capturing);
    EXPECT_EQ(ship.stateName(), "capturing");
    EXPECT_EQ(ship.boss, &boss);
    EXPECT_EQ(ship.x, 384);
    EXPECT_EQ(ship.y, 600);

    // Kills in Diving, Returning or ReEntering free the ship, which stays alive, detached from its
    // boss and Releasing. Any other state kills the ship and clears the boss's link, and the next
    // frame drops it from the list.
    boss.state = c.killedIn;
    boss.kill();
    waves.releaseCapturedShip(boss);
    EXPECT_EQ(rescues, c.rescued ? 1 : 0);
    if (c.rescued) {
        EXPECT_EQ(ship.state, CapturedShipState::Releasing);
        EXPECT_EQ(ship.boss, nullptr);
        EXPECT_TRUE(ship.alive);
        EXPECT_EQ(boss.capturedShip, &ship);
    } else {
        EXPECT_FALSE(ship.alive);
        EXPECT_EQ(boss.capturedShip, nullptr);
        frame();
        EXPECT_TRUE(waves.capturedShips.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(States, CaptureTest,
    testing::Values(RescueCase { "Diving", EnemyState::Diving, true },
        RescueCase { "Returning", EnemyState::Returning, true },
        RescueCase { "ReEntering", EnemyState::ReEntering, true }, RescueCase { "Holding", EnemyState::Holding, false },
        RescueCase { "PreDive", EnemyState::PreDive, false },
        RescueCase { "Capturing", EnemyState::TractorCapturing, false },
        RescueCase { "TractorReturning", EnemyState::TractorReturning, false }),
    test::CaseName {});

// A ship killed while still attached is pruned on the next frame, and its boss's capturedShip is
// cleared so it does not point at a removed ship.
TEST_F(WaveSystemTest, ShipGoneFromTheListLeavesNoBossPointingAtIt)
{
    waves.startWave(formation);
    Enemy& boss = waves.enemies[37];
    waves.capturePlayer(boss, 384, 600);
    waves.capturedShips[0]->kill(); // shot while attached
    frame();
    EXPECT_TRUE(waves.capturedShips.empty());
    EXPECT_EQ(boss.capturedShip, nullptr);
}

// Starting a wave empties the captured-ship list even with a capture in progress.
TEST_F(WaveSystemTest, NewWaveEmptiesTheCapturedShips)
{
    waves.startWave(formation);
    waves.capturePlayer(waves.enemies[38], 384, 600);
    waves.startWave(formation);
    EXPECT_TRUE(waves.capturedShips.empty());
}

// --- Determinism ---

using Snapshot = std::vector<std::tuple<EnemyState, double, double, double, double>>;

// Wave 7 (phantoms, swarms, commanders, guardians among them) as the game plays it: its own sorties send divers
// out, they fire and come back, and the wind-up jitter, the re-entry drift and every sortie draw from one source.
struct WaveSevenRun
{
    // State, position and phantomTimer of each enemy at the end of the run.
    Snapshot enemies;
    int shots = 0;
    // Counted through onDive.
    int dives = 0;
};

// Builds a fresh formation, director and seeded source on each call, so two calls share no state.
// The player's x sweeps 300 to 539 and jumps back every 240 frames, so the measured player speed
// is never constant for long.
WaveSevenRun playWaveSeven(std::uint64_t seed, int frames)
{
    SeededRandom random(seed);
    Formation formation;
    WaveSystem waves(random);
    CountingFire fire;
    WaveSevenRun run;
    waves.onDive = [&] { ++run.dives; };
    while (waves.waveNumber < 7)
        waves.startWave(formation);
    for (int i = 0; i < frames; ++i) {
        formation.update(FRAME);
        waves.update(FRAME, formation, 300 + (i % 240), GameConstants.PLAYER_Y, fire);
    }
    for (const Enemy& enemy : waves.enemies)
        run.enemies.emplace_back(enemy.state, enemy.x, enemy.y, enemy.z, enemy.phantomTimer);
    run.shots = fire.shots;
    return run;
}

TEST(WaveSystemDeterminismTest, SameSeedSameGame)
{
    const WaveSevenRun first = playWaveSeven(1, 1500);
    const WaveSevenRun second = playWaveSeven(1, 1500);
    EXPECT_EQ(first.enemies, second.enemies);
    EXPECT_EQ(first.shots, second.shots);
    // A different seed must change the outcome, showing the run really draws from the source.
    EXPECT_NE(first.enemies, playWaveSeven(2, 1500).enemies);
    // 25 s at one sortie per 3.2 s: the run really sent divers out, and they fired.
    EXPECT_GE(first.dives, 7);
    EXPECT_GT(first.shots, 0);
}

} // namespace
} // namespace zb
