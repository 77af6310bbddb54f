/*
 * Tests of the demo autopilot: each case builds a fighter, enemies and enemy or player shots,
 * hands the pilot a scripted random source, calls update once and checks the direction, the fire
 * decision and, if given, the fire cooldown left afterwards. The drift tests call update several
 * times in a row to follow the drift direction and its timer. Tests write the pilot's
 * _fireCooldown and _driftTimer directly before updating, so each answer depends only on the
 * case's own numbers.
 */
#include "game/front/demo_ai.h"
#include "platform/base/random.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace zb {
namespace {

// Hands out the given numbers in turn, then 0.5 for ever.
class ScriptedRandom final : public Random
{
public:
    explicit ScriptedRandom(std::vector<double> values)
        : m_values(std::move(values))
    {
    }
    // Once the list is used up every draw is 0.5, so a case that draws more than it lists still
    // gets a fixed answer.
    double next() override { return m_next < m_values.size() ? m_values[m_next++] : 0.5; }
    // Stops rising once the list is used up, because m_next only advances while values remain.
    std::size_t draws() const { return m_next; }

private:
    std::vector<double> m_values;
    std::size_t m_next = 0;
};

constexpr double kFighterY = 600; // px; any height works, the autopilot reads only differences

// Placed relative to the fighter's height; isPlayer marks the fighter's own shot, which the threat
// check skips.
struct ShotAt
{
    double x; // px
    double dy; // px below the fighter (negative: above)
    bool isPlayer = false;
    bool alive = true;
};

struct EnemyAt
{
    double x; // px
    EnemyState state;
    bool alive = true;
};

// One row of the case table, filled positionally: name, fighterX, enemies, shots, fireCooldown,
// randoms, fighterAlive, expectedDir, expectedFire, expectedCooldown. A missing expectedCooldown
// skips that check.
struct PilotCase
{
    const char* name;
    double fighterX; // px
    std::vector<EnemyAt> enemies;
    std::vector<ShotAt> shots;
    double fireCooldown = 0; // s, before the frame
    std::vector<double> randoms = {};
    bool fighterAlive = true;
    int expectedDir;
    bool expectedFire;
    std::optional<double> expectedCooldown = std::nullopt; // s, after the frame
};

// One frame; CooldownRunOutThisFrameFires starts with exactly this much cooldown, so it runs out
// within the frame.
constexpr double kDt = 0.016; // s

class DemoAICase : public testing::TestWithParam<PilotCase>
{
};

TEST_P(DemoAICase, AnswersAsTheRulesSay)
{
    const PilotCase& c = GetParam();
    ScriptedRandom random(c.randoms);
    DemoAI pilot(random);
    pilot._fireCooldown = c.fireCooldown;
    // This keeps the drift from drawing, so any listed randoms are spent only on a fire cooldown.
    pilot._driftTimer = 5; // no new drift direction is drawn in these cases
    Player fighter;
    fighter.x = c.fighterX;
    fighter.y = kFighterY;
    fighter.alive = c.fighterAlive;

    // Enemies take their own seeded source so that building them spends none of the scripted
    // draws.
    SeededRandom enemyRandom(1);
    std::vector<Enemy> enemies;
    for (const EnemyAt& e : c.enemies) {
        Enemy& enemy = enemies.emplace_back(EnemyType::Grunt, 0, 0, enemyRandom);
        enemy.x = e.x;
        // Every enemy is at the same height, so only its x offset from the fighter can decide the
        // target.
        enemy.y = 200;
        enemy.state = e.state;
        enemy.alive = e.alive;
    }
    std::vector<Bullet> shots;
    for (const ShotAt& s : c.shots) {
        Bullet& shot = shots.emplace_back(Bullet::at(s.x, kFighterY + s.dy, 0, 0, 200, s.isPlayer));
        shot.alive = s.alive;
    }

    const DemoInput input = pilot.update(kDt, fighter, enemies, shots);
    EXPECT_EQ(input.inputDir, c.expectedDir);
    EXPECT_EQ(input.shouldFire, c.expectedFire);
    if (c.expectedCooldown) {
        EXPECT_NEAR(pilot._fireCooldown, *c.expectedCooldown, 1e-9);
    }
}

const EnemyAt kAbove { 300, EnemyState::Holding }; // straight above a fighter at x 300

// Worked rows: in Offset39Fires the target is 39 px right, beyond the 15 px dead zone so the pilot
// moves right and under 40 px so it fires, and draw 0.0 sets the cooldown to 0.2 + 0.0 x 0.15. In
// DiverFarBeatsHolderNear the holder 30 px away costs 30, while the diver 100 px away costs a
// quarter, 25, so the pilot turns left towards it.
INSTANTIATE_TEST_SUITE_P(DemoAI, DemoAICase,
    testing::Values(
        // Threat window: above the fighter, less than 120 px up, less than 50 px aside.
        PilotCase { "ShotJustInsideTheWindowIsDodged", 300, { kAbove }, { { 349, -119 } }, 0, {}, true, -1, false },
        PilotCase { "Shot120AboveIsNoThreat", 300, { kAbove }, { { 310, -120 } }, 0, { 0.0 }, true, 0, true },
        PilotCase { "ShotLevelIsNoThreat", 300, { kAbove }, { { 310, 0 } }, 0, { 0.0 }, true, 0, true },
        PilotCase { "ShotBelowIsNoThreat", 300, { kAbove }, { { 310, 10 } }, 0, { 0.0 }, true, 0, true },
        PilotCase { "Shot50AsideIsNoThreat", 300, { kAbove }, { { 350, -50 } }, 0, { 0.0 }, true, 0, true },
        PilotCase { "OwnShotIsNoThreat", 300, { kAbove }, { { 310, -50, true } }, 0, { 0.0 }, true, 0, true },
        PilotCase { "DeadShotIsNoThreat", 300, { kAbove }, { { 310, -50, false, false } }, 0, { 0.0 }, true, 0, true },
        PilotCase { "ShotStraightAboveSendsRight", 300, {}, { { 300, -60 } }, 0, {}, true, 1, false },
        PilotCase { "ShotToTheLeftSendsRight", 300, {}, { { 280, -60 } }, 0, {}, true, 1, false },
        PilotCase { "NearestThreatDecides", 300, {}, { { 320, -100 }, { 280, -30 } }, 0, {}, true, 1, false },
        PilotCase { "EqualHeightsFirstInListDecides", 300, {}, { { 320, -60 }, { 280, -60 } }, 0, {}, true, -1, false },
        PilotCase { "EqualHeightsOtherOrder", 300, {}, { { 280, -60 }, { 320, -60 } }, 0, {}, true, 1, false },
        // Dodging suppresses fire even under a target, and the cooldown still runs.
        PilotCase { "DodgingNeverFires", 300, { kAbove }, { { 301, -40 } }, 0.1, {}, true, -1, false, 0.1 - kDt },
        // Dead zone of 15 px; shots below 40 px.
        PilotCase { "Offset15DoesNotMove", 300, { { 315, EnemyState::Holding } }, {}, 1, {}, true, 0, false },
        PilotCase { "Offset16Moves", 300, { { 316, EnemyState::Holding } }, {}, 1, {}, true, 1, false },
        PilotCase { "OffsetMinus16Moves", 300, { { 284, EnemyState::Holding } }, {}, 1, {}, true, -1, false },
        PilotCase { "Offset40DoesNotFire", 300, { { 340, EnemyState::Holding } }, {}, 0, {}, true, 1, false },
        PilotCase { "Offset39Fires", 300, { { 339, EnemyState::Holding } }, {}, 0, { 0.0 }, true, 1, true, 0.2 },
        PilotCase { "CooldownDrawnFromRandom", 300, { kAbove }, {}, 0, { 0.999 }, true, 0, true, 0.2 + 0.999 * 0.15 },
        PilotCase { "CooldownNotRunOutHoldsFire", 300, { kAbove }, {}, 0.05, {}, true, 0, false, 0.05 - kDt },
        PilotCase { "CooldownRunOutThisFrameFires", 300, { kAbove }, {}, 0.016, { 0.0 }, true, 0, true, 0.2 },
        // Target choice: divers and incoming enemies cost a quarter of the rest.
        PilotCase { "DiverFarBeatsHolderNear", 300, { { 330, EnemyState::Holding }, { 200, EnemyState::Diving } }, {},
            1, {}, true, -1, false },
        PilotCase { "EnteringCountsAsIncoming", 300, { { 330, EnemyState::Holding }, { 200, EnemyState::Entering } },
            {}, 1, {}, true, -1, false },
        PilotCase { "ReturningCountsFull", 300, { { 330, EnemyState::Holding }, { 200, EnemyState::Returning } }, {}, 1,
            {}, true, 1, false },
        PilotCase { "TractorDivingCountsFull", 300,
            { { 330, EnemyState::Holding }, { 200, EnemyState::TractorDiving } }, {}, 1, {}, true, 1, false },
        PilotCase { "EqualCostFirstInListStays", 300, { { 250, EnemyState::Holding }, { 350, EnemyState::Holding } },
            {}, 1, {}, true, -1, false },
        PilotCase { "DeadEnemyIgnored", 300, { { 200, EnemyState::Diving, false }, { 350, EnemyState::Holding } }, {},
            1, {}, true, 1, false },
        PilotCase { "QueuedEnemyIgnored", 300, { { 200, EnemyState::Queued }, { 350, EnemyState::Holding } }, {}, 1, {},
            true, 1, false },
        // A dead fighter: no answer, and the cooldown keeps its value.
        PilotCase { "DeadFighterDoesNothing", 300, { kAbove }, { { 310, -50 } }, 0.3, {}, false, 0, false, 0.3 }),
    test::CaseName {});

// ---- Drift ----

struct DriftStep
{
    double fighterX; // px
    int expectedDir;
};

// The drift timer ends at 2.0 after a 0.5 s update, so the 2 s is drawn in that update and none of
// the 0.5 s is taken from it. The 1.9 s update leaves 0.1 s. The 0.2 s update then runs the timer
// out, and draws 0.9 (right) and 0.0 (1 s).
TEST(DemoAIDrift, DrawsADirectionAtOnceThenKeepsItUntilTheTimerRunsOut)
{
    // r 0.2 gives left (not above 0.5), r' 0.5 gives 1 + 0.5 x 2 = 2 s; then r 0.9 gives right.
    ScriptedRandom random({ 0.2, 0.5, 0.9, 0.0 });
    DemoAI pilot(random);
    Player fighter;
    fighter.x = 384;
    SeededRandom enemyRandom(1);
    std::vector<Enemy> onlyQueued;
    onlyQueued.emplace_back(EnemyType::Grunt, 0, 0, enemyRandom); // queued: not a target

    // Before any update the drift points right; the first update replaces it with the drawn
    // direction.
    ASSERT_EQ(pilot._driftDir, 1);
    EXPECT_EQ(pilot.update(0.5, fighter, onlyQueued, {}).inputDir, -1);
    // One draw for the direction and one for the duration.
    EXPECT_EQ(random.draws(), 2u);
    EXPECT_DOUBLE_EQ(pilot._driftTimer, 2.0);
    EXPECT_EQ(pilot.update(1.9, fighter, onlyQueued, {}).inputDir, -1);
    EXPECT_EQ(random.draws(), 2u);
    const DemoInput next = pilot.update(0.2, fighter, onlyQueued, {});
    EXPECT_EQ(next.inputDir, 1);
    EXPECT_FALSE(next.shouldFire);
    EXPECT_DOUBLE_EQ(pilot._driftTimer, 1.0);
}

// Below x 100 the pilot is pushed right and above 668 it is pushed left. Only the answer changes:
// _driftDir stays -1 throughout. The four 0.1 s updates stay inside the 1 + 0.9 x 2 = 2.8 s drift.
TEST(DemoAIDrift, EdgesOverrideTheAnswerButNotTheDirection)
{
    ScriptedRandom random({ 0.2, 0.9 }); // left, for 2.8 s
    DemoAI pilot(random);
    Player fighter;
    const DriftStep steps[] = {
        { 400, -1 }, // drifting left
        { 99, 1 }, // below 100: pushed right
        { 100, -1 }, // at 100 it heads left again
        { 669, -1 }, // above 668: pushed left (the drift is left anyway)
    };
    for (const DriftStep& step : steps) {
        fighter.x = step.fighterX;
        EXPECT_EQ(pilot.update(0.1, fighter, {}, {}).inputDir, step.expectedDir) << "x " << step.fighterX;
        EXPECT_EQ(pilot._driftDir, -1);
    }

    // A rightward drift shows the upper edge at work: at 669 the answer turns left, at 668 the
    // drift's right stands.
    ScriptedRandom rightward({ 0.9, 0.9 });
    DemoAI right(rightward);
    fighter.x = 669;
    EXPECT_EQ(right.update(0.1, fighter, {}, {}).inputDir, -1);
    fighter.x = 668;
    EXPECT_EQ(right.update(0.1, fighter, {}, {}).inputDir, 1);
}

// The timer starts at 0.05 s and each update takes 1 s. Any countdown would have run it out and
// drawn again, yet it keeps its value and no draw is made.
TEST(DemoAIDrift, TimerOnlyRunsWithoutTargetOrThreat)
{
    ScriptedRandom random({ 0.9, 0.5 });
    DemoAI pilot(random);
    pilot._driftTimer = 0.05;
    Player fighter;
    fighter.x = 300;
    SeededRandom enemyRandom(1);
    std::vector<Enemy> enemies;
    Enemy& target = enemies.emplace_back(EnemyType::Grunt, 0, 0, enemyRandom);
    target.state = EnemyState::Holding;
    // 200 px to the right is beyond the 40 px fire range, so this target draws no fire cooldown
    // either.
    target.x = 500;
    pilot.update(1, fighter, enemies, {});
    EXPECT_DOUBLE_EQ(pilot._driftTimer, 0.05);
    // Fifty pixels straight above the fighter, inside the threat window, with no enemies, so the
    // dodge alone decides.
    const std::vector<Bullet> threat { Bullet::at(300, fighter.y - 50, 0, 0, 200, false) };
    pilot.update(1, fighter, {}, threat);
    EXPECT_DOUBLE_EQ(pilot._driftTimer, 0.05);
    EXPECT_EQ(random.draws(), 0u);
}

} // namespace
} // namespace zb
