#include "game/core/constants.h"
#include "game/enemies/dive_paths.h"
#include "game/enemies/dive_schedule.h"
#include "game/enemies/wave_system.h"
#include "tests/enemies/enemies_test_support.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

using test::linePath;
using test::RecordingFire;
using test::ScriptedRandom;

constexpr double FRAME = 1.0 / 60; // s
constexpr const GameConstantsTable& K = GameConstants;

// A formed-up wave whose sorties the test launches by hand, with every random draw scripted.
class SortieTest : public testing::Test
{
protected:
    ScriptedRandom random { { 0.5 } };
    Formation formation;
    WaveSystem waves { random };
    RecordingFire fire;
    std::vector<std::string> events;
    double playerX = 300; // px

    void SetUp() override
    {
        waves.onDive = [this] { events.push_back("dive"); };
        waves.onEnemyFire = [this] { events.push_back("fire"); };
        waves.onTractorBeam = [this] { events.push_back("tractor"); };
    }

    void frame(double dt = FRAME)
    {
        formation.update(dt);
        waves.update(dt, formation, playerX, K.PLAYER_Y, fire);
    }

    // Wave n with all forty holding their slots and no sortie launched on the way.
    void formUp(int wave)
    {
        while (waves.waveNumber < wave)
            waves.startWave(formation);
        waves.diveInterval = 1e12;
        for (int i = 0; i < 60 * 9; ++i)
            frame();
        ASSERT_EQ(waves.holdingEnemies().size(), 40u);
    }

    Enemy& at(int row, int col)
    {
        const auto it = std::find_if(
            waves.enemies.begin(), waves.enemies.end(), [&](const Enemy& e) { return e.row == row && e.col == col; });
        EXPECT_NE(it, waves.enemies.end()) << row << ", " << col;
        return *it;
    }

    // Every enemy not in the list leaves the wave.
    void keepOnly(std::initializer_list<const Enemy*> keep)
    {
        for (Enemy& enemy : waves.enemies)
            if (std::find(keep.begin(), keep.end(), &enemy) == keep.end())
                enemy.kill();
    }

    int countIn(EnemyState state) const
    {
        return static_cast<int>(std::count_if(
            waves.enemies.begin(), waves.enemies.end(), [state](const Enemy& e) { return e.state == state; }));
    }
};

void expectSamePath(const Path& actual, const Path& expected)
{
    for (double t : { 0.0, 0.25, 0.5, 0.75, 1.0 }) {
        EXPECT_DOUBLE_EQ(actual(t).x, expected(t).x) << "t " << t;
        EXPECT_DOUBLE_EQ(actual(t).y, expected(t).y) << "t " << t;
    }
}

// --- Boss preference and the tractor-beam dive ---

TEST_F(SortieTest, PreferredBossOpensATractorBeamAttackAboveTheFighter)
{
    formUp(1);
    Enemy& boss = at(0, 3); // the first boss in the list
    random.script({ 0.44, 0.9 }); // preference (below 0.45), number of divers
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(random.draws(), 2u);
    EXPECT_EQ(events, std::vector<std::string> { "tractor" });
    EXPECT_EQ(boss.state, EnemyState::TractorDiving);
    EXPECT_EQ(boss.beamTimer, K.BEAM_DURATION);
    EXPECT_DOUBLE_EQ(boss.tractorPath(0.3).x, playerX);
    EXPECT_DOUBLE_EQ(boss.tractorPath(0.3).y, K.PLAYER_Y - K.BEAM_HOVER_HEIGHT);
    EXPECT_EQ(countIn(EnemyState::Holding), 39);
}

TEST_F(SortieTest, BossNotPreferredLeavesTheChoiceToChance)
{
    formUp(1);
    random.script({ 0.45, 0.9, 0.0, 0.6 }); // no preference; one diver; the first candidate; its wind-up
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(random.draws(), 4u);
    Enemy& grunt = waves.enemies[0]; // row 4, column 0
    EXPECT_EQ(grunt.state, EnemyState::PreDive);
    EXPECT_DOUBLE_EQ(grunt.preDiveDuration, 300 + 0.6 * 150);
    expectSamePath(grunt.divePath, ordinaryDive(grunt, 1, 1, 1, playerX).path);
    EXPECT_DOUBLE_EQ(grunt.diveSpeed, 0.19);
    EXPECT_EQ(events, std::vector<std::string> { "dive" });
}

