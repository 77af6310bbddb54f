/*
 * Tests challenge stages in three layers: each pass path is sampled at hand-worked points, the
 * setup of a stage is checked enemy by enemy against CHALLENGE_LAYOUTS, and wave 5 is flown to its
 * end with the test standing in for the scene. Each test builds its own WaveSystem and calls
 * startWave until waveNumber reaches the wave it wants, so earlier waves are set up and discarded
 * on the way. The setup and run tests rely on enemies, entranceQueue and col all following the
 * layout's group-then-member order.
 */
#include "game/core/constants.h"
#include "game/enemies/challenge_stages.h"
#include "game/enemies/wave_system.h"
#include "tests/enemies/enemies_test_support.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

using test::CountingFire;
using test::ScriptedRandom;

// Sweep, wave, weave, hump and V passes start and end on this depth; the plunge loop and orbit
// passes instead start and end at depth 30.
constexpr double Z = 12; // FORMATION_Z

// One sample of a pass: the progress t and the point the path must give there.
struct PassPoint
{
    double t;
    Point3 at;
};

// The name becomes the test's name through CaseName; the path is built for one member index of one
// pass.
struct PassCase
{
    std::string name;
    Path path;
    std::vector<PassPoint> points;
};

class ChallengePassTest : public testing::TestWithParam<PassCase>
{
};

// Start, end and one telling point of each pass, worked out by hand.
TEST_P(ChallengePassTest, FliesThroughItsPoints)
{
    const PassCase& c = GetParam();
    // The tolerance is 1e-6 rather than exact because several expected values are decimal
    // expansions of square roots and sines; streaming t names the failing sample.
    for (const PassPoint& point : c.points) {
        const Point3 p = c.path(point.t);
        EXPECT_NEAR(p.x, point.at.x, 1e-6) << "t " << point.t;
        EXPECT_NEAR(p.y, point.at.y, 1e-6) << "t " << point.t;
        EXPECT_NEAR(p.z, point.at.z, 1e-6) << "t " << point.t;
    }
}

// sweepRight(1) sits 36 px lower than sweepLeft(0) at every shown point, and both dip 15 in depth
// at half way; the two plunge loop members meet mirror-image x values around 404 at t 0.5 (234 and
// 574).
INSTANTIATE_TEST_SUITE_P(Passes, ChallengePassTest,
    testing::Values(PassCase { "SweepRightSecondMember", sweepRight(1),
                        { { 0, { -60, 156, Z } }, { 0.5, { 384, 356, Z - 15 } }, { 1, { 828, 156, Z } } } },
        PassCase { "SweepLeftFirstMember", sweepLeft(0),
            { { 0, { 828, 120, Z } }, { 0.5, { 384, 320, Z - 15 } }, { 1, { -60, 120, Z } } } },
        // Even members bulge to the left of the centre, odd ones to the right, pairs 40 px further out.
        PassCase { "PlungeLoopFirstMember", plungeLoop(0),
            { { 0, { 384, -60, 30 } }, { 0.35, { 354, 416, -8 } }, { 0.5, { 234, 446, -1.5 } },
                { 1, { 274, -60, 30 } } } },
        PassCase { "PlungeLoopFourthMember", plungeLoop(3),
            { { 0.35, { 454, 416, -8 } }, { 0.5, { 574, 446, -1.5 } }, { 1, { 534, -60, 30 } } } },
        PassCase { "WaveAcrossThirdMember", waveAcross(2),
            { { 0, { -40, 306, Z } }, { 0.125, { 66, 436, 20.485281374238571 } }, { 1, { 808, 306, Z } } } },
        PassCase { "WeaveDownFirstMember", weaveDown(0),
            { { 0, { 296, -60, Z } }, { 0.125, { 426, 2, 4.9289321881345245 } }, { 1, { 296, 436, Z } } } },
        PassCase { "HumpAcrossFromTheLeft", humpAcross(2, false),
            { { 0, { -60, 480, Z } }, { 0.5, { 384, 168, Z - 18 } }, { 1, { 828, 416, Z } } } },
        PassCase { "HumpAcrossFromTheRight", humpAcross(0, true), { { 0, { 828, 416, Z } }, { 1, { -60, 416, Z } } } },
        PassCase { "VDescendFourthMember", vDescend(3),
            { { 0, { 284, -120, Z } }, { 0.25, { 364, 19, 4.9289321881345245 } }, { 1, { 284, 436, Z } } } },
        // Clockwise on screen: from the right of the ellipse down round the bottom.
        PassCase { "OrbitClockwise", orbitPass(0, true),
            { { 0, { -60, 336, 30 } }, { 0.15, { 584, 306, Z } }, { 0.325, { 384, 466, 0 } }, { 0.5, { 184, 306, Z } },
                { 0.85, { 584, 306, Z } }, { 1, { 828, 336, 30 } } } },
        PassCase { "OrbitCounterClockwiseSecondMember", orbitPass(1, false),
            { { 0, { 828, 336, 30 } }, { 0.15, { 501.55705045849464, 176.55728090000844, 21.708203932499369 } },
                { 1, { -60, 336, 30 } } } }),
    test::CaseName {});

