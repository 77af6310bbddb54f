/*
 * Checks the collision pass against hand-built scenes. Each test places a fighter, enemies, shots
 * and captured ships in the fixture, runs `update` or `updateChallengeMode` one or more times, and
 * reads back alive flags, hit points and the ordered list of texts the callback slots wrote. The
 * fixture's lambdas turn each callback into a text that names the enemy by its index in `enemies`,
 * so one vector shows which callbacks fired, for whom and in what order within a frame.
 * Parameterised suites sweep the edges of reach for shots, the fighter, rams and beams, and the
 * squared point-to-segment distance that the shot sweeps rest on.
 */
#include "game/core/glow.h"
#include "game/play/collision_system.h"
#include "platform/base/random.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace zb {
namespace {

// Radians per degree. Spin angles are written in degrees in the cases and multiplied by this
// before use.
constexpr double DEG = std::numbers::pi / 180;

// The fighter at its usual place, some enemies and shots, and every slot writing down what it was told.
class CollisionTest : public testing::Test
{
protected:
    // A fixed seed, so the enemy constructors that take this source get the same draws on every
    // run.
    SeededRandom random { 7 };
    CollisionSystem collisions;
    Player fighter;
    std::vector<Enemy> enemies;
    BulletManager shots;
    std::vector<std::unique_ptr<CapturedShip>> capturedShips;
    // Each callback appends one text here, and tests compare the whole vector. An extra, missing
    // or reordered callback therefore fails the test.
    std::vector<std::string> events;

    CollisionTest()
    {
        shots.bullets.reserve(16); // tests hold references to the shots they add
        // `label` finds an index by pointer subtraction, and tests keep `Enemy&` across later
        // `addEnemy` calls. Reserving keeps the buffer in place only while a test adds at most 16
        // enemies.
        enemies.reserve(16);
        // Enemy slots record the enemy's index after the word, so a kill of `enemies[1]` writes
        // "killed 1". Slots without an enemy write a fixed text.
        collisions.onEnemyKilled = [this](Enemy& e) { events.push_back("killed " + label(e)); };
        collisions.onEnemyHit = [this](Enemy& e) { events.push_back("hit " + label(e)); };
        collisions.onBulletDeflected = [this](Enemy& e) { events.push_back("deflected " + label(e)); };
        collisions.onCapturedShipHit = [this](CapturedShip&) { events.push_back("captured ship hit"); };
        collisions.onPlayerHit = [this] { events.push_back("player hit"); };
        collisions.onDualHit = [this] { events.push_back("dual hit"); };
        collisions.onShieldBreak = [this] { events.push_back("shield break"); };
        collisions.onBeamCapture = [this](Enemy& e) { events.push_back("beam " + label(e)); };
    }

    // The index of `e` within `enemies`. This only makes sense for an `Enemy` stored in that
    // vector.
    std::string label(const Enemy& e) const { return std::to_string(&e - enemies.data()); }

    // Enemies are placed once, before any reference into the list is taken.
    Enemy& addEnemy(EnemyType type, double x, double y, double z = 0, EnemyState state = EnemyState::Holding)
    {
        // The current count is passed as the third constructor argument. Position and state are
        // overwritten on the next lines, so wherever the constructor places the enemy does not
        // matter.
        Enemy& e = enemies.emplace_back(type, 0, static_cast<int>(enemies.size()), random);
        e.x = x, e.y = y, e.z = z;
        e.state = state;
        if (type == EnemyType::Phantom)
            e.phantomTimer = std::numbers::pi / 5; // fully shown
        return e;
    }

    Bullet& addShot(bool isPlayer, double fromX, double fromY, double toX, double toY, double z = 0)
    {
        // The end point becomes the bullet's position and the `prev` fields hold the start. The
        // collision pass therefore sees the move as the segment from (`fromX`, `fromY`) to (`toX`,
        // `toY`).
        Bullet& b = shots.bullets.emplace_back(Bullet::at(toX, toY, z, 0, 0, isPlayer));
        b.prevX = fromX, b.prevY = fromY;
        return b;
    }