TEST_F(SortieTest, BehaviourOneBossPrefersMoreAndBeamsShorter)
{
    formUp(4);
    Enemy& boss = at(0, 3);
    ASSERT_EQ(boss.behaviorType, 1);
    random.script({ 0.69, 0.9 }); // preference chance 0.70 for behaviour 1
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(boss.state, EnemyState::TractorDiving);
    EXPECT_EQ(boss.beamTimer, 3600);
}

TEST_F(SortieTest, BehaviourTwoBossTurnsHalfItsBeamsIntoOrdinaryDives)
{
    formUp(7);
    Enemy& boss = at(0, 3);
    ASSERT_EQ(boss.behaviorType, 2);
    random.script({ 0.59, 0.9, 0.49, 0.5 }); // preference 0.60; one diver; the beam is turned down; wind-up
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(random.draws(), 4u);
    EXPECT_EQ(boss.state, EnemyState::PreDive);
    EXPECT_EQ(events, std::vector<std::string> { "dive" });
}

struct TractorRuleCase
{
    std::string name;
    bool dual = false;
    int lives = 3;
    std::optional<EnemyState> otherBoss = std::nullopt; // another boss is in this state
    bool shipElsewhere = false; // a captured ship rides on another boss
    bool holdsShip = false; // the diver itself holds one
    int behaviour = 0;
    double draw = 0.5; // the random number a behaviour-2 boss draws
    bool beams = true;
    std::size_t draws = 0;
};

class TractorRuleTest : public SortieTest, public testing::WithParamInterface<TractorRuleCase>
{
};

TEST_P(TractorRuleTest, OnlyOneBeamAtATimeAndNeverAgainstTheLastLife)
{
    const TractorRuleCase& c = GetParam();
    formUp(1);
    Enemy& boss = at(0, 3);
    Enemy& other = at(0, 6);
    boss.behaviorType = c.behaviour;
    if (c.otherBoss)
        other.state = *c.otherBoss;
    if (c.shipElsewhere) {
        waves.capturePlayer(other, 300, K.PLAYER_Y);
        other.state = EnemyState::Holding; // home again, so only its ship stands in the way
    }
    CapturedShip held(300, K.PLAYER_Y, boss);
    if (c.holdsShip)
        boss.capturedShip = &held;
    random.script({ c.draw });
    EXPECT_EQ(waves.startsTractorDive(boss, c.dual, c.lives), c.beams);
    EXPECT_EQ(random.draws(), c.draws);
    boss.capturedShip = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Conditions, TractorRuleTest,
    testing::Values(TractorRuleCase { .name = "Allowed" },
        TractorRuleCase { .name = "DualFighter", .dual = true, .beams = false },
        TractorRuleCase { .name = "OneLifeLeft", .lives = 1, .beams = false },
        TractorRuleCase { .name = "TwoLivesLeft", .lives = 2 },
        TractorRuleCase { .name = "ShipRidingAnotherBoss", .shipElsewhere = true, .beams = false },
        TractorRuleCase { .name = "HoldsAShipItself", .holdsShip = true, .beams = false },
        TractorRuleCase { .name = "AnotherApproaching", .otherBoss = EnemyState::TractorDiving, .beams = false },
        TractorRuleCase { .name = "AnotherBeaming", .otherBoss = EnemyState::TractorBeaming, .beams = false },
        TractorRuleCase { .name = "AnotherCapturing", .otherBoss = EnemyState::TractorCapturing, .beams = false },
        TractorRuleCase { .name = "AnotherFlyingHomeDoesNotBlock", .otherBoss = EnemyState::TractorReturning },
        TractorRuleCase { .name = "BehaviourTwoTurnsItDown", .behaviour = 2, .draw = 0.49, .beams = false, .draws = 1 },
        TractorRuleCase { .name = "BehaviourTwoGoesAhead", .behaviour = 2, .draw = 0.5, .draws = 1 },
        // The coin is tossed only when everything else allows a beam.
        TractorRuleCase { .name = "BehaviourTwoDualDrawsNothing", .dual = true, .behaviour = 2, .beams = false }),
    test::CaseName {});

