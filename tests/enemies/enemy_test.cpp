/*
 * Exercises Enemy: the type stats and colours fixed at construction, hits and kills, the phantom
 * fade, and the state machine that update drives. That machine runs from Queued through the
 * entrance, holding, wind-up and dive, then either a return or a re-entry, plus the boss's tractor
 * dive. Each test builds its enemy over a ScriptedRandom so every draw is known. It then sets a
 * state or calls a start method, and steps update with a frame time in seconds and the live slot
 * position. The checks cover position, timers and state; SLOT is the fixed slot used throughout.
 */
#include "game/core/constants.h"
#include "game/enemies/captured_ship.h"
#include "game/enemies/enemy.h"
#include "tests/enemies/enemies_test_support.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace zb {
namespace {

using test::linePath;
using test::ScriptedRandom;

// Formation depth; SLOT lies at it, so an enemy that settles into holding ends at this z.
constexpr double Z = GameConstants.FORMATION_Z;
constexpr Point3 SLOT { 300, 150, Z };

// The default tolerance of 1e-9 absorbs floating error from interpolation; the entrance blend
// check loosens it to 1e-6.
void expectAt(const Enemy& enemy, const Point3& p, double tolerance = 1e-9)
{
    EXPECT_NEAR(enemy.x, p.x, tolerance);
    EXPECT_NEAR(enemy.y, p.y, tolerance);
    EXPECT_NEAR(enemy.z, p.z, tolerance);
}

// name is both the test label and the exact string that typeName must return and enemyTypeFromName
// must parse back.
struct TypeCase
{
    std::string name;
    EnemyType type;
    int hp;
    int scoreValue;
    int scoreDiving;
    Color color;
    Color color2;
};

class EnemyTypeTest : public testing::TestWithParam<TypeCase>
{
};

// A freshly built enemy has hp equal to maxHp, is alive and Queued, and has entranceGroup -1 and
// the given row and column. isBoss is true only for the boss type.
TEST_P(EnemyTypeTest, TypeFixesHitPointsScoresAndColours)
{
    const TypeCase& c = GetParam();
    ScriptedRandom random;
    const Enemy enemy(c.type, 2, 3, random);
    EXPECT_EQ(enemy.typeName(), c.name);
    EXPECT_EQ(enemyTypeFromName(c.name), c.type);
    EXPECT_EQ(enemy.maxHp, c.hp);
    EXPECT_EQ(enemy.hp, c.hp);
    EXPECT_EQ(enemy.scoreValue, c.scoreValue);
    EXPECT_EQ(enemy.scoreDiving, c.scoreDiving);
    EXPECT_EQ(enemy.color(), c.color);
    EXPECT_EQ(enemy.color2(), c.color2);
    EXPECT_EQ(enemy.isBoss, c.type == EnemyType::Boss);
    EXPECT_EQ(enemy.state, EnemyState::Queued);
    EXPECT_EQ(enemy.stateName(), "queued");
    EXPECT_TRUE(enemy.alive);
    EXPECT_EQ(enemy.entranceGroup, -1);
    EXPECT_EQ(enemy.row, 2);
    EXPECT_EQ(enemy.col, 3);
}

// In every row scoreDiving is at least twice scoreValue, for example 100 against 50 for the grunt.
INSTANTIATE_TEST_SUITE_P(Types, EnemyTypeTest,
    testing::Values(TypeCase { "grunt", EnemyType::Grunt, 1, 50, 100, 0x44FF66, 0xFFFF44 },
        TypeCase { "attacker", EnemyType::Attacker, 1, 80, 160, 0xFF6644, 0x44AAFF },
        TypeCase { "commander", EnemyType::Commander, 2, 250, 600, 0xFFDD44, 0xFF44AA },
        TypeCase { "spinner", EnemyType::Spinner, 1, 100, 200, 0xFF44FF, 0x44FFDD },
        TypeCase { "bomber", EnemyType::Bomber, 2, 200, 500, 0xFF8822, 0xFFEE44 },
        TypeCase { "guardian", EnemyType::Guardian, 3, 400, 800, 0x44FFFF, 0xFFAA22 },
        TypeCase { "phantom", EnemyType::Phantom, 1, 160, 350, 0x8866FF, 0x44FFAA },
        TypeCase { "swarm", EnemyType::Swarm, 1, 30, 60, 0xAAFF44, 0xFF66AA },
        TypeCase { "boss", EnemyType::Boss, 2, 400, 800, 0xFF4488, 0x44DDFF }),
    test::CaseName {});

TEST(EnemyTest, StateNamesAreTheDumpTexts)
{
    // stateName must give these exact strings; re-entering uses a hyphen where the other names use
    // underscores.
    const std::pair<EnemyState, const char*> names[] = {
        { EnemyState::Queued, "queued" },
        { EnemyState::Entering, "entering" },
        { EnemyState::Holding, "holding" },
        { EnemyState::PreDive, "pre_dive" },
        { EnemyState::Diving, "diving" },
        { EnemyState::Returning, "returning" },
        { EnemyState::ReEntering, "re-entering" },
        { EnemyState::TractorDiving, "tractor_diving" },
        { EnemyState::TractorBeaming, "tractor_beaming" },
        { EnemyState::TractorCapturing, "tractor_capturing" },
        { EnemyState::TractorReturning, "tractor_returning" },
        { EnemyState::Dead, "dead" },
        { EnemyState::Exited, "exited" },
    };
    for (const auto& [state, name] : names)
        EXPECT_EQ(stateName(state), name);
    // An unknown type name yields no value rather than a default type.
    EXPECT_EQ(enemyTypeFromName("saucer"), std::nullopt);
}

// Each construction takes one draw for phantomTimer, and a grunt draws too: the second enemy gets
// the second value. The phase is the draw times 2π, so 0.25 gives π/2.
TEST(EnemyTest, PhantomPhaseIsDrawnFromTheRandomSource)
{
    ScriptedRandom random({ 0.25, 0.5 });
    const Enemy first(EnemyType::Phantom, 0, 0, random);
    const Enemy second(EnemyType::Grunt, 0, 1, random);
    EXPECT_DOUBLE_EQ(first.phantomTimer, 0.25 * 2 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(second.phantomTimer, 0.5 * 2 * std::numbers::pi);
    EXPECT_EQ(random.draws(), 2u);
}

// --- Hits, damage and colours ---

struct ColorCase
{
    std::string name;
    EnemyType type;
    int hits;
    Color color;
    Color color2;
};

class EnemyDamageColorTest : public testing::TestWithParam<ColorCase>
{
};

// Each hit starts a white flash; the boss test shows it lasts 0.15 s, so the 0.2 s update runs it
// out before the colours are read. The guardian rows show the colours shifting further with each
// hit taken.
TEST_P(EnemyDamageColorTest, ShowsDamageOrBossPhaseOnceTheFlashIsOver)
{
    const ColorCase& c = GetParam();
    ScriptedRandom random;
    Enemy enemy(c.type, 0, 0, random);
    for (int i = 0; i < c.hits; ++i)
        ASSERT_TRUE(enemy.hit());
    enemy.update(0.2, 0, 0, 0);
    EXPECT_EQ(enemy.hitFlashTimer, 0);
    EXPECT_EQ(enemy.color(), c.color);
    EXPECT_EQ(enemy.color2(), c.color2);
}

INSTANTIATE_TEST_SUITE_P(Hits, EnemyDamageColorTest,
    testing::Values(ColorCase { "GuardianUnhurt", EnemyType::Guardian, 0, 0x44FFFF, 0xFFAA22 },
        ColorCase { "GuardianOneHit", EnemyType::Guardian, 1, 0x94D7D7, 0xFF8200 },
        ColorCase { "GuardianTwoHits", EnemyType::Guardian, 2, 0xD0AFAF, 0xFF5A00 },
        ColorCase { "CommanderOneHit", EnemyType::Commander, 1, 0xFFB51C, 0xFF1C82 },
        ColorCase { "BomberOneHit", EnemyType::Bomber, 1, 0xFF6000, 0xFFC61C },
        // A boss shows its phase instead of its damage.
        ColorCase { "BossPhaseTwo", EnemyType::Boss, 1, 0xFF62B0, 0x80FBFF }),
    test::CaseName {});

// The first hit leaves hp at 1, moves the boss to phase 2, returns true because it survives, and
// starts the 0.15 s flash.
TEST(EnemyTest, BossEntersPhaseTwoOnItsFirstHitAndDiesOnItsSecond)
{
    ScriptedRandom random;
    Enemy boss(EnemyType::Boss, 0, 4, random);
    boss.state = EnemyState::Holding;
    EXPECT_TRUE(boss.hit());
    EXPECT_EQ(boss.bossPhase, 2);
    EXPECT_EQ(boss.hp, 1);
    EXPECT_DOUBLE_EQ(boss.hitFlashTimer, 0.15);
    EXPECT_EQ(boss.color(), 0xFFFFFFu);
    EXPECT_EQ(boss.color2(), 0xFFFFFFu);
    // After 0.1 s the flash is still on; after a further 0.06 s (0.16 s in all) it has ended and
    // the phase-two colour shows.
    boss.update(0.1, 0, 0, 0);
    EXPECT_EQ(boss.color(), 0xFFFFFFu); // still flashing
    boss.update(0.06, 0, 0, 0);
    EXPECT_EQ(boss.color(), 0xFF62B0u);

    // The second hit returns false and kills the boss; killedInState keeps Holding, the state it
    // was in when hit.
    EXPECT_FALSE(boss.hit());
    EXPECT_FALSE(boss.alive);
    EXPECT_EQ(boss.state, EnemyState::Dead);
    EXPECT_EQ(boss.killedInState, EnemyState::Holding);
}

// hit returns true while the enemy survives; damageLevel reports 2 after two hits, and the third
// hit kills it.
TEST(EnemyTest, GuardianDiesOnItsThirdHit)
{
    ScriptedRandom random;
    Enemy guardian(EnemyType::Guardian, 1, 3, random);
    guardian.state = EnemyState::Diving;
    EXPECT_TRUE(guardian.hit());
    EXPECT_TRUE(guardian.hit());
    EXPECT_EQ(guardian.damageLevel(), 2);
    EXPECT_FALSE(guardian.hit());
    EXPECT_EQ(guardian.killedInState, EnemyState::Diving);
    EXPECT_EQ(guardian.state, EnemyState::Dead);
}

// kill marks the enemy dead without touching hp, which stays 3. A later one-second update toward
// the slot does not move it (x stays 77) and leaves state at Dead.
TEST(EnemyTest, KillIgnoresHitPointsAndRecordsTheState)
{
    ScriptedRandom random;
    Enemy guardian(EnemyType::Guardian, 1, 3, random);
    guardian.state = EnemyState::ReEntering;
    guardian.x = 77;
    guardian.kill();
    EXPECT_FALSE(guardian.alive);
    EXPECT_EQ(guardian.hp, 3);
    EXPECT_EQ(guardian.killedInState, EnemyState::ReEntering);
    guardian.update(1, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(guardian.state, EnemyState::Dead);
    EXPECT_EQ(guardian.x, 77);
}

struct PhantomCase
{
    std::string name;
    double wave; // s = sin(2.5 phantomTimer)
    double alpha;
    bool targetable;
};

class PhantomFadeTest : public testing::TestWithParam<PhantomCase>
{
};

TEST_P(PhantomFadeTest, FadesOnASineAndCannotBeHitAtItsFaintest)
{
    const PhantomCase& c = GetParam();
    ScriptedRandom random;
    Enemy phantom(EnemyType::Phantom, 2, 1, random);
    // asin gives an angle whose sine is the row's wave value; dividing by 2.5 makes sin(2.5 ×
    // phantomTimer) equal that value.
    phantom.phantomTimer = std::asin(c.wave) / 2.5;
    EXPECT_NEAR(phantom.phantomAlpha(), c.alpha, 1e-6);
    EXPECT_EQ(phantom.isTargetable(), c.targetable);
}

INSTANTIATE_TEST_SUITE_P(Waves, PhantomFadeTest,
    testing::Values(PhantomCase { "Full", 0.9, 1, true }, PhantomCase { "RampTop", 0.3, 1, true },
        PhantomCase { "RampMiddle", 0, 0.575, true }, PhantomCase { "JustHittable", -0.2999999, 0.15, true },
        PhantomCase { "JustTooFaint", -0.3000001, 0.15, false }, PhantomCase { "Faintest", -1, 0.15, false }),
    test::CaseName {});

// Even with phantomTimer at the phantom's faintest point, a grunt keeps alpha 1 and stays
// targetable.
TEST(EnemyTest, OtherTypesAreAlwaysOpaqueAndTargetable)
{
    ScriptedRandom random;
    Enemy grunt(EnemyType::Grunt, 4, 0, random);
    grunt.phantomTimer = std::asin(-1.0) / 2.5;
    EXPECT_EQ(grunt.phantomAlpha(), 1);
    EXPECT_TRUE(grunt.isTargetable());
}

// While Queued, both timers advance but position stays at (0, 0, 0) and the enemy does not move
// toward the slot. spinAngle falls by 3 per second, so 0.5 s gives -1.5.
TEST(EnemyTest, QueuedEnemyStaysPutWhileItsTimersRun)
{
    ScriptedRandom random({ 0.1 });
    Enemy spinner(EnemyType::Spinner, 1, 4, random);
    Enemy phantom(EnemyType::Phantom, 2, 1, random);
    const double phase = phantom.phantomTimer;
    spinner.update(0.5, SLOT.x, SLOT.y, SLOT.z);
    phantom.update(0.5, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_DOUBLE_EQ(spinner.spinAngle, -1.5);
    EXPECT_DOUBLE_EQ(phantom.phantomTimer, phase + 0.5);
    expectAt(spinner, { 0, 0, 0 });
    expectAt(phantom, { 0, 0, 0 });
    EXPECT_EQ(spinner.state, EnemyState::Queued);
}

// --- The state machine ---

class EnemyStateTest : public testing::Test
{
protected:
    // Shared by both fixture enemies, so every draw they make is 0.5.
    ScriptedRandom random { { 0.5 } };
    Enemy grunt { EnemyType::Grunt, 3, 2, random };
    Enemy boss { EnemyType::Boss, 0, 4, random };

    // Flies an entrance that ends in the slot and settles there.
    void settle(Enemy& enemy)
    {
        // startEntrance's second argument is the rate at which entranceT grows per second. So at
        // rate 1, a single 1.0 s step reaches t = 1 and settles the enemy in Holding.
        enemy.startEntrance(linePath({ 0, -40, 30 }, SLOT), 1);
        enemy.update(1.0, SLOT.x, SLOT.y, SLOT.z);
        ASSERT_EQ(enemy.state, EnemyState::Holding);
    }

    // Holding, then a dive along path with the wind-up run out.
    void diveAlong(Enemy& enemy, const Path& path, double speed)
    {
        // The 0.5 s step must outlast the wind-up. preDiveDuration is 300 + r × 150 ms, which is
        // 375 ms for the fixture's 0.5 draws.
        settle(enemy);
        enemy.startDive(path, speed);
        enemy.update(0.5, SLOT.x, SLOT.y, SLOT.z);
        ASSERT_EQ(enemy.state, EnemyState::Diving);
    }
};

// entranceT grows by rate × dt: 0.5 × 1.64 gives 0.82, and the next 0.06 s gives 0.85.
TEST_F(EnemyStateTest, EntranceStartsAtThePathAndBlendsOntoTheLiveSlot)
{
    const Path path = linePath({ 0, 0, 30 }, { 100, 100, Z });
    grunt.startEntrance(path, 0.5);
    EXPECT_EQ(grunt.state, EnemyState::Entering);
    expectAt(grunt, { 0, 0, 30 });

    // Up to t = 0.85 exactly the enemy is on the path itself.
    grunt.update(1.64, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_DOUBLE_EQ(grunt.entranceT, 0.82);
    expectAt(grunt, path(0.82));
    grunt.update(0.06, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_NEAR(grunt.entranceT, 0.85, 1e-12);
    expectAt(grunt, path(grunt.entranceT));

    // t = 0.925: half-way between path and slot (smoothstep(0.5) = 0.5).
    grunt.update(0.15, SLOT.x, SLOT.y, SLOT.z);
    // Another 0.15 s puts t at 0.925, half-way through the 0.85 to 1 blend window.
    const Point3 onPath = path(0.925);
    expectAt(grunt, { (onPath.x + SLOT.x) / 2, (onPath.y + SLOT.y) / 2, (onPath.z + SLOT.z) / 2 }, 1e-6);

    // This step takes t past 1 (0.925 + 0.15), so the enemy settles into Holding exactly on the
    // slot.
    grunt.update(0.3, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(grunt.state, EnemyState::Holding);
    expectAt(grunt, SLOT);
}

TEST_F(EnemyStateTest, HoldingFollowsTheSlot)
{
    // A holding enemy takes whatever slot position the caller passes on each update.
    settle(grunt);
    grunt.update(0.016, 320, 155, Z);
    expectAt(grunt, { 320, 155, Z });
}

// Draw order: construction takes 0.0, and startDive takes 0.9, so preDiveDuration is 300 + 0.9 ×
// 150 = 435 ms. Each wind-up update then takes one jitter draw, 0.2 and then 0.7, placing x at
// SLOT.x + (r - 0.5) × 6 while y stays on the slot.
TEST_F(EnemyStateTest, WindUpJittersSinksTowardsDepthNineThenDives)
{
    ScriptedRandom script({ 0.0, 0.9, 0.2, 0.7 });
    Enemy enemy(EnemyType::Attacker, 2, 2, script); // draws 0.0 for its phantom phase
    settle(enemy);
    enemy.startDive(linePath(SLOT, { -100, 500, -6 }), 0.25);
    EXPECT_EQ(enemy.state, EnemyState::PreDive);
    EXPECT_TRUE(enemy.isPreDive());
    EXPECT_FALSE(enemy.isDiving());
    EXPECT_DOUBLE_EQ(enemy.preDiveDuration, 300 + 0.9 * 150);
    EXPECT_DOUBLE_EQ(enemy._preDiveStartZ, Z);

    // 0.2175 s is 217.5 of the 435 ms, and at that point z is half-way from the start depth toward
    // 9.
    enemy.update(0.2175, SLOT.x, SLOT.y, SLOT.z); // half the wind-up
    EXPECT_DOUBLE_EQ(enemy.z, Z + (9 - Z) * 0.5);
    EXPECT_DOUBLE_EQ(enemy.x, SLOT.x + (0.2 - 0.5) * 6);
    EXPECT_DOUBLE_EQ(enemy.y, SLOT.y);
    EXPECT_EQ(enemy.state, EnemyState::PreDive);

    // The step that crosses the end of the wind-up switches to Diving with diveT left at 0. It
    // puts z back at the slot depth but still applies one more jitter to x.
    enemy.update(0.25, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(enemy.state, EnemyState::Diving);
    EXPECT_TRUE(enemy.isDiving());
    EXPECT_DOUBLE_EQ(enemy.x, SLOT.x + (0.7 - 0.5) * 6);
    EXPECT_DOUBLE_EQ(enemy.z, SLOT.z);
    EXPECT_EQ(enemy.diveT, 0);
}

// diveT grows by speed × dt (0.25 × 1 = 0.25), and the enemy sits at path(diveT).
TEST_F(EnemyStateTest, DivingFollowsItsPath)
{
    const Path path = linePath(SLOT, { 400, 600, -6 });
    diveAlong(grunt, path, 0.25);
    grunt.update(1, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_DOUBLE_EQ(grunt.diveT, 0.25);
    expectAt(grunt, path(0.25));
}

// At speed 0.5, diveAlong's step leaves diveT at 0 and 1.9 s brings it to 0.95. The next 0.2 s
// would pass t = 1, so the dive ends and the enemy stays at path(0.95). The path end at x = -10 is
// within the margin, so the enemy starts Returning.
TEST_F(EnemyStateTest, DiveEndingInsideTheMarginReturnsFromItsLastPoint)
{
    const Path path = linePath(SLOT, { -10, 500, -6 });
    diveAlong(grunt, path, 0.5);
    grunt.update(1.9, SLOT.x, SLOT.y, SLOT.z);
    const Point3 last = path(0.95);
    grunt.update(0.2, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(grunt.state, EnemyState::Returning);
    expectAt(grunt, last); // not moved on along the path in the frame the dive ends
    EXPECT_DOUBLE_EQ(grunt.returnStartX, last.x);
    EXPECT_EQ(grunt.returnT, 0);

    // returnT grows by 1.2 per second, so 0.5 / 1.2 s is half-way, and the enemy is at the
    // midpoint of its last dive point and the slot.
    grunt.update(0.5 / 1.2, SLOT.x, SLOT.y, SLOT.z); // half-way
    expectAt(grunt, { (last.x + SLOT.x) / 2, (last.y + SLOT.y) / 2, (last.z + SLOT.z) / 2 }, 1e-9);
    EXPECT_FALSE(grunt.isDiving());
    // A further 0.5 s passes the end of the return and lands the enemy on the slot in Holding.
    grunt.update(0.5, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(grunt.state, EnemyState::Holding);
    expectAt(grunt, SLOT);
}

// The draws are taken by construction, the wind-up duration, the one jitter and then the re-entry
// x. The fourth draw, 0.9, therefore places the re-entry at SLOT.x + (0.9 - 0.5) × 120 = 348,
// starting from y -50 at depth 30.
TEST_F(EnemyStateTest, DiveEndingOutsideTheMarginReEntersFromAbove)
{
    ScriptedRandom script({ 0.5, 0.5, 0.5, 0.9 });
    Enemy enemy(EnemyType::Grunt, 3, 2, script);
    diveAlong(enemy, linePath(SLOT, { -60, 500, -6 }), 1);
    // At speed 1 this step passes t = 1. The path ends at x = -60, beyond the margin, so the enemy
    // re-enters from above instead of returning.
    enemy.update(1.0, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(enemy.state, EnemyState::ReEntering);
    const double startX = SLOT.x + (0.9 - 0.5) * 120;
    expectAt(enemy, { startX, -50, 30 });

    // Re-entry lasts 1 / 0.7 s, and at half that time the eased fraction is 0.5. x follows a
    // quadratic Bezier from the start through the midpoint to SLOT.x, y runs from -50 via
    // FIELD_TOP + 30 to SLOT.y, and z moves straight from 30.
    enemy.update(0.5 / 0.7, SLOT.x, SLOT.y, SLOT.z); // p = smoothstep(0.5) = 0.5
    const double topY = GameConstants.FIELD_TOP + 30;
    expectAt(enemy,
        { quadBezier(startX, (startX + SLOT.x) / 2, SLOT.x, 0.5), quadBezier(-50, topY, SLOT.y, 0.5),
            30 + (SLOT.z - 30) * 0.5 },
        1e-9);
    // One more second finishes the re-entry exactly on the slot.
    enemy.update(1.0, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(enemy.state, EnemyState::Holding);
    expectAt(enemy, SLOT);
}

struct MarginCase
{
    std::string name;
    Point3 end;
    EnemyState after;
};

class DiveMarginTest : public testing::TestWithParam<MarginCase>
{
};

// Setting Holding directly skips the entrance. The 0.5 s step runs out the wind-up, and 1.0 s at
// speed 1 carries the dive to c.end, whose position picks the next state.
TEST_P(DiveMarginTest, TheEndOfThePathDecidesHowTheDiverComesBack)
{
    const MarginCase& c = GetParam();
    ScriptedRandom random;
    Enemy enemy(EnemyType::Grunt, 3, 2, random);
    enemy.state = EnemyState::Holding;
    enemy.startDive(linePath(SLOT, c.end), 1);
    enemy.update(0.5, SLOT.x, SLOT.y, SLOT.z);
    enemy.update(1.0, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(enemy.state, c.after);
}

// The end points bracket each edge: x of -20 returns but -21 re-enters, x of 788 returns but 789
// re-enters, and y of 692 returns but 693 re-enters. Past the top, y -21 re-enters.
INSTANTIATE_TEST_SUITE_P(Ends, DiveMarginTest,
    testing::Values(MarginCase { "LeftInside", { -20, 300, 0 }, EnemyState::Returning },
        MarginCase { "LeftOutside", { -21, 300, 0 }, EnemyState::ReEntering },
        MarginCase { "RightInside", { 788, 300, 0 }, EnemyState::Returning },
        MarginCase { "RightOutside", { 789, 300, 0 }, EnemyState::ReEntering },
        MarginCase { "BottomInside", { 300, 692, 0 }, EnemyState::Returning },
        MarginCase { "BottomOutside", { 300, 693, 0 }, EnemyState::ReEntering },
        MarginCase { "TopOutside", { 300, -21, 0 }, EnemyState::ReEntering }),
    test::CaseName {});

// tractorT grows by 0.18 per second and stops at 0.3, the hover point, where the beam turns on.
// The beam then counts beamTimer down in milliseconds while tractorT sweeps from 0.3 to 0.8. Half
// the beam, 2.25 s, gives 0.55, and the whole beam runs out after 4.5 s.
TEST_F(EnemyStateTest, TractorDiveApproachesBeamsAndReturns)
{
    settle(boss);
    const Path path = linePath(SLOT, { 384, 400, -4 });
    boss.startTractorDive(path);
    EXPECT_EQ(boss.state, EnemyState::TractorDiving);
    EXPECT_FALSE(boss.beamActive);
    EXPECT_EQ(boss.beamTimer, GameConstants.BEAM_DURATION);
    EXPECT_TRUE(boss.isDiving());

    boss.update(1.0, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_DOUBLE_EQ(boss.tractorT, 0.18);
    expectAt(boss, path(0.18));
    // A very long frame still stops exactly at the hover point.
    boss.update(5.0, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(boss.tractorT, 0.3);
    EXPECT_EQ(boss.state, EnemyState::TractorBeaming);
    EXPECT_TRUE(boss.beamActive);
    EXPECT_TRUE(boss.isBeaming());
    expectAt(boss, path(0.3));

    // The frame that reached the hover point left its extra time unspent, which is why beamTimer
    // is exactly half after 2.25 s.
    boss.update(2.25, SLOT.x, SLOT.y, SLOT.z); // half the beam
    EXPECT_DOUBLE_EQ(boss.beamTimer, 2250);
    expectAt(boss, path(0.55));
    boss.update(2.25, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(boss.state, EnemyState::TractorReturning);
    EXPECT_FALSE(boss.beamActive);
    EXPECT_FALSE(boss.isDiving());
    // The return starts from path(0.8), where the beam ended, and takes two seconds to blend back
    // to the slot.
    const Point3 hoverEnd = path(0.8);
    expectAt(boss, hoverEnd);
    EXPECT_DOUBLE_EQ(boss.returnStartY, hoverEnd.y);

    boss.update(1.0, SLOT.x, SLOT.y, SLOT.z); // half of the two-second return
    expectAt(boss, { (hoverEnd.x + SLOT.x) / 2, (hoverEnd.y + SLOT.y) / 2, (hoverEnd.z + SLOT.z) / 2 }, 1e-9);
    boss.update(1.0, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(boss.state, EnemyState::Holding);
    expectAt(boss, SLOT);
}

TEST_F(EnemyStateTest, ShortenedBeamStartsPartWayAlongTheHover)
{
    settle(boss);
    const Path path = linePath(SLOT, { 384, 400, -4 });
    boss.startTractorDive(path);
    boss.beamTimer = 3600;
    boss.update(2.0, SLOT.x, SLOT.y, SLOT.z);
    ASSERT_EQ(boss.state, EnemyState::TractorBeaming);
    boss.update(0.0, SLOT.x, SLOT.y, SLOT.z);
    expectAt(boss, path(0.3 + 0.2 * 0.5));
}

// Forcing TractorCapturing with 3500 ms left keeps the boss at its hover point and counted as
// diving for 3 s. The next 0.5 s empties the timer and starts TractorReturning from the hover
// point with the beam off.
TEST_F(EnemyStateTest, CapturingHoversInPlaceUntilItsTimerRunsOut)
{
    settle(boss);
    boss.startTractorDive(linePath(SLOT, { 384, 400, -4 }));
    boss.update(2.0, SLOT.x, SLOT.y, SLOT.z);
    boss.state = EnemyState::TractorCapturing;
    boss.beamTimer = 3500;
    const Point3 hover { boss.x, boss.y, boss.z };
    boss.update(3.0, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(boss.state, EnemyState::TractorCapturing);
    EXPECT_TRUE(boss.isDiving());
    expectAt(boss, hover);
    boss.update(0.5, SLOT.x, SLOT.y, SLOT.z);
    EXPECT_EQ(boss.state, EnemyState::TractorReturning);
    EXPECT_FALSE(boss.beamActive);
    EXPECT_DOUBLE_EQ(boss.returnStartX, hover.x);
}

// isDiving holds only for Diving and the three tractor attack states, not for PreDive or
// TractorReturning; isBeaming holds only for TractorBeaming.
TEST(EnemyDivingTest, OnlyTheAttackingStatesCountAsDiving)
{
    ScriptedRandom random;
    Enemy enemy(EnemyType::Boss, 0, 3, random);
    const std::pair<EnemyState, bool> cases[] = {
        { EnemyState::Queued, false },
        { EnemyState::Entering, false },
        { EnemyState::Holding, false },
        { EnemyState::PreDive, false },
        { EnemyState::Diving, true },
        { EnemyState::Returning, false },
        { EnemyState::ReEntering, false },
        { EnemyState::TractorDiving, true },
        { EnemyState::TractorBeaming, true },
        { EnemyState::TractorCapturing, true },
        { EnemyState::TractorReturning, false },
        { EnemyState::Dead, false },
        { EnemyState::Exited, false },
    };
    for (const auto& [state, diving] : cases) {
        enemy.state = state;
        EXPECT_EQ(enemy.isDiving(), diving) << stateName(state);
        EXPECT_EQ(enemy.isBeaming(), state == EnemyState::TractorBeaming) << stateName(state);
    }
}

} // namespace
} // namespace zb