// One challenge wave with the enemy count, enemy type and entrance speed it must produce.
struct StageCase
{
    std::string name;
    int wave;
    int total;
    EnemyType type;
    double speed; // progress per s
};

class ChallengeSetupTest : public testing::TestWithParam<StageCase>
{
};

TEST_P(ChallengeSetupTest, SendsOneTypeOnTheLayoutsPassesAndTimetable)
{
    const StageCase& c = GetParam();
    ScriptedRandom random;
    Formation formation;
    WaveSystem waves(random);
    int starts = 0;
    int totalAtStart = -1;
    waves.onChallengeStart = [&] {
        ++starts;
        totalAtStart = waves.challengeTotal;
    };
    // Relies on each startWave call moving waveNumber on by one.
    while (waves.waveNumber < c.wave)
        waves.startWave(formation);
    EXPECT_TRUE(waves.isChallenge);
    EXPECT_EQ(waves.challengeHits, 0);
    EXPECT_EQ(waves.challengeTotal, c.total);
    EXPECT_EQ(totalAtStart, c.total); // announced once the stage is set up
    // Every fifth wave is a challenge, so reaching wave 10 fires the start callback twice, once
    // for wave 5 and once for wave 10.
    EXPECT_EQ(starts, c.wave / 5);
    ASSERT_EQ(waves.enemies.size(), static_cast<std::size_t>(c.total));
    ASSERT_EQ(waves.entranceQueue.size(), static_cast<std::size_t>(c.total));

    // Layouts repeat every five challenges: wave 40 gives (8 - 1) % 5 = 2, and wave 180 gives 35 %
    // 5 = 0, which is why it matches wave 5's count and speed.
    const ChallengeLayout& layout = CHALLENGE_LAYOUTS[static_cast<std::size_t>((c.wave / 5 - 1) % 5)];
    EXPECT_EQ(layout.enemyCount(), c.total);
    // j counts across groups, so enemy j and queue entry j both belong to member n of group g.
    std::size_t j = 0;
    for (std::size_t g = 0; g < layout.groupCount; ++g) {
        for (int n = 0; n < layout.groups[g].members; ++n, ++j) {
            const Enemy& enemy = waves.enemies[j];
            EXPECT_EQ(enemy.type, c.type) << j;
            EXPECT_TRUE(enemy.isChallengeEnemy) << j;
            EXPECT_EQ(enemy.hp, 1) << j; // even guardians and bombers fall to one shot
            EXPECT_EQ(enemy.maxHp, 1) << j;
            EXPECT_EQ(enemy.row, 0) << j;
            EXPECT_EQ(enemy.col, static_cast<int>(j)) << j;
            EXPECT_EQ(enemy.entranceGroup, -1) << j;
            const EntranceQueueEntry& entry = waves.entranceQueue[j];
            EXPECT_EQ(entry.enemy, j);
            EXPECT_DOUBLE_EQ(entry.speed, c.speed) << j;
            // Delays are in ms: 2400 per group plus 180 per member, so group 1, member 2 waits
            // 2760.
            EXPECT_DOUBLE_EQ(entry.delay, static_cast<double>(g) * 2400 + n * 180) << j;
            const Path expected = challengePath(layout.groups[g], n);
            // Only x is compared, at four progress values, to show the queued path is the layout's
            // own pass for that member.
            for (double t : { 0.0, 0.3, 0.7, 1.0 })
                EXPECT_EQ(entry.path(t).x, expected(t).x) << j << " t " << t;
        }
    }
}

// Speed follows the layout, not the type: waves 5 and 30 share layout 0 and 0.14, waves 10 and 35
// share layout 1 and 0.11.
INSTANTIATE_TEST_SUITE_P(Stages, ChallengeSetupTest,
    testing::Values(StageCase { "Wave5Grunts", 5, 34, EnemyType::Grunt, 0.14 },
        StageCase { "Wave10Attackers", 10, 25, EnemyType::Attacker, 0.11 },
        StageCase { "Wave15Spinners", 15, 23, EnemyType::Spinner, 0.10 },
        StageCase { "Wave20Phantoms", 20, 30, EnemyType::Phantom, 0.09 },
        StageCase { "Wave25Swarms", 25, 28, EnemyType::Swarm, 0.09 },
        StageCase { "Wave30Bombers", 30, 34, EnemyType::Bomber, 0.14 },
        StageCase { "Wave35Guardians", 35, 25, EnemyType::Guardian, 0.11 },
        StageCase { "Wave40GruntsOnLayoutTwo", 40, 23, EnemyType::Grunt, 0.10 },
        StageCase { "Wave180PairingRepeats", 180, 34, EnemyType::Grunt, 0.14 }),
    test::CaseName {});