TEST_F(SortieTest, WithADualFighterNoBossEverLeavesTheFormation)
{
    formUp(9); // group dives possible in wave 9, but never with a dual fighter
    std::vector<double> draws;
    for (int i = 0; i < 97; ++i)
        draws.push_back((i * 37 % 97) / 97.0);
    random.script(draws);
    for (int sortie = 0; sortie < 12; ++sortie) {
        waves.launchSortie(playerX, true, 0.6, 3);
        for (int i = 0; i < 30; ++i)
            frame(); // the divers leave; the next sortie draws from those still holding
    }
    EXPECT_GT(std::count(events.begin(), events.end(), "dive"), 10);
    EXPECT_EQ(std::count(events.begin(), events.end(), "tractor"), 0);
    for (const Enemy& enemy : waves.enemies)
        EXPECT_TRUE(!enemy.isBoss || enemy.state == EnemyState::Holding) << enemy.stateName();
}

TEST_F(SortieTest, DualFighterWithOnlyBossesInFormationSendsNobody)
{
    formUp(1);
    keepOnly({ &at(0, 3), &at(0, 4) });
    random.script({ 0.0 });
    waves.launchSortie(playerX, true, 1, 3);
    EXPECT_EQ(random.draws(), 0u);
    EXPECT_TRUE(events.empty());
}

// --- Number of divers and escorts ---

struct DiverCountCase
{
    std::string name;
    int wave;
    double draw; // below 0.3 sends the full number
    int divers;
};

class DiverCountTest : public SortieTest, public testing::WithParamInterface<DiverCountCase>
{
};

TEST_P(DiverCountTest, SendsTheFullNumberThreeTimesInTen)
{
    const DiverCountCase& c = GetParam();
    formUp(c.wave);
    // Only grunts and attackers stay: no escorts, no bosses, no group dives (pace 1 keeps q at 0 below wave 8).
    for (Enemy& enemy : waves.enemies)
        if (enemy.type != EnemyType::Grunt && enemy.type != EnemyType::Attacker)
            enemy.kill();
    random.script({ c.draw, 0.0, 0.5 });
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(countIn(EnemyState::PreDive), c.divers);
    EXPECT_EQ(static_cast<int>(events.size()), c.divers);
}

INSTANTIATE_TEST_SUITE_P(Waves, DiverCountTest,
    testing::Values(DiverCountCase { "Wave1Full", 1, 0.29, 1 }, DiverCountCase { "Wave1Short", 1, 0.3, 1 },
        DiverCountCase { "Wave4Full", 4, 0.29, 2 }, DiverCountCase { "Wave4Short", 4, 0.3, 1 },
        DiverCountCase { "Wave6Full", 6, 0.0, 2 }),
    test::CaseName {});

struct EscortCase
{
    std::string name;
    int wave;
    EnemyType leaderType;
    double escortSpeed; // x sm
};

class EscortTest : public SortieTest, public testing::WithParamInterface<EscortCase>
{
};

TEST_P(EscortTest, LeaderDragsOneMoreAlongOnADirectDive)
{
    const EscortCase& c = GetParam();
    formUp(c.wave);
    const auto leaderIt = std::find_if(
        waves.enemies.begin(), waves.enemies.end(), [&](const Enemy& e) { return e.type == c.leaderType; });
    ASSERT_NE(leaderIt, waves.enemies.end());
    Enemy& leader = *leaderIt;
    Enemy& other = at(3, 1);
    keepOnly({ &leader, &other });
    // Full number of divers (2): the leader, then its escort; nobody is left for a second diver.
    random.script({ 0.1, &leader < &other ? 0.0 : 0.5, 0.0, 0.2, 0.8 });
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(random.draws(), 5u);
    EXPECT_EQ(events, (std::vector<std::string> { "dive", "dive" }));
    EXPECT_EQ(leader.state, EnemyState::PreDive);
    EXPECT_EQ(other.state, EnemyState::PreDive);
    expectSamePath(other.divePath, directDive(other.x, other.y, playerX));
    EXPECT_DOUBLE_EQ(other.diveSpeed, c.escortSpeed * waves.speedMultiplier);
    // The escort winds up first: its start drew before its leader's.
    EXPECT_DOUBLE_EQ(other.preDiveDuration, 300 + 0.2 * 150);
    EXPECT_DOUBLE_EQ(leader.preDiveDuration, 300 + 0.8 * 150);
    expectSamePath(leader.divePath, ordinaryDive(leader, c.wave, waves.speedMultiplier, 1, playerX).path);
}

INSTANTIATE_TEST_SUITE_P(Leaders, EscortTest,
    testing::Values(
        EscortCase { "Swarm", 7, EnemyType::Swarm, 0.28 }, EscortCase { "Commander", 2, EnemyType::Commander, 0.22 }),
    test::CaseName {});

