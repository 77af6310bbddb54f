/*
 * Checks the dive scheduling functions against fixed tables of expected values. The per-wave
 * tables cover shots, divers and group-dive chance; the other suites cover the pace factor, each
 * type's shot budget, the boss preference chance and shortened beam, and the path and speed that
 * ordinaryDive picks for each enemy type. Each parameterised suite pairs a small case struct with
 * a TEST_P body and a list of rows. A ScriptedRandom supplies the random draws that constructing
 * an Enemy needs.
 */
#include "game/enemies/dive_paths.h"
#include "game/enemies/dive_schedule.h"
#include "tests/enemies/enemies_test_support.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <string>

namespace zb {
namespace {

using test::ScriptedRandom;

struct DifficultyCase
{
    std::string name;
    int wave;
    int shots; // a
    int divers; // p
    // Expected groupDiveChance at pace 1; the test expects exactly 0.05 more at both paces 0.75
    // and 0.6.
    double groupChance; // q at pace 1
};

class DifficultyTest : public testing::TestWithParam<DifficultyCase>
{
};

// The three lookups are checked for the same wave. For example, wave 12 expects 5 shots, 3 divers
// and a group chance of 0.35 at pace 1, rising to 0.4 at either lower pace.
TEST_P(DifficultyTest, ShotsDiversAndGroupChanceByWave)
{
    const DifficultyCase& c = GetParam();
    EXPECT_EQ(shotsPerDive(c.wave), c.shots);
    EXPECT_EQ(diversPerSortie(c.wave), c.divers);
    EXPECT_DOUBLE_EQ(groupDiveChance(c.wave, 1), c.groupChance);
    EXPECT_DOUBLE_EQ(groupDiveChance(c.wave, 0.75), c.groupChance + 0.05);
    EXPECT_DOUBLE_EQ(groupDiveChance(c.wave, 0.6), c.groupChance + 0.05);
}

// Each row boundary of the difficulty table, from both sides.
INSTANTIATE_TEST_SUITE_P(Waves, DifficultyTest,
    testing::Values(DifficultyCase { "Wave1", 1, 1, 1, 0 }, DifficultyCase { "Wave2", 2, 1, 1, 0 },
        DifficultyCase { "Wave3", 3, 2, 1, 0 }, DifficultyCase { "Wave4", 4, 2, 2, 0 },
        DifficultyCase { "Wave6", 6, 3, 2, 0 }, DifficultyCase { "Wave7", 7, 3, 2, 0 },
        DifficultyCase { "Wave8", 8, 3, 2, 0.1 }, DifficultyCase { "Wave9", 9, 4, 3, 0.2 },
        DifficultyCase { "Wave11", 11, 4, 3, 0.2 }, DifficultyCase { "Wave12", 12, 5, 3, 0.35 },
        DifficultyCase { "Wave14", 14, 5, 3, 0.35 }, DifficultyCase { "Wave15", 15, 6, 3, 0.35 },
        DifficultyCase { "Wave17", 17, 6, 3, 0.35 }, DifficultyCase { "Wave18", 18, 6, 4, 0.45 },
        DifficultyCase { "Wave40", 40, 6, 4, 0.45 }),
    test::CaseName {});

struct PaceCase
{
    std::string name;
    double accuracy;
    double timeAlive; // s
    double factor;
};

class PaceFactorTest : public testing::TestWithParam<PaceCase>
{
};

// paceFactor takes accuracy and time alive together. The rows pin its thresholds: 0.7 accuracy
// with 21 s gives 0.75, but 0.65 with 21 s and 0.9 with 20 s both stay at 1. With 0.8 accuracy, 36
// s gives 0.6 while 35 s gives only 0.75.
TEST_P(PaceFactorTest, ShortensTheIntervalForAPlayerDoingWell)
{
    const PaceCase& c = GetParam();
    EXPECT_DOUBLE_EQ(paceFactor({ c.accuracy, c.timeAlive }), c.factor);
}

INSTANTIATE_TEST_SUITE_P(Profiles, PaceFactorTest,
    testing::Values(PaceCase { "Start", 0, 0, 1 }, PaceCase { "AccurateButJustRespawned", 0.9, 20, 1 },
        PaceCase { "Good", 0.7, 21, 0.75 }, PaceCase { "GoodOnlyJust", 0.65, 21, 1 },
        PaceCase { "VeryAccurateNotLongAlive", 0.8, 35, 0.75 }, PaceCase { "Excellent", 0.8, 36, 0.6 },
        PaceCase { "LongAliveAverageAim", 0.75, 100, 0.75 }),
    test::CaseName {});

struct BudgetCase
{
    std::string name;
    EnemyType type;
    int wave;
    int budget;
};

class ShotBudgetTest : public testing::TestWithParam<BudgetCase>
{
};

// Compared with shotsPerDive for the same wave, the expected budgets are one higher for the bomber
// (2 against 1 at wave 1, 7 against 6 at wave 18). They are one lower for the swarm but not below
// 1 (3 against 4 at wave 9, still 1 at wave 1), zero for the guardian, and equal in the other
// rows.
TEST_P(ShotBudgetTest, FollowsTheTypeAndTheWave)
{
    const BudgetCase& c = GetParam();
    EXPECT_EQ(shotBudget(c.type, c.wave), c.budget);
}

INSTANTIATE_TEST_SUITE_P(Types, ShotBudgetTest,
    testing::Values(BudgetCase { "GruntWave1", EnemyType::Grunt, 1, 1 },
        BudgetCase { "SwarmWave1KeepsOne", EnemyType::Swarm, 1, 1 },
        BudgetCase { "BomberWave1", EnemyType::Bomber, 1, 2 },
        BudgetCase { "GuardianNeverFires", EnemyType::Guardian, 18, 0 },
        BudgetCase { "SwarmWave9", EnemyType::Swarm, 9, 3 }, BudgetCase { "BomberWave18", EnemyType::Bomber, 18, 7 },
        BudgetCase { "CommanderWave12", EnemyType::Commander, 12, 5 },
        BudgetCase { "BossWave6", EnemyType::Boss, 6, 3 }, BudgetCase { "PhantomWave15", EnemyType::Phantom, 15, 6 }),
    test::CaseName {});

// Only arguments 0 to 3 are checked, and 3 gives the same 0.45 as 0. The 3600 here is the
// beamTimer value the enemy tests set to model a shortened beam.
TEST(BossBehaviourTest, PreferenceChanceAndShortenedBeam)
{
    EXPECT_DOUBLE_EQ(bossPreferenceChance(0), 0.45);
    EXPECT_DOUBLE_EQ(bossPreferenceChance(1), 0.70);
    EXPECT_DOUBLE_EQ(bossPreferenceChance(2), 0.60);
    EXPECT_DOUBLE_EQ(bossPreferenceChance(3), 0.45);
    EXPECT_EQ(shortenedBeamDuration(), 3600);
}

struct DiveCase
{
    std::string name;
    EnemyType type;
    int row;
    int col;
    int wave;
    int pattern; // index into DIVE_PATTERNS, or -1 for the guardian's plunge
    double speed; // at sm 1.18
};

class OrdinaryDiveTest : public testing::TestWithParam<DiveCase>
{
};

// Passed as ordinaryDive's third argument; the expected speeds are written as base plus k times
// SM, so each row shows both terms.
constexpr double SM = 1.18;

// The diver starts at (520, 140) with playerX 300. The expected path is built from that same
// start, so the pattern choice is checked by the exact points it produces at seven sample values
// of t. The fourth argument, 1, sits in the slot that BossDiveSpeedTest uses for risk.
TEST_P(OrdinaryDiveTest, EachTypeFliesItsOwnPatternAtItsOwnSpeed)
{
    const DiveCase& c = GetParam();
    ScriptedRandom random;
    Enemy diver(c.type, c.row, c.col, random);
    diver.x = 520;
    diver.y = 140;
    const double playerX = 300;
    const DivePlan plan = ordinaryDive(diver, c.wave, SM, 1, playerX);
    EXPECT_NEAR(plan.speed, c.speed, 1e-12);
    // A pattern of -1 selects guardianDive; any other value indexes DIVE_PATTERNS.
    const Path expected = c.pattern < 0 ? guardianDive(520, 140, playerX)
                                        : DIVE_PATTERNS[static_cast<std::size_t>(c.pattern)](520, 140, playerX);
    for (double t : { 0.0, 0.2, 0.4, 0.5, 0.7, 0.9, 1.0 }) {
        EXPECT_EQ(plan.path(t).x, expected(t).x) << "t " << t;
        EXPECT_EQ(plan.path(t).y, expected(t).y) << "t " << t;
    }
}

// The grunt and commander rows fit (row + col + wave) mod 8: 3+4+9 = 16 gives 0, 4+9+2 = 15 gives
// 7, and 0+4+10 = 14 gives 6. Even and Odd in the other names refer to the parity of col + wave;
// for the swarm, 9+9 = 18 gives pattern 1 and 0+9 = 9 gives 7.
INSTANTIATE_TEST_SUITE_P(Types, OrdinaryDiveTest,
    testing::Values(DiveCase { "GruntByRowColumnAndWave", EnemyType::Grunt, 3, 4, 9, 0, 0.16 + 0.03 * SM },
        DiveCase { "GruntWrapsRound", EnemyType::Grunt, 4, 9, 2, 7, 0.16 + 0.03 * SM },
        DiveCase { "SwarmEven", EnemyType::Swarm, 4, 9, 9, 1, 0.2 + 0.04 * SM },
        DiveCase { "SwarmOdd", EnemyType::Swarm, 4, 0, 9, 7, 0.2 + 0.04 * SM },
        DiveCase { "AttackerSweep", EnemyType::Attacker, 1, 3, 1, 0, 0.18 + 0.04 * SM },
        DiveCase { "AttackerDirect", EnemyType::Attacker, 1, 4, 1, 1, 0.18 + 0.04 * SM },
        DiveCase { "AttackerFeint", EnemyType::Attacker, 1, 5, 1, 6, 0.18 + 0.04 * SM },
        DiveCase { "AttackerSwerve", EnemyType::Attacker, 1, 6, 1, 7, 0.18 + 0.04 * SM },
        DiveCase { "BomberEven", EnemyType::Bomber, 2, 3, 9, 0, 0.12 + 0.03 * SM },
        DiveCase { "BomberOdd", EnemyType::Bomber, 2, 4, 9, 5, 0.12 + 0.03 * SM },
        DiveCase { "SpinnerEven", EnemyType::Spinner, 1, 1, 9, 3, 0.18 + 0.04 * SM },
        DiveCase { "SpinnerOdd", EnemyType::Spinner, 1, 2, 9, 4, 0.18 + 0.04 * SM },
        DiveCase { "PhantomEven", EnemyType::Phantom, 3, 3, 9, 2, 0.17 + 0.03 * SM },
        DiveCase { "PhantomOdd", EnemyType::Phantom, 3, 4, 9, 6, 0.17 + 0.03 * SM },
        DiveCase { "GuardianPlunges", EnemyType::Guardian, 1, 3, 9, -1, 0.12 + 0.03 * SM },
        DiveCase { "CommanderLikeAGrunt", EnemyType::Commander, 0, 4, 10, 6, 0.17 + 0.03 * SM },
        DiveCase { "BossEven", EnemyType::Boss, 0, 3, 9, 0, 0.14 + 0.03 * SM },
        DiveCase { "BossOdd", EnemyType::Boss, 0, 4, 9, 7, 0.14 + 0.03 * SM }),
    test::CaseName {});

struct BossSpeedCase
{
    std::string name;
    int phase;
    int behaviour;
    double risk;
    double factor; // on the base speed 0.14 + 0.03 sm
};

class BossDiveSpeedTest : public testing::TestWithParam<BossSpeedCase>
{
};

// At wave 1 with sm 1 the boss base speed is 0.14 + 0.03 = 0.17, and each row's factor multiplies
// that.
TEST_P(BossDiveSpeedTest, PhaseBehaviourAndRiskSpeedItUp)
{
    const BossSpeedCase& c = GetParam();
    ScriptedRandom random;
    Enemy boss(EnemyType::Boss, 0, 3, random);
    boss.bossPhase = c.phase;
    boss.behaviorType = c.behaviour;
    EXPECT_NEAR(ordinaryDive(boss, 1, 1, c.risk, 384).speed, 0.17 * c.factor, 1e-12);
}

// The factors multiply together. Phase 2 gives 1.15, behaviour 1 gives 1.1, and behaviour 3 gives
// 1.15 at risk 2.5 or 3 but nothing at risk 2. So behaviour 1 in phase 2 is 1.1 × 1.15 = 1.265,
// and behaviour 3 at high risk in phase 2 is 1.15 × 1.15 = 1.3225.
INSTANTIATE_TEST_SUITE_P(Bosses, BossDiveSpeedTest,
    testing::Values(BossSpeedCase { "Plain", 1, 0, 3, 1 }, BossSpeedCase { "SecondPhase", 2, 0, 1, 1.15 },
        BossSpeedCase { "BehaviourOne", 1, 1, 1, 1.1 }, BossSpeedCase { "BehaviourOneSecondPhase", 2, 1, 1, 1.265 },
        BossSpeedCase { "BehaviourTwoIsNotFaster", 1, 2, 3, 1 }, BossSpeedCase { "BehaviourThreeLowRisk", 1, 3, 2, 1 },
        BossSpeedCase { "BehaviourThreeHighRisk", 1, 3, 2.5, 1.15 },
        BossSpeedCase { "BehaviourThreeHighRiskSecondPhase", 2, 3, 3, 1.3225 }),
    test::CaseName {});

} // namespace
} // namespace zb