TEST(ChallengeLayoutTest, LastGroupOfTheFirstLayoutLeavesAfterSixteenSeconds)
{
    ScriptedRandom random;
    Formation formation;
    WaveSystem waves(random);
    while (waves.waveNumber < 5)
        waves.startWave(formation);
    // Entry 29 waits 7 × 2400, so it opens the eighth group; the last entry waits 4 × 180 more,
    // making that group five strong and the total 34.
    EXPECT_DOUBLE_EQ(waves.entranceQueue[29].delay, 16800);
    EXPECT_DOUBLE_EQ(waves.entranceQueue.back().delay, 17520);
}

// Wave 5 flown to its end with the scene's part played by the test: every enemy killed while flying counts as a hit.
struct StageRunCase
{
    std::string name;
    // Enemies whose col is below this are never hit and must fly their whole pass.
    int spared; // enemies let through, from the first
    // The expected log of callbacks, in the order they fire.
    std::vector<std::string> calls;
};

class ChallengeRunTest : public testing::TestWithParam<StageRunCase>
{
};

TEST_P(ChallengeRunTest, ReportsTheResultOnceTheLastFlyerIsGone)
{
    const StageRunCase& c = GetParam();
    ScriptedRandom random;
    Formation formation;
    WaveSystem waves(random);
    CountingFire fire;
    std::vector<std::string> calls;
    // Formats each result as "hits/total", adding " perfect" when flagged, so the log records
    // order and content.
    waves.onChallengeResult = [&](int hits, int total, bool perfect) {
        calls.push_back(std::to_string(hits) + "/" + std::to_string(total) + (perfect ? " perfect" : ""));
    };
    waves.onChallengePerfect = [&] { calls.push_back("perfect bonus"); };
    waves.onDive = [&] { calls.push_back("dive"); };
    while (waves.waveNumber < 5)
        waves.startWave(formation);

    int frames = 0;
    // Checks that an exited enemy's position is reset to the origin; with none spared nobody
    // exits, so the check starts passed.
    bool sawExitAtTheOrigin = c.spared == 0;
    // The 2400-step cap stops a stage that never completes from looping forever.
    while (!waves.waveComplete && frames < 60 * 40) {
        formation.update(0.1);
        waves.update(0.1, formation, 384, GameConstants.PLAYER_Y, fire);
        ++frames;
        for (std::size_t j = 0; j < waves.enemies.size(); ++j) {
            Enemy& enemy = waves.enemies[j];
            if (enemy.state == EnemyState::Exited && enemy.x == 0 && enemy.y == 0 && enemy.z == 0)
                sawExitAtTheOrigin = true;
            // Each enemy is hit on the first step it is alive and entering, and the test counts
            // the hit itself, as the scene would.
            if (enemy.alive && enemy.state == EnemyState::Entering && static_cast<int>(j) >= c.spared) {
                enemy.hit();
                waves.challengeHits += 1;
            }
        }
    }
    ASSERT_TRUE(waves.waveComplete);
    // The last flyer leaves the queue in frame 176 (17.6 s). Shot down at once, the stage ends at the next update;
    // let through, it needs another 1 / 0.14 s to pass.
    EXPECT_EQ(frames, c.spared == 34 ? 176 + 71 : 177);
    EXPECT_EQ(calls, c.calls);
    // No case fires a shot or logs "dive": challenge flyers neither shoot nor dive.
    EXPECT_EQ(fire.shots, 0);
    EXPECT_TRUE(sawExitAtTheOrigin);
    // col equals the enemy's index, so the first `spared` enemies exit and the rest are dead.
    for (const Enemy& enemy : waves.enemies)
        EXPECT_EQ(enemy.state, enemy.col < c.spared ? EnemyState::Exited : EnemyState::Dead);

    // The result stays up for 4 s of the director's time, the completing frame included.
    EXPECT_DOUBLE_EQ(waves.challengeResultTimer, 3900);
    // The transition holds while the result timer runs: 3900 − 38 × 100 leaves 100, and the 39th
    // update brings it to 0.
    EXPECT_EQ(waves.waveTransitionTimer, 1);
    for (int i = 0; i < 38; ++i)
        waves.update(0.1, formation, 384, GameConstants.PLAYER_Y, fire);
    EXPECT_EQ(waves.waveTransitionTimer, 1);
    waves.update(0.1, formation, 384, GameConstants.PLAYER_Y, fire);
    EXPECT_EQ(waves.waveTransitionTimer, 0);
    EXPECT_EQ(calls, c.calls); // reported once only
}

INSTANTIATE_TEST_SUITE_P(Results, ChallengeRunTest,
    testing::Values(StageRunCase { "Perfect", 0, { "34/34 perfect", "perfect bonus" } },
        StageRunCase { "OneMissed", 1, { "33/34" } }, StageRunCase { "NoneHit", 34, { "0/34" } }),
    test::CaseName {});

} // namespace
} // namespace zb