TEST_F(SortieTest, EscortMayBeABossAndNeverBeams)
{
    formUp(2);
    Enemy& commander = at(0, 4);
    Enemy& boss = at(0, 3);
    keepOnly({ &commander, &boss });
    // No boss preference; one diver: the commander (second in the list); its escort: the boss.
    random.script({ 0.9, 0.9, 0.5, 0.0, 0.3, 0.3 });
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(boss.state, EnemyState::PreDive);
    EXPECT_EQ(commander.state, EnemyState::PreDive);
    EXPECT_EQ(std::count(events.begin(), events.end(), "tractor"), 0);
}

// --- Group dives ---

struct GroupSortieCase
{
    std::string name;
    std::vector<std::pair<int, int>> killed; // (row, col) gone before the sortie
    int row; // the row that flies
    std::vector<int> cols; // the members, in order
    GroupShape shape;
    std::vector<double> draws; // q, size, start (when the row is larger), shape
};

class GroupSortieTest : public SortieTest, public testing::WithParamInterface<GroupSortieCase>
{
};

// The cells of one row from column `first` to `last`.
std::vector<std::pair<int, int>> cells(int row, int first, int last)
{
    std::vector<std::pair<int, int>> out;
    for (int col = first; col <= last; ++col)
        out.emplace_back(row, col);
    return out;
}