    // A fighter's shot rising 10 px in a frame, ending at (x, y).
    Bullet& playerShotTo(double x, double y) { return addShot(true, x, y + 10, x, y); }

    // An enemy shot falling 10 px in a frame, ending level with the fighter at x.
    Bullet& enemyShotAt(double x) { return addShot(false, x, fighter.y - 10, x, fighter.y); }

    // One collision pass over the fixture's state. Captured ships are passed by pointer.
    void update() { collisions.update(fighter, enemies, shots, &capturedShips); }
};

// ---- Shots against enemies ----

struct ShotCase
{
    const char* name;
    double fromX, fromY, toX, toY; // px, the shot's last move
    double enemyZ;
    bool expectedHit;
};

class ShotPaths : public CollisionTest, public testing::WithParamInterface<ShotCase>
{
};

TEST_P(ShotPaths, HitAlongTheWholeMove)
{
    const ShotCase& c = GetParam();
    // At depth z the enemy is seen at its projected point and reaches 4 + 10 k px around it.
    const ProjectedPoint seen = project(300, 200, c.enemyZ);
    addEnemy(EnemyType::Grunt, 300, 200, c.enemyZ);
    // Offsets are taken from the projected point, so depth changes only the reach. For example,
    // "StopsShortBelow" ends 14.5 px below at depth 0 and misses, while "EndsAtTheEdgeOfReach"
    // ends 14 px below and hits, so the 14 px reach is inclusive.
    Bullet& shot = addShot(true, seen.x + c.fromX, seen.y + c.fromY, seen.x + c.toX, seen.y + c.toY);
    update();
    // A hit must show in all three places at once: the shot is spent, the enemy is dead and
    // exactly one "killed 0" is recorded.
    EXPECT_EQ(!shot.alive, c.expectedHit);
    EXPECT_EQ(!enemies[0].alive, c.expectedHit);
    EXPECT_EQ(events, c.expectedHit ? std::vector<std::string> { "killed 0" } : std::vector<std::string> {});
}

// "CrossedBetweenFrames…" starts 40 px below and ends 40 px above, so neither end is within 14 px
// and only the swept segment can hit. "ShotThatDidNotMove…" is a zero-length segment 10 px to the
// side, tested as a point.
INSTANTIATE_TEST_SUITE_P(Sweeps, ShotPaths,
    testing::Values(ShotCase { "CrossedBetweenFramesWithNeitherEndInReach", 0, 40, 0, -40, 0, true },
        ShotCase { "StopsShortBelow", 0, 40, 0, 14.5, 0, false },
        ShotCase { "EndsAtTheEdgeOfReach", 0, 40, 0, 14, 0, true },
        ShotCase { "PassesBesideWithin14", 13.9, 40, 13.9, -40, 0, true },
        ShotCase { "PassesBesideBeyond14", 14.1, 40, 14.1, -40, 0, false },
        // In the formation at depth 12 the reach shrinks to 4 + 10 / 1.072, about 13.33 px.
        ShotCase { "DeepEnemyWithinItsSmallerReach", 13.3, 40, 13.3, -40, 12, true },
        ShotCase { "DeepEnemyBeyondItsSmallerReach", 13.4, 40, 13.4, -40, 12, false },
        ShotCase { "ShotThatDidNotMoveIsAPoint", 10, 0, 10, 0, 0, true }),
    test::CaseName {});

TEST_F(CollisionTest, AShotHitsOnlyTheFirstOfOverlappingEnemiesInListOrder)
{
    addEnemy(EnemyType::Grunt, 300, 200);
    addEnemy(EnemyType::Grunt, 300, 195);
    // Both enemies are in reach of the end point: enemy 0 is 10 px away and enemy 1 only 5. Enemy
    // 0 still dies, so the first in list order wins, not the nearest, and the spent shot cannot
    // reach the second.
    playerShotTo(300, 190);
    update();
    EXPECT_FALSE(enemies[0].alive);
    EXPECT_TRUE(enemies[1].alive);
    EXPECT_EQ(events, std::vector<std::string> { "killed 0" });
}

TEST_F(CollisionTest, AnEnemyThatSurvivesIsReportedHitThenKilledByTheNextShot)
{
    addEnemy(EnemyType::Guardian, 300, 200); // three hit points
    playerShotTo(300, 200);
    // Two shots resolved in one update each take one hit point, 3 → 1, and each is reported as
    // "hit" because the enemy survives. The third shot, in the next update, kills it.
    playerShotTo(301, 200);
    update();
    EXPECT_EQ(enemies[0].hp, 1);
    EXPECT_EQ(events, (std::vector<std::string> { "hit 0", "hit 0" }));
    playerShotTo(300, 200);
    update();
    EXPECT_EQ(events.back(), "killed 0");
}

TEST_F(CollisionTest, FadedPhantomLetsTheShotThroughToTheEnemyBehind)
{
    Enemy& phantom = addEnemy(EnemyType::Phantom, 300, 200);
    phantom.phantomTimer = 1.5 * std::numbers::pi / 2.5; // deepest in its fade
    ASSERT_FALSE(phantom.isTargetable());
    addEnemy(EnemyType::Grunt, 300, 180);
    // The move from y 210 to 175 crosses the phantom at 200 and ends 5 px from the grunt at 180.
    // Because the phantom is not targetable, the shot goes on to the grunt.
    addShot(true, 300, 210, 300, 175);
    update();
    EXPECT_TRUE(enemies[0].alive);
    EXPECT_EQ(events, std::vector<std::string> { "killed 1" });
}

TEST_F(CollisionTest, DeadAndEnemyShotsPassThroughEnemies)
{
    addEnemy(EnemyType::Grunt, 300, 200);
    // An enemy shot ending on the enemy, and a player shot already marked dead, must both leave it
    // untouched.
    addShot(false, 300, 190, 300, 200);
    playerShotTo(300, 200).alive = false;
    update();
    EXPECT_TRUE(enemies[0].alive);
    EXPECT_TRUE(events.empty());
}

// ---- Spinner arms ----

struct SpinnerCase
{
    const char* name;
    double spinDegrees;
    bool expectedDeflect;
};

class SpinnerArms : public CollisionTest, public testing::WithParamInterface<SpinnerCase>
{
};

TEST_P(SpinnerArms, TurnAShotAwayWithinTenDegreesOfStraightDown)
{
    const SpinnerCase& c = GetParam();
    // The free function and the full collision pass must agree on each angle.
    EXPECT_EQ(spinnerDeflects(c.spinDegrees * DEG), c.expectedDeflect);

    Enemy& spinner = addEnemy(EnemyType::Spinner, 300, 200);
    spinner.spinAngle = c.spinDegrees * DEG;
    Bullet& shot = playerShotTo(300, 200);
    update();
    // The shot is spent either way. The spinner stays alive only when it deflects.
    EXPECT_FALSE(shot.alive);
    EXPECT_EQ(spinner.alive, c.expectedDeflect);
    EXPECT_EQ(events, std::vector<std::string> { c.expectedDeflect ? "deflected 0" : "killed 0" });
}

// 80.5 and 95 lie within ten degrees of 90, while 79 and 101 lie outside. -265 and 90 + 7·360 + 4
// equal 95 and 94 modulo a full turn, so the angle is reduced before the test. 120 falls between
// arms.
INSTANTIATE_TEST_SUITE_P(Angles, SpinnerArms,
    testing::Values(SpinnerCase { "Down", 90, true }, SpinnerCase { "At95", 95, true },
        SpinnerCase { "At101", 101, false }, SpinnerCase { "At80Point5", 80.5, true },
        SpinnerCase { "At79", 79, false }, SpinnerCase { "AnotherArmDownAt155", 155, true },
        SpinnerCase { "NegativeAngleMinus265", -265, true }, SpinnerCase { "ManyTurnsOn", 90 + 7 * 360 + 4, true },
        SpinnerCase { "Between", 120, false }),
    test::CaseName {});

// ---- Captured ships ----

TEST_F(CollisionTest, AttachedCapturedShipIsShotAndItsBossLetsGo)
{
    // The boss sits far from the shot's path, so only the ship is in reach.
    Enemy& boss = addEnemy(EnemyType::Boss, 500, 150);
    auto& ship = capturedShips.emplace_back(std::make_unique<CapturedShip>(384, 600, boss));
    boss.capturedShip = ship.get();
    ship->state = CapturedShipState::Attached;
    ship->x = 300, ship->y = 200;
    playerShotTo(300, 205);
    update();
    EXPECT_FALSE(ship->alive);
    // Hitting the ship clears the boss's link to it but leaves the boss alive, and only the ship's
    // callback fires.
    EXPECT_EQ(boss.capturedShip, nullptr);
    EXPECT_TRUE(boss.alive);
    EXPECT_EQ(events, std::vector<std::string> { "captured ship hit" });
}

struct ShipStateCase
{
    const char* name;
    CapturedShipState state;
    bool expectedHit;
};

class CapturedShipStates : public CollisionTest, public testing::WithParamInterface<ShipStateCase>
{
};

TEST_P(CapturedShipStates, OnlyAnAttachedShipCanBeHit)
{
    // The boss's `capturedShip` is not linked here, so the ship's state is the only thing that
    // varies.
    Enemy& boss = addEnemy(EnemyType::Boss, 500, 150);
    auto& ship = capturedShips.emplace_back(std::make_unique<CapturedShip>(384, 600, boss));
    ship->state = GetParam().state;
    ship->x = 300, ship->y = 200;
    playerShotTo(300, 200);
    update();
    EXPECT_EQ(!ship->alive, GetParam().expectedHit);
}

// A capturing or releasing ship at the shot's end point is ignored. Only an attached one is hit.
INSTANTIATE_TEST_SUITE_P(States, CapturedShipStates,
    testing::Values(ShipStateCase { "Attached", CapturedShipState::Attached, true },
        ShipStateCase { "Capturing", CapturedShipState::Capturing, false },
        ShipStateCase { "Releasing", CapturedShipState::Releasing, false }),
    test::CaseName {});

TEST_F(CollisionTest, BossInTheWayTakesTheShotMeantForItsCaptive)
{
    Enemy& boss = addEnemy(EnemyType::Boss, 300, 180);
    auto& ship = capturedShips.emplace_back(std::make_unique<CapturedShip>(384, 600, boss));
    boss.capturedShip = ship.get();
    ship->state = CapturedShipState::Attached;
    ship->x = 300, ship->y = 200;
    // Moving up from y 240 to 170, the shot reaches the ship at 200 before the boss at 180, yet
    // the boss takes it, so enemies are tested before captured ships. The event is "hit", so the
    // boss survives this shot.
    addShot(true, 300, 240, 300, 170);
    update();
    EXPECT_TRUE(ship->alive);
    EXPECT_EQ(events, std::vector<std::string> { "hit 0" });
}

// ---- Enemy shots against the fighter ----

struct FighterReachCase
{
    const char* name;
    bool dual;
    double offset; // px of the falling shot from the fighter's centre
    bool expectedHit;
};

class FighterReach : public CollisionTest, public testing::WithParamInterface<FighterReachCase>
{
};

TEST_P(FighterReach, SingleReaches14AndAPair27EitherSide)
{
    const FighterReachCase& c = GetParam();
    fighter.dualFighter = c.dual;
    // The falling shot ends level with the fighter, `offset` px to the side, so only horizontal
    // reach decides.
    enemyShotAt(fighter.x + c.offset);
    update();
    const char* expected = c.dual ? "dual hit" : "player hit";
    EXPECT_EQ(events, c.expectedHit ? std::vector<std::string> { expected } : std::vector<std::string> {});
}

// A single fighter reaches 14 px inclusive, and 15 misses on either side. A pair reaches 27 px
// either side of the centre and misses at 28, and it reports "dual hit" instead of "player hit".
INSTANTIATE_TEST_SUITE_P(Offsets, FighterReach,
    testing::Values(FighterReachCase { "SingleCentre", false, 0, true },
        FighterReachCase { "Single14", false, 14, true }, FighterReachCase { "Single15", false, 15, false },
        FighterReachCase { "SingleMinus15", false, -15, false }, FighterReachCase { "PairCentreNoGap", true, 0, true },
        FighterReachCase { "Pair20", true, 20, true }, FighterReachCase { "Pair27", true, 27, true },
        FighterReachCase { "PairMinus27", true, -27, true }, FighterReachCase { "Pair28", true, 28, false },
        FighterReachCase { "PairMinus28", true, -28, false }),
    test::CaseName {});

TEST_F(CollisionTest, OneEnemyShotAFrameTheSecondWaitsForTheNext)
{
    fighter.shieldActive = true;
    Bullet& first = enemyShotAt(fighter.x);
    Bullet& second = enemyShotAt(fighter.x + 5);
    update();
    // Only the first shot is consumed: it breaks the shield, and the second, 5 px away and well in
    // reach, is left alive. The next update lets it kill the unshielded fighter and take one life.
    EXPECT_FALSE(first.alive);
    EXPECT_TRUE(second.alive);
    EXPECT_FALSE(fighter.shieldActive);
    EXPECT_TRUE(fighter.alive);
    EXPECT_EQ(events, std::vector<std::string> { "shield break" });
    update();
    EXPECT_FALSE(second.alive);
    EXPECT_FALSE(fighter.alive);
    EXPECT_EQ(fighter.lives, GameConstants.START_LIVES - 1);
    EXPECT_EQ(events.back(), "player hit");
}

TEST_F(CollisionTest, InvulnerableFighterDestroysTheShotUnharmed)
{
    fighter.invulnerable = true;
    Bullet& shot = enemyShotAt(fighter.x);
    update();
    // The shot is still spent, but no callback fires and the fighter lives.
    EXPECT_FALSE(shot.alive);
    EXPECT_TRUE(fighter.alive);
    EXPECT_TRUE(events.empty());
}

TEST_F(CollisionTest, EnemyShotIsTestedWhereItIsSeenAtItsDepth)
{
    // Fired from depth 20, a shot whose world point is level with the fighter is seen well above it.
    addShot(false, fighter.x, fighter.y - 10, fighter.x, fighter.y, 20);
    update();
    EXPECT_TRUE(events.empty());
}

// ---- Ramming ----

struct RamCase
{
    const char* name;
    EnemyState state;
    bool expectedRam;
};

class RammingStates : public CollisionTest, public testing::WithParamInterface<RamCase>
{
};

TEST_P(RammingStates, OnlyEnemiesFlyingFreeRamTheFighter)
{
    // The enemy is 19 px beside the fighter, within the 20 px ram reach, so only its state
    // decides.
    addEnemy(EnemyType::Grunt, fighter.x + 19, fighter.y, 0, GetParam().state);
    update();
    const bool rammed = GetParam().expectedRam;
    EXPECT_EQ(!enemies[0].alive, rammed);
    EXPECT_EQ(!fighter.alive, rammed);
    std::erase(events, "beam 0"); // a beaming enemy reports its beam instead
    // A ram reports the enemy's kill before the fighter's hit.
    EXPECT_EQ(events, rammed ? (std::vector<std::string> { "killed 0", "player hit" }) : std::vector<std::string> {});
}

// Diving, winding up, returning and tractor-diving enemies ram. Enemies holding, entering, queued
// or beaming do not.
INSTANTIATE_TEST_SUITE_P(States, RammingStates,
    testing::Values(RamCase { "Diving", EnemyState::Diving, true }, RamCase { "PreDive", EnemyState::PreDive, true },
        RamCase { "Returning", EnemyState::Returning, true },
        RamCase { "TractorDiving", EnemyState::TractorDiving, true }, RamCase { "Holding", EnemyState::Holding, false },
        RamCase { "Entering", EnemyState::Entering, false }, RamCase { "Queued", EnemyState::Queued, false },
        RamCase { "TractorBeaming", EnemyState::TractorBeaming, false }),
    test::CaseName {});

TEST_F(CollisionTest, RamReachIsTwentyPixels)
{
    addEnemy(EnemyType::Grunt, fighter.x - 20.1, fighter.y, 0, EnemyState::Diving);
    // (12, 16) is a 3-4-5 triangle scaled by 4, exactly 20 px, so the reach is inclusive, while
    // 20.1 px misses.
    addEnemy(EnemyType::Grunt, fighter.x + 12, fighter.y + 16, 0, EnemyState::Diving); // 20 px away
    update();
    EXPECT_TRUE(enemies[0].alive);
    EXPECT_FALSE(enemies[1].alive);
}

TEST_F(CollisionTest, OneRammerAFrame)
{
    addEnemy(EnemyType::Grunt, fighter.x + 5, fighter.y, 0, EnemyState::Diving);
    addEnemy(EnemyType::Grunt, fighter.x - 5, fighter.y, 0, EnemyState::Diving);
    // Both enemies are within 5 px. The shield absorbs the first ram and the second enemy is not
    // tested this frame.
    fighter.shieldActive = true;
    update();
    EXPECT_FALSE(enemies[0].alive);
    EXPECT_TRUE(enemies[1].alive);
    EXPECT_EQ(events, (std::vector<std::string> { "killed 0", "shield break" }));
}

TEST_F(CollisionTest, RammerInTheFrameOfAFatalShotDiesAndScoresButTakesNoSecondLife)
{
    addEnemy(EnemyType::Grunt, fighter.x + 5, fighter.y, 0, EnemyState::Diving);
    enemyShotAt(fighter.x);
    update();
    EXPECT_FALSE(enemies[0].alive);
    EXPECT_EQ(fighter.lives, GameConstants.START_LIVES - 1);
    // The enemy shot is handled first and costs one life. The rammer is still killed and reported
    // afterwards, but lives fall by only one.
    EXPECT_EQ(events, (std::vector<std::string> { "player hit", "killed 0" }));
}

TEST_F(CollisionTest, InvulnerableFighterDestroysARammerAndSurvives)
{
    fighter.invulnerable = true;
    addEnemy(EnemyType::Grunt, fighter.x, fighter.y, 0, EnemyState::Diving);
    update();
    EXPECT_FALSE(enemies[0].alive);
    EXPECT_TRUE(fighter.alive);
    // Invulnerability stops harm to the fighter, not the rammer's death.
    EXPECT_EQ(events, std::vector<std::string> { "killed 0" });
}

// ---- Tractor beams ----

struct BeamCase
{
    const char* name;
    double offset; // px from the fighter's centre to the boss
    int bossPhase;
    bool dual;
    bool expectedCapture;
};

class BeamRange : public CollisionTest, public testing::WithParamInterface<BeamCase>
{
};

TEST_P(BeamRange, CatchesWithinSeventyOrSeventySevenPixelsAtAnyHeight)
{
    const BeamCase& c = GetParam();
    fighter.dualFighter = c.dual;
    // The boss hangs at y 380, far above the fighter, and only the horizontal offset is varied.
    Enemy& boss = addEnemy(EnemyType::Boss, fighter.x + c.offset, 380, 0, EnemyState::TractorBeaming);
    boss.bossPhase = c.bossPhase;
    update();
    EXPECT_EQ(events, c.expectedCapture ? std::vector<std::string> { "beam 0" } : std::vector<std::string> {});
}

// In phase 1 the beam catches below 70 px, so 69 catches and 70 does not. In phase 2 the limit is
// 77. A dual fighter is still measured from its centre, so 70 misses.
INSTANTIATE_TEST_SUITE_P(Offsets, BeamRange,
    testing::Values(BeamCase { "At69", 69, 1, false, true }, BeamCase { "At70", 70, 1, false, false },
        BeamCase { "LeftAt69", -69, 1, false, true }, BeamCase { "WoundedAt76", 76, 2, false, true },
        BeamCase { "WoundedAt77", 77, 2, false, false },
        BeamCase { "DualMeasuredFromTheCentreAt70", 70, 1, true, false }),
    test::CaseName {});

TEST_F(CollisionTest, BeamIsSeenAtTheBossesProjectedPosition)
{
    // 75 px to the side at depth 20 is seen 67 px away, within reach; at depth 0 it would not be.
    addEnemy(EnemyType::Boss, fighter.x + 75, 380, 20, EnemyState::TractorBeaming);
    update();
    EXPECT_EQ(events, std::vector<std::string> { "beam 0" });
}

TEST_F(CollisionTest, BeamIsReportedEveryFrameButNotOnAProtectedFighter)
{
    addEnemy(EnemyType::Boss, fighter.x, 380, 0, EnemyState::TractorBeaming);
    update();
    update();
    // The beam is reported once per update while it holds, and never while the fighter is
    // invulnerable or already captured.
    EXPECT_EQ(events.size(), 2u);
    fighter.invulnerable = true;
    update();
    fighter.invulnerable = false;
    fighter.captured = true;
    update();
    EXPECT_EQ(events.size(), 2u);
}

// ---- While the fighter is away ----

TEST_F(CollisionTest, NothingIsTestedWhileTheFighterIsDown)
{
    fighter.alive = false;
    addEnemy(EnemyType::Grunt, 300, 200);
    addEnemy(EnemyType::Boss, fighter.x, 380, 0, EnemyState::TractorBeaming);
    Bullet& shot = playerShotTo(300, 200);
    update();
    // With the fighter down, `update` tests nothing at all, not even player shots against enemies.
    EXPECT_TRUE(shot.alive);
    EXPECT_TRUE(enemies[0].alive);
    EXPECT_TRUE(events.empty());
}

TEST_F(CollisionTest, ChallengeStageShotsHitWhileTheFighterIsDown)
{
    fighter.alive = false;
    addEnemy(EnemyType::Spinner, 300, 200).spinAngle = 95 * DEG;
    addEnemy(EnemyType::Grunt, 400, 200);
    addEnemy(EnemyType::Grunt, fighter.x, fighter.y, 0, EnemyState::Diving);
    playerShotTo(300, 200);
    playerShotTo(400, 200);
    enemyShotAt(fighter.x);
    // Challenge mode tests player shots against enemies only. The spinner at 95° deflects and the
    // grunt dies, while the diving grunt on the fighter and the enemy shot are ignored.
    collisions.updateChallengeMode(enemies, shots);
    EXPECT_EQ(events, (std::vector<std::string> { "deflected 0", "killed 1" }));
    EXPECT_TRUE(enemies[2].alive);
}

TEST_F(CollisionTest, EmptySlotsAreSkipped)
{
    // A default system whose slots are all empty. Collisions must still kill the enemy and the
    // fighter, with the callback calls skipped.
    collisions = CollisionSystem {};
    addEnemy(EnemyType::Grunt, 300, 200);
    addEnemy(EnemyType::Grunt, fighter.x, fighter.y, 0, EnemyState::Diving);
    playerShotTo(300, 200);
    update();
    EXPECT_FALSE(enemies[0].alive);
    EXPECT_FALSE(enemies[1].alive);
    EXPECT_FALSE(fighter.alive);
}

// ---- Geometry ----

struct SegmentCase
{
    const char* name;
    double px, py, ax, ay, bx, by;
    double expected;
};

class SegmentDistance : public testing::TestWithParam<SegmentCase>
{
};

TEST_P(SegmentDistance, IsToTheNearestPointOfTheSegment)
{
    const SegmentCase& c = GetParam();
    EXPECT_DOUBLE_EQ(distanceToSegmentSquared(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected);
}

// "Beside" is 3 px from the segment, giving 9. "BeyondTheEnd" is 4 px past (0, 10), giving 16.
// "BeforeTheStart" is 5 px from (0, 0), giving 9 + 16 = 25. "ZeroLength" degenerates to a point.
// "Diagonal" projects (0, 2) onto (1, 1), giving 1 + 1 = 2.
INSTANTIATE_TEST_SUITE_P(Points, SegmentDistance,
    testing::Values(SegmentCase { "Beside", 3, 5, 0, 0, 0, 10, 9 },
        SegmentCase { "BeyondTheEnd", 0, 14, 0, 0, 0, 10, 16 },
        SegmentCase { "BeforeTheStart", 3, -4, 0, 0, 0, 10, 25 }, SegmentCase { "ZeroLength", 3, 4, 0, 0, 0, 0, 25 },
        SegmentCase { "Diagonal", 0, 2, 0, 0, 2, 2, 2 }),
    test::CaseName {});

} // namespace
} // namespace zb