std::vector<std::pair<int, int>> join(std::initializer_list<std::vector<std::pair<int, int>>> parts)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST_P(GroupSortieTest, TheFullestRowSendsNeighboursInOneShape)
{
    const GroupSortieCase& c = GetParam();
    formUp(18);
    for (const auto& [row, col] : c.killed)
        at(row, col).kill();
    std::vector<double> draws = c.draws;
    for (std::size_t i = 0; i < c.cols.size(); ++i)
        draws.push_back(0.5); // each member's wind-up
    random.script(draws);
    std::vector<Point3> starts;
    for (int col : c.cols)
        starts.push_back({ at(c.row, col).x, at(c.row, col).y, 0 });

    waves.launchSortie(playerX, false, 1, 3);

    EXPECT_EQ(random.draws(), draws.size());
    EXPECT_EQ(countIn(EnemyState::PreDive), static_cast<int>(c.cols.size()));
    EXPECT_EQ(events, std::vector<std::string>(c.cols.size(), "dive"));
    const GroupDivePaths expected = groupDive(starts, playerX, c.shape);
    for (std::size_t i = 0; i < c.cols.size(); ++i) {
        const Enemy& member = at(c.row, c.cols[i]);
        EXPECT_EQ(member.state, EnemyState::PreDive) << "column " << c.cols[i];
        EXPECT_DOUBLE_EQ(member.diveSpeed, 0.14 + 0.04 * 1.36);
        expectSamePath(member.divePath, expected.paths[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GroupSortieTest,
    testing::Values(
        // Rows 3 and 4 hold ten grunts each: the upper row wins the tie.
        GroupSortieCase {
            "TieGoesToTheUpperRow", {}, 3, { 3, 4, 5, 6, 7 }, GroupShape::Line, { 0.44, 0.99, 0.5, 0.7 } },
        GroupSortieCase {
            "FullerRowWins", { { 3, 0 }, { 3, 2 } }, 4, { 0, 1, 2 }, GroupShape::V, { 0.1, 0.0, 0.0, 0.0 } },
        // Columns 5 are gone from both rows: the members need not be neighbours in the grid.
        GroupSortieCase {
            "GapsInTheRow", { { 3, 5 }, { 4, 5 } }, 3, { 2, 3, 4, 6 }, GroupShape::Echelon, { 0.2, 0.4, 0.4, 0.4 } },
        // Three left in each of rows 3 and 4, none above: the upper one flies whole, with no start draw.
        GroupSortieCase { "WholeSmallRow", join({ cells(4, 0, 6), cells(3, 0, 6), cells(2, 1, 8), cells(1, 1, 8) }), 3,
            { 7, 8, 9 }, GroupShape::V, { 0.1, 0.9, 0.0 } }),
    test::CaseName {});

TEST_F(SortieTest, FailedGroupDiveStillSendsOrdinaryDivers)
{
    formUp(18);
    // Two eligible in each of two rows: four in all, but no row of three. Bosses and commanders stay out.
    keepOnly({ &at(4, 0), &at(4, 9), &at(3, 0), &at(3, 9) });
    random.script({ 0.1, 0.5, 0.0, 0.5, 0.0, 0.5, 0.0, 0.5 }); // q; three divers; pick, wind-up, ...
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(random.draws(), 8u);
    EXPECT_EQ(countIn(EnemyState::PreDive), 3);
    EXPECT_EQ(at(3, 9).state, EnemyState::Holding); // the last in the list was never the first candidate
}

TEST_F(SortieTest, GuardiansBossesAndCommandersNeverJoinAGroup)
{
    formUp(14); // layout position 7: row 0 boss, commander, commander, boss; row 1 guardian, spinner x2, guardian
    for (Enemy& enemy : waves.enemies)
        if (enemy.row > 1 || (enemy.row == 1 && (enemy.col < 3 || enemy.col > 6)))
            enemy.kill();
    // Four to a row, but only the two spinners may fly in a group, so the group dive fails without a draw of its
    // own; the sortie goes on: no boss preferred, two divers, each the first candidate left.
    random.script({ 0.0, 0.99, 0.99, 0.0, 0.5, 0.0, 0.5 });
    waves.launchSortie(playerX, false, 1, 3);
    EXPECT_EQ(random.draws(), 7u);
    EXPECT_EQ(at(1, 3).state, EnemyState::PreDive);
    expectSamePath(at(1, 3).divePath, guardianDive(at(1, 3).x, at(1, 3).y, playerX));
    EXPECT_EQ(at(1, 4).state, EnemyState::PreDive);
    EXPECT_EQ(countIn(EnemyState::Holding), 6);
    EXPECT_EQ(events, (std::vector<std::string> { "dive", "dive" }));
}

// --- The dive timer ---

TEST_F(SortieTest, SortiesComeAtTheIntervalShortenedByThePace)
{
    formUp(1);
    waves.diveInterval = 4500;
    waves.diveTimer = 0;
    waves.performanceProfile = { 0.8, 40 }; // pace factor 0.6
    for (int i = 0; i < 26; ++i)
        frame(0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(waves.diveTimer, 2600, 1e-6);
    frame(0.1);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_NEAR(waves.diveTimer, 0, 1e-6);
}

TEST_F(SortieTest, AtMostOneSortieAFrame)
{
    formUp(1);
    waves.diveInterval = 4500;
    waves.diveTimer = 4400;
    frame(0.1 * 3); // 300 ms: due, and more
    EXPECT_EQ(events.size(), 1u);
    EXPECT_NEAR(waves.diveTimer, 200, 1e-6);
}

TEST_F(SortieTest, SortieWithNobodyInFormationIsLost)
{
    formUp(1);
    for (Enemy& enemy : waves.enemies)
        enemy.state = EnemyState::Returning; // all on their way back
    waves.diveInterval = 1000;
    waves.diveTimer = 950;
    waves.update(0.1, formation, playerX, K.PLAYER_Y, fire);
    EXPECT_NEAR(waves.diveTimer, 50, 1e-6);
    EXPECT_TRUE(events.empty());
}

TEST_F(SortieTest, ChallengeStagesHaveNoDiveTimer)
{
    while (waves.waveNumber < 5)
        waves.startWave(formation);
    waves.diveInterval = 10;
    for (int i = 0; i < 600; ++i)
        frame();
    EXPECT_EQ(waves.diveTimer, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(fire.shots.empty());
}

// --- Shots during a dive ---

struct FireCase
{
    std::string name;
    EnemyType type;
    int wave;
    int phase = 1;
    int behaviour = 0;
    int shots;
    RecordingFire::Kind kind = RecordingFire::Kind::Straight;
};

class DiveFireTest : public SortieTest, public testing::WithParamInterface<FireCase>
{
};

TEST_P(DiveFireTest, ShotsSpreadOverTheMiddleOfTheDive)
{
    const FireCase& c = GetParam();
    formUp(c.wave);
    // The one diver of this test, alone in the wave, on a straight dive down its column at half a path a second.
    keepOnly({});
    Enemy& diver = waves.enemies.emplace_back(c.type, 2, 4, random);
    diver.bossPhase = c.phase;
    diver.behaviorType = c.behaviour;
    diver.state = EnemyState::Holding;
    diver.startDive(linePath({ 100, 100, 12 }, { 100, 700, 12 }), 0.5);
    std::vector<double> thresholds; // diveT of each shot, accumulated frame by frame as the enemy does
    const int budget = shotBudget(c.type, c.wave);
    ASSERT_EQ(budget, c.shots);
    double t = 0;
    for (int k = 0; k < budget; ++k) {
        while (t < 0.2 + static_cast<double>(k) / budget * 0.6)
            t += FRAME * 0.5;
        thresholds.push_back(t);
    }
    for (int i = 0; i < 60 * 3; ++i) {
        playerX += 2; // 120 px/s, for the shots that lead the fighter
        frame();
        if (diver.state != EnemyState::Diving && diver.state != EnemyState::PreDive)
            break;
    }

    ASSERT_EQ(fire.shots.size(), thresholds.size());
    EXPECT_EQ(std::count(events.begin(), events.end(), "fire"), c.shots); // a commander's spread counts once
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        const RecordingFire::Shot& shot = fire.shots[k];
        EXPECT_EQ(shot.kind, c.kind) << k;
        EXPECT_DOUBLE_EQ(shot.x, 100) << k;
        EXPECT_NEAR(shot.y, 100 + 600 * thresholds[k], 1e-9) << "shot " << k << " from where the diver is";
        switch (c.kind) {
        case RecordingFire::Kind::Aimed:
            EXPECT_EQ(shot.targetY, K.PLAYER_Y);
            break;
        case RecordingFire::Kind::Predictive:
            EXPECT_NEAR(shot.targetVX, 120, 1e-6);
            break;
        case RecordingFire::Kind::Spread:
            EXPECT_EQ(shot.count, 3);
            EXPECT_DOUBLE_EQ(shot.spreadAngle, 0.4);
            break;
        case RecordingFire::Kind::Straight:
        case RecordingFire::Kind::Bomb:
            break;
        }
    }
    EXPECT_EQ(diver.diveShots, c.shots);
}

using Kind = RecordingFire::Kind;

INSTANTIATE_TEST_SUITE_P(Types, DiveFireTest,
    testing::Values(FireCase { .name = "GruntWave1", .type = EnemyType::Grunt, .wave = 1, .shots = 1 },
        FireCase { .name = "GruntWave18", .type = EnemyType::Grunt, .wave = 18, .shots = 6 },
        FireCase { .name = "SwarmWave9", .type = EnemyType::Swarm, .wave = 9, .shots = 3 },
        FireCase { .name = "SpinnerWave3", .type = EnemyType::Spinner, .wave = 3, .shots = 2 },
        FireCase { .name = "PhantomWave6", .type = EnemyType::Phantom, .wave = 6, .shots = 3 },
        FireCase { .name = "GuardianNever", .type = EnemyType::Guardian, .wave = 18, .shots = 0 },
        FireCase { .name = "AttackerAims", .type = EnemyType::Attacker, .wave = 4, .shots = 2, .kind = Kind::Aimed },
        FireCase { .name = "BomberBombs", .type = EnemyType::Bomber, .wave = 1, .shots = 2, .kind = Kind::Bomb },
        FireCase {
            .name = "CommanderSpreads", .type = EnemyType::Commander, .wave = 3, .shots = 2, .kind = Kind::Spread },
        FireCase { .name = "BossAims", .type = EnemyType::Boss, .wave = 1, .shots = 1, .kind = Kind::Aimed },
        FireCase { .name = "BossSecondPhaseLeads",
            .type = EnemyType::Boss,
            .wave = 1,
            .phase = 2,
            .shots = 1,
            .kind = Kind::Predictive },
        FireCase { .name = "BossBehaviourThreeLeads",
            .type = EnemyType::Boss,
            .wave = 12,
            .behaviour = 3,
            .shots = 5,
            .kind = Kind::Predictive }),
    test::CaseName {});

TEST_F(SortieTest, NoShotsOutsideTheDiveItself)
{
    formUp(18);
    keepOnly({});
    Enemy& diver = waves.enemies.emplace_back(EnemyType::Grunt, 2, 4, random);
    diver.state = EnemyState::Holding;
    // A short, fast dive that ends inside the field, so it returns straight to its slot.
    diver.startDive(linePath({ 300, 100, 12 }, { 300, 400, 12 }), 2);
    while (diver.state == EnemyState::PreDive)
        frame();
    EXPECT_TRUE(fire.shots.empty()); // nothing during the wind-up
    while (diver.state == EnemyState::Diving)
        frame();
    EXPECT_EQ(fire.shots.size(), 6u); // the whole budget of wave 18
    while (diver.state == EnemyState::Returning)
        frame();
    EXPECT_EQ(fire.shots.size(), 6u);
    EXPECT_EQ(diver.state, EnemyState::Holding);
}

} // namespace
} // namespace zb
