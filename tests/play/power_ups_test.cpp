/*
 * Tests the power-ups won by shooting the saucer, from the pure helpers to the running game.
 * choosePowerUp, powerUpIndicator, shotHitsUfo and steerMagnetShots are checked with table cases
 * and scripted random draws. The rest drives a GameSceneTest scene frame by frame, holds every
 * draw of a chosen frame at one value, and reads the game's internal clocks, timers and counters
 * directly. The scene tests cover granting on a saucer kill, restarting timed kinds, clearing them
 * at a wave's end, how freeze and slowdown scale the enemies' time, the saucer's spawn countdown
 * and hum, and the state dump.
 */
#include "game/enemies/dive_schedule.h"
#include "game/play/game_state_json.h"
#include "game/play/power_ups.h"
#include "tests/play/game_scene_fixture.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace zb {
namespace {

using test::GameSceneTest;

// One harness frame in seconds. runFor(1) advances 60 frames, as the restart test's arithmetic
// shows, so a speed in px/s times FRAME_S gives its move per frame.
constexpr double FRAME_S = test::GameHarness::FRAME_MS / 1000;

// Answers its values in order, then the last one again.
class ListRandom final : public Random
{
public:
    explicit ListRandom(std::vector<double> values)
        : m_values(std::move(values))
    {
    }
    // For values {0.1, 0.0} the calls answer 0.1, then 0.0 on the second and every later call.
    double next() override { return m_values[std::min(m_next++, m_values.size() - 1)]; }

private:
    std::vector<double> m_values;
    std::size_t m_next = 0;
};

// A held draw that lands on the kind: index floor(r * 6).
double drawFor(PowerUpKind kind)
{
    // Adding 0.5 puts the draw in the middle of the kind's sixth of [0, 1), clear of either edge:
    // index 2 gives 2.5 / 6 ≈ 0.417, and 0.417 × 6 = 2.5 floors back to 2.
    return (static_cast<int>(kind) + 0.5) / POWER_UP_KIND_COUNT;
}

// ---- The choice ----

struct ChoiceCase
{
    const char* name;
    std::vector<double> draws;
    int lives;
    PowerUpKind expected;
};

class PowerUpChoice : public testing::TestWithParam<ChoiceCase>
{
};

TEST_P(PowerUpChoice, SixKindsWithTheExtraShipSwappedOutForAFullHangar)
{
    ListRandom random(GetParam().draws);
    EXPECT_EQ(powerUpName(choosePowerUp(random, GetParam().lives)), powerUpName(GetParam().expected));
}

// The first draw picks among all six kinds by floor(r × 6), so 0.16 lands on index 0, ExtraShip.
// At three or more lives that outcome is drawn again among the other five, which the cases place
// in kind order: 0.0 gives RapidFire, 0.5 the middle one, Slowdown, and 0.99 TimeFreeze. A draw
// landing elsewhere, such as 0.34 on Shield or 0.7 on Magnet, is kept as it is.
INSTANTIATE_TEST_SUITE_P(Draws, PowerUpChoice,
    testing::Values(ChoiceCase { "ExtraShipAtTwoLives", { 0.0 }, 2, PowerUpKind::ExtraShip },
        ChoiceCase { "ExtraShipAtNoLives", { 0.16 }, 0, PowerUpKind::ExtraShip },
        ChoiceCase { "ThreeLivesRedrawsFirstOfFive", { 0.1, 0.0 }, 3, PowerUpKind::RapidFire },
        ChoiceCase { "ThreeLivesRedrawsLastOfFive", { 0.1, 0.99 }, 3, PowerUpKind::TimeFreeze },
        ChoiceCase { "FiveLivesRedrawsMiddle", { 0.0, 0.5 }, 5, PowerUpKind::Slowdown },
        ChoiceCase { "Shield", { 0.34 }, 3, PowerUpKind::Shield },
        ChoiceCase { "Magnet", { 0.7 }, 1, PowerUpKind::Magnet },
        ChoiceCase { "TimeFreezeAtTheTop", { 0.9999 }, 3, PowerUpKind::TimeFreeze }),
    test::CaseName {});

struct ShareCase
{
    const char* name;
    int lives;
    std::array<double, POWER_UP_KIND_COUNT> expectedShare; // of all draws, by kind
};

class PowerUpShares : public testing::TestWithParam<ShareCase>
{
};

TEST_P(PowerUpShares, EvenAmongTheKindsOnOffer)
{
    // A fixed seed makes the 12000 draws the same on every run; the 0.015 allowed around each
    // expected share is 180 draws.
    SeededRandom random(12);
    constexpr int DRAWS = 12000;
    std::array<int, POWER_UP_KIND_COUNT> counts {};
    for (int i = 0; i < DRAWS; ++i)
        ++counts[static_cast<std::size_t>(choosePowerUp(random, GetParam().lives))];
    for (std::size_t k = 0; k < counts.size(); ++k)
        EXPECT_NEAR(counts[k] / double(DRAWS), GetParam().expectedShare[k], 0.015)
            << powerUpName(static_cast<PowerUpKind>(k));
    // For a share of zero the near check would still let up to 180 picks through, so ExtraShip's
    // count must also be exactly zero.
    if (GetParam().expectedShare[0] == 0) {
        EXPECT_EQ(counts[0], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lives, PowerUpShares,
    testing::Values(ShareCase { "TwoLives", 2, { 1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0, 1 / 6.0 } },
        ShareCase { "ThreeLives", 3, { 0, 0.2, 0.2, 0.2, 0.2, 0.2 } },
        ShareCase { "FourLives", 4, { 0, 0.2, 0.2, 0.2, 0.2, 0.2 } }),
    test::CaseName {});

// ---- The indicator line ----

struct IndicatorCase
{
    const char* name;
    // The cases fill these in the order rapid fire, slowdown, magnet, freeze.
    PowerUpClocks clocks; // ms
    bool shield;
    const char* expected;
};

class IndicatorText : public testing::TestWithParam<IndicatorCase>
{
};

TEST_P(IndicatorText, RunningKindsInOrderWithWholeSecondsLeft)
{
    EXPECT_EQ(powerUpIndicator(GetParam().clocks, GetParam().shield), GetParam().expected);
}

// Each running clock shows its remaining time rounded up to whole seconds (7999.9 → 8s, 3500 → 4s,
// 0.5 → 1s). A zero clock is left out, the shield shows without a time between SLOW and MAGNET,
// and entries are joined by two spaces.
INSTANTIATE_TEST_SUITE_P(Clocks, IndicatorText,
    testing::Values(IndicatorCase { "Nothing", {}, false, "" },
        IndicatorCase { "RapidAndShield", { 8500, 0, 0, 0 }, true, "RAPID 9s  SHIELD" },
        IndicatorCase { "ShieldAlone", {}, true, "SHIELD" },
        IndicatorCase {
            "AllInOrder", { 12000, 15000, 10000, 3500 }, true, "RAPID 12s  SLOW 15s  SHIELD  MAGNET 10s  FREEZE 4s" },
        IndicatorCase { "WholeSecondsRoundUp", { 8000, 0, 7999.9, 0.5 }, false, "RAPID 8s  MAGNET 8s  FREEZE 1s" },
        IndicatorCase { "SlowAndFreeze", { 0, 14983.3, 0, 3483.3 }, false, "SLOW 15s  FREEZE 4s" }),
    test::CaseName {});

// ---- The saucer's shot test ----

struct SaucerShotCase
{
    const char* name;
    double prevX, prevY, x, y; // the shot's last move, px
    bool expectedHit;
};

class SaucerShot : public testing::TestWithParam<SaucerShotCase>
{
};

TEST_P(SaucerShot, ReachesSixteenPixelsFromTheCentre)
{
    const SaucerShotCase& c = GetParam();
    // Ufo::entering gives y 55, as the state-dump test shows, so with x at 300 the centre is (300,
    // 55).
    Ufo ufo = Ufo::entering(true);
    ufo.x = 300;
    Bullet shot = Bullet::at(c.x, c.y, 0, 0, -600, true);
    shot.prevX = c.prevX;
    shot.prevY = c.prevY;
    EXPECT_EQ(shotHitsUfo(ufo, shot), c.expectedHit);
}

// The shot's whole move from prev to current is tested, not only its end point, against a 16 px
// reach. A vertical pass at x 316 comes 16 px from the centre and hits, while one at 317 misses. A
// move ending at y 71 stops 16 px below and hits, while one ending at 72 misses. The sideways path
// ends at (290, 65), about 14.1 px away.
INSTANTIATE_TEST_SUITE_P(Moves, SaucerShot,
    testing::Values(SaucerShotCase { "ThroughTheCentre", 300, 80, 300, 30, true },
        SaucerShotCase { "PassingAt16", 316, 80, 316, 30, true },
        SaucerShotCase { "PassingAt17", 317, 80, 317, 30, false },
        SaucerShotCase { "PassingAt16OnTheLeft", 284, 80, 284, 30, true },
        SaucerShotCase { "StoppingAt16Below", 300, 81, 300, 71, true },
        SaucerShotCase { "StoppingAt17Below", 300, 82, 300, 72, false },
        SaucerShotCase { "SidewaysMagnetPath", 280, 75, 290, 65, true }),
    test::CaseName {});

// ---- Magnetic shots ----

struct MagnetCase
{
    const char* name;
    std::vector<std::pair<EnemyState, double>> enemies; // state and x, all at y 200
    bool firstDead; // the first enemy listed is dead
    double expectedVx; // px/s, for a shot at (300, 400) with vx 37
};

class MagnetSteering : public testing::TestWithParam<MagnetCase>
{
};

TEST_P(MagnetSteering, TowardsTheNearestEnemyInPlay)
{
    const MagnetCase& c = GetParam();
    SeededRandom random(1);
    std::vector<Enemy> enemies;
    // Each enemy is built as a Grunt and then given the case's state and x; all share y 200, so
    // only x separates them.
    for (const auto& [state, x] : c.enemies) {
        Enemy& e = enemies.emplace_back(EnemyType::Grunt, 0, 0, random);
        e.state = state;
        e.x = x;
        e.y = 200;
    }
    if (c.firstDead)
        enemies.front().alive = false;
    std::vector<Bullet> shots { Bullet::at(300, 400, 0, 37, -600, true), Bullet::at(300, 100, 0, 5, 180, false) };
    steerMagnetShots(shots, enemies);
    EXPECT_EQ(shots[0].vx, c.expectedVx);
    EXPECT_EQ(shots[0].vy, -600);
    EXPECT_EQ(shots[1].vx, 5) << "enemy shots are not steered";
}

// A player shot's vx becomes ±250 towards the nearest enemy that is alive and not Queued, 0 when
// that enemy is level with it, and stays 37 when there is none; vy never changes. In
// NearestToTheLeft the Entering enemy 10 px away beats the Diving one 200 px away, so both states
// count, as Holding and Returning do.
INSTANTIATE_TEST_SUITE_P(Fields, MagnetSteering,
    testing::Values(MagnetCase { "OnlyQueuedEnemies", { { EnemyState::Queued, 500 } }, false, 37 },
        MagnetCase { "NoEnemies", {}, false, 37 },
        MagnetCase { "NearestToTheRight", { { EnemyState::Holding, 600 }, { EnemyState::Holding, 320 } }, false, 250 },
        MagnetCase { "NearestToTheLeft", { { EnemyState::Diving, 100 }, { EnemyState::Entering, 290 } }, false, -250 },
        MagnetCase { "LevelWithIt", { { EnemyState::Holding, 300 } }, false, 0 },
        MagnetCase { "DeadOneIgnored", { { EnemyState::Holding, 301 }, { EnemyState::Holding, 200 } }, true, -250 },
        MagnetCase { "QueuedOneIgnored", { { EnemyState::Queued, 301 }, { EnemyState::Returning, 500 } }, false, 250 }),
    test::CaseName {});

// ---- In the game ----

// Puts a still saucer at (300, 55) with its hum, and a shot of the fighter that reaches it in the next frame.
void placeSaucerAndShot(test::GameHarness& h)
{
    Ufo ufo = Ufo::entering(true);
    ufo.x = 300;
    ufo.speed = 0;
    // The scene's saucer slot is filled directly, so no spawn countdown or draw is involved.
    h.game->_ufo = ufo;
    // The hum handle is stored where a spawned saucer's would be, so the kill can stop it and
    // humsStopped reaches 1.
    h.game->_ufoSound = h.sounds.playUfoFlying();
    h.game->bulletManager.bullets.push_back(Bullet::at(300, 75, 0, 0, -GameConstants.PLAYER_BULLET_SPEED, true));
}

// One frame in which the shot brings the saucer down, every draw of that frame held at r.
void shootSaucer(test::GameHarness& h, double r)
{
    placeSaucerAndShot(h);
    h.random.held = r;
    h.frame();
    // Releasing the hold lets later frames draw from the harness's own source again.
    h.random.held.reset();
}

struct KillCase
{
    const char* name;
    double draw;
    int lives;
    double multiplier;
    const char* expectedLine; // the power-up line after the frame
    int expectedLives;
    bool expectedShield;
    int expectedBonus; // maxBulletsBonus
    double expectedScale; // the enemies' time scale
};

class SaucerKill : public GameSceneTest, public testing::WithParamInterface<KillCase>
{
};

TEST_P(SaucerKill, ScoresBurstsAndGrantsThePowerUp)
{
    const KillCase& c = GetParam();
    start();
    game->player.lives = c.lives;
    game->riskMultiplier = c.multiplier;
    shootSaucer(*this, c.draw);

    // The hit removes both the saucer and the shot, and scores 300 times the risk multiplier: 600
    // in ShieldAtDoubleRisk.
    EXPECT_FALSE(game->_ufo);
    EXPECT_EQ(game->bulletManager.playerBulletCount(), 0);
    EXPECT_EQ(sounds.humsStopped, 1);
    EXPECT_EQ(game->score, static_cast<long long>(300 * c.multiplier));
    EXPECT_EQ(game->_stats.shotsHit, 1);
    EXPECT_EQ(game->_perfShotsHit, 0);
    ASSERT_EQ(bursts().size(), 1u);
    EXPECT_EQ(bursts()[0].ox, 300);
    EXPECT_EQ(bursts()[0].particles.size(), 14u);
    EXPECT_EQ(bursts()[0].particles[0].color, brightenColor(GameConstants.COLORS.UFO));
    EXPECT_EQ(sounds.count(Sound::UfoKill), 1);
    EXPECT_EQ(sounds.count(Sound::PowerUp), 1);
    // The freeze plays its own sound on top of the power-up sound; a scale of 0 marks the freeze
    // case.
    EXPECT_EQ(sounds.count(Sound::TimeFreeze), c.expectedScale == 0 ? 1 : 0);

    EXPECT_EQ(game->hud->powerUpText.text, c.expectedLine);
    EXPECT_EQ(game->player.lives, c.expectedLives);
    EXPECT_EQ(game->player.shieldActive, c.expectedShield);
    EXPECT_EQ(game->bulletManager.maxBulletsBonus, c.expectedBonus);
    // The enemies' clock: the formation advances by the scaled frame time.
    const double before = game->formation.time;
    frame();
    // Slowdown halves the enemies' step and freeze stops it, so the formation clock gains FRAME_S,
    // FRAME_S / 2 or nothing.
    EXPECT_NEAR(game->formation.time - before, FRAME_S * c.expectedScale, 1e-12);
}

// maxBulletsBonus is 1 only in the rapid-fire outcomes, including the redrawn extra ship.
INSTANTIATE_TEST_SUITE_P(Kinds, SaucerKill,
    testing::Values(
        KillCase { "ExtraShipAtTwoLives", drawFor(PowerUpKind::ExtraShip), 2, 1, "EXTRA SHIP", 3, false, 0, 1 },
        // With three ships the same draw falls again among the other five, and lands on rapid fire.
        KillCase { "NoExtraShipAtThreeLives", drawFor(PowerUpKind::ExtraShip), 3, 1, "RAPID 12s", 3, false, 1, 1 },
        KillCase { "RapidFire", drawFor(PowerUpKind::RapidFire), 3, 1, "RAPID 12s", 3, false, 1, 1 },
        KillCase { "ShieldAtDoubleRisk", drawFor(PowerUpKind::Shield), 3, 2, "SHIELD", 3, true, 0, 1 },
        KillCase { "Slowdown", drawFor(PowerUpKind::Slowdown), 3, 1, "SLOW 15s", 3, false, 0, 0.5 },
        KillCase { "Magnet", drawFor(PowerUpKind::Magnet), 3, 1, "MAGNET 10s", 3, false, 0, 1 },
        KillCase { "TimeFreeze", drawFor(PowerUpKind::TimeFreeze), 3, 1, "FREEZE 4s", 3, false, 0, 0 }),
    test::CaseName {});

TEST_F(GameSceneTest, AShotOfALostFighterStillWinsThePowerUp)
{
    start();
    // The fighter is downed and the death freeze waited out before the saucer is shot, so the
    // grant is made with no fighter alive.
    hitFighter();
    while (game->_freezeTimer > 0)
        frame();
    shootSaucer(*this, drawFor(PowerUpKind::Magnet));
    EXPECT_FALSE(game->player.alive);
    EXPECT_FALSE(game->_ufo);
    EXPECT_GT(game->_magnetTimer, 0);
}

struct RestartCase
{
    const char* name;
    PowerUpKind kind;
    // Returns the game's clock for the kind by reference, so the test reads the live value; the
    // capture-less lambdas below convert to this plain function pointer.
    double& (*timer)(GameSceneTestApi&);
    double fullMs;
};

class PowerUpRestart : public GameSceneTest, public testing::WithParamInterface<RestartCase>
{
};

TEST_P(PowerUpRestart, AgainRestartsAtFullLengthWithoutStacking)
{
    const RestartCase& c = GetParam();
    start();
    game->grantPowerUp(c.kind);
    runFor(1);
    // One second is 60 frames, so the clock has lost 60 × FRAME_MS.
    EXPECT_NEAR(c.timer(*game), c.fullMs - 60 * test::GameHarness::FRAME_MS, 1e-6);
    game->grantPowerUp(c.kind);
    // The second grant sets the clock back to full length, not full length plus what was left.
    EXPECT_EQ(c.timer(*game), c.fullMs);
    frame();
    EXPECT_NEAR(c.timer(*game), c.fullMs - test::GameHarness::FRAME_MS, 1e-6);
    // Rapid fire's shot bonus stays 1 after being granted twice.
    EXPECT_EQ(game->bulletManager.maxBulletsBonus, c.kind == PowerUpKind::RapidFire ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(TimedKinds, PowerUpRestart,
    testing::Values(RestartCase { "RapidFire", PowerUpKind::RapidFire,
                        [](GameSceneTestApi& g) -> double& { return g._rapidFireTimer; }, 12000 },
        RestartCase {
            "Slowdown", PowerUpKind::Slowdown, [](GameSceneTestApi& g) -> double& { return g._slowdownTimer; }, 15000 },
        RestartCase {
            "Magnet", PowerUpKind::Magnet, [](GameSceneTestApi& g) -> double& { return g._magnetTimer; }, 10000 },
        RestartCase { "TimeFreeze", PowerUpKind::TimeFreeze,
            [](GameSceneTestApi& g) -> double& { return g._timeFreezeTimer; }, 3500 }),
    test::CaseName {});

TEST_F(GameSceneTest, ASecondShieldChangesNothingAndExtraShipsAddUp)
{
    start();
    game->player.lives = 1;
    game->grantPowerUp(PowerUpKind::Shield);
    // A second shield leaves a single shield, so one hit clears it. Each extra ship adds a life, 1
    // + 2 = 3, and the absorbed hit costs none.
    game->grantPowerUp(PowerUpKind::Shield);
    game->grantPowerUp(PowerUpKind::ExtraShip);
    game->grantPowerUp(PowerUpKind::ExtraShip);
    EXPECT_TRUE(game->player.shieldActive);
    EXPECT_EQ(game->player.lives, 3);
    hitFighter();
    EXPECT_FALSE(game->player.shieldActive);
    EXPECT_EQ(game->player.lives, 3);
}

struct WaveEndCase
{
    const char* name;
    PowerUpKind kind;
    const char* expectedBanner;
    const char* expectedLineAfterBanner; // 2 s later
    int expectedLives;
    bool expectedShield;
};

class PowerUpAtWaveEnd : public GameSceneTest, public testing::WithParamInterface<WaveEndCase>
{
};

TEST_P(PowerUpAtWaveEnd, TimedKindsAreClearedInTheSameFrameWhileTheBannerStays)
{
    const WaveEndCase& c = GetParam();
    start();
    // Eight seconds let the entrance finish; killing every enemy plus one frame then ends the
    // wave.
    runFor(8);
    ASSERT_TRUE(game->waveSystem->entranceQueue.empty());
    for (Enemy& e : game->waveSystem->enemies)
        e.kill();
    frame();
    ASSERT_TRUE(game->waveSystem->waveComplete);
    // Two lives, so an ExtraShip draw is kept and raises them to 3.
    game->player.lives = 2;

    shootSaucer(*this, drawFor(c.kind));
    EXPECT_EQ(sounds.count(Sound::PowerUp), 1);
    // Every timed clock and the rapid-fire bonus is already zero in the frame of the grant, yet
    // the banner names the kind won.
    EXPECT_EQ(game->_rapidFireTimer, 0);
    EXPECT_EQ(game->_rapidFireCooldown, 0);
    EXPECT_EQ(game->bulletManager.maxBulletsBonus, 0);
    EXPECT_EQ(game->_slowdownTimer, 0);
    EXPECT_EQ(game->_magnetTimer, 0);
    EXPECT_EQ(game->_timeFreezeTimer, 0);
    EXPECT_EQ(game->player.lives, c.expectedLives);
    EXPECT_EQ(game->player.shieldActive, c.expectedShield);
    EXPECT_EQ(game->hud->powerUpText.text, c.expectedBanner);

    // The banner lasts about 2 s: still shown after 1.9 s, and after 2.05 s replaced by the
    // indicator line, which is empty unless a shield is up.
    runFor(1.9);
    EXPECT_EQ(game->hud->powerUpText.text, c.expectedBanner);
    runFor(0.15);
    EXPECT_EQ(game->waveSystem->waveNumber, 1) << "still between waves";
    EXPECT_EQ(game->hud->powerUpText.text, c.expectedLineAfterBanner);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PowerUpAtWaveEnd,
    testing::Values(WaveEndCase { "RapidFire", PowerUpKind::RapidFire, "RAPID FIRE", "", 2, false },
        WaveEndCase { "Slowdown", PowerUpKind::Slowdown, "SLOWDOWN", "", 2, false },
        WaveEndCase { "Magnet", PowerUpKind::Magnet, "MAGNET", "", 2, false },
        WaveEndCase { "TimeFreeze", PowerUpKind::TimeFreeze, "TIME FREEZE", "", 2, false },
        // These stay, and the shield's indicator takes over its own banner at once.
        WaveEndCase { "ExtraShip", PowerUpKind::ExtraShip, "EXTRA SHIP", "", 3, false },
        WaveEndCase { "Shield", PowerUpKind::Shield, "SHIELD", "SHIELD", 2, true }),
    test::CaseName {});

// Sends one enemy of the settled formation on a dive and lets it get past its wind-up.
Enemy& startDiver(test::GameHarness& h)
{
    WaveSystem& waves = *h.game->waveSystem;
    for (Enemy& e : waves.enemies) {
        // Only a living, Holding enemy that is not a boss is sent, so the dive starts from the
        // settled formation.
        if (!e.alive || e.state != EnemyState::Holding || e.isBoss)
            continue;
        const DivePlan plan = ordinaryDive(e, waves.waveNumber, waves.speedMultiplier, 1, h.game->player.x);
        e.startDive(plan.path, plan.speed);
        // The dive opens with a wind-up before the state turns Diving; up to 120 frames are
        // allowed for it, then 10 more put the enemy in motion.
        for (int i = 0; i < 120 && e.state != EnemyState::Diving; ++i)
            h.frame();
        h.frames(10);
        // The reference points into waves.enemies, and the caller watches that enemy across later
        // frames.
        return e;
    }
    // The fallback only gives the reference return a value; the test has already failed.
    ADD_FAILURE() << "no enemy in formation";
    return waves.enemies.front();
}

TEST_F(GameSceneTest, TimeFreezeHoldsDiversAndTheirShotsWhileTheFighterAndItsShotsMove)
{
    start();
    runFor(8);
    Enemy& diver = startDiver(*this);
    ASSERT_EQ(diver.state, EnemyState::Diving);
    // An enemy shot is fired just below the diver before the freeze, so there is a moving shot for
    // the freeze to hold.
    game->bulletManager.fireEnemy(diver.x, diver.y + 20, diver.z);
    game->grantPowerUp(PowerUpKind::TimeFreeze);
    EXPECT_EQ(sounds.count(Sound::TimeFreeze), 1);
    const double diverX = diver.x, diverY = diver.y, enemyClock = game->formation.time;
    // Copied rather than referenced, since the bullets vector grows when the fighter fires.
    const Bullet enemyShot = game->bulletManager.bullets.back();
    const double fighterX = game->player.x;

    // Searched again on each call instead of kept, because the vector changes between frames.
    const auto playerShot = [this] {
        auto& shots = game->bulletManager.bullets;
        return std::find_if(shots.begin(), shots.end(), [](const Bullet& b) { return b.isPlayer; });
    };
    tap(KeyCode::Space);
    ASSERT_NE(playerShot(), game->bulletManager.bullets.end());
    const double shotY = playerShot()->y;
    frames(5);
    // The fighter's shot keeps full speed: five frames of PLAYER_BULLET_SPEED × FRAME_S.
    EXPECT_NEAR(playerShot()->y, shotY - 5 * GameConstants.PLAYER_BULLET_SPEED * FRAME_S, 1e-9);
    surface.keyDown(KeyCode::Right);
    runFor(1);
    surface.keyUp(KeyCode::Right);
    EXPECT_EQ(diver.x, diverX);
    EXPECT_EQ(diver.y, diverY);
    EXPECT_EQ(diver.state, EnemyState::Diving);
    EXPECT_EQ(game->formation.time, enemyClock);
    const auto held = std::find_if(game->bulletManager.bullets.begin(), game->bulletManager.bullets.end(),
        [](const Bullet& b) { return !b.isPlayer; });
    ASSERT_NE(held, game->bulletManager.bullets.end());
    EXPECT_EQ(held->x, enemyShot.x);
    EXPECT_EQ(held->y, enemyShot.y);
    // A second of right steering carries the fighter over 200 px while the diver, its shot and the
    // formation clock stay exactly where they were.
    EXPECT_GT(game->player.x, fighterX + 200);

    // The freeze runs out on the frame time, though everything it holds stands still.
    // 3.4 s since it was won, then 3.6 s.
    runFor(2.3);
    EXPECT_GT(game->_timeFreezeTimer, 0);
    EXPECT_EQ(diver.y, diverY);
    runFor(0.2);
    EXPECT_EQ(game->_timeFreezeTimer, 0);
    EXPECT_NE(diver.y, diverY);
}

TEST_F(GameSceneTest, AFrozenShotStillStrikesTheFighter)
{
    start();
    frames(30);
    game->grantPowerUp(PowerUpKind::TimeFreeze);
    // The frozen shot waits 60 px to the right at the fighter's height; steering right runs the
    // fighter into it within half a second, costing one of three lives.
    game->bulletManager.fireEnemy(game->player.x + 60, game->player.y, 0);
    surface.keyDown(KeyCode::Right);
    runFor(0.5);
    EXPECT_EQ(game->player.lives, 2);
}

struct ScaleCase
{
    const char* name;
    bool slowdown;
    bool freeze;
    double expectedScale;
};

class EnemyTimeScale : public GameSceneTest, public testing::WithParamInterface<ScaleCase>
{
};

TEST_P(EnemyTimeScale, FreezeWinsOverSlowdown)
{
    const ScaleCase& c = GetParam();
    start();
    if (c.slowdown)
        game->grantPowerUp(PowerUpKind::Slowdown);
    if (c.freeze)
        game->grantPowerUp(PowerUpKind::TimeFreeze);
    game->bulletManager.fireEnemy(100, 300, 0);
    const double enemyClock = game->formation.time;
    frames(30);
    const Bullet& shot = game->bulletManager.bullets.back();
    // 30 frames are 0.5 s, so the enemy shot falls ENEMY_BULLET_SPEED × 0.5 × scale px and the
    // formation clock gains 0.5 × scale; in Both the scale is 0, so freeze wins.
    EXPECT_NEAR(shot.y - 300, GameConstants.ENEMY_BULLET_SPEED * 0.5 * c.expectedScale, 1e-6);
    EXPECT_NEAR(game->formation.time - enemyClock, 0.5 * c.expectedScale, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EnemyTimeScale,
    testing::Values(ScaleCase { "Neither", false, false, 1 }, ScaleCase { "Slowdown", true, false, 0.5 },
        ScaleCase { "Freeze", false, true, 0 }, ScaleCase { "Both", true, true, 0 }),
    test::CaseName {});

TEST_F(GameSceneTest, MagnetTurnsShotsAfterTheyHaveMoved)
{
    start();
    runFor(8);
    game->player.x = 150;
    game->grantPowerUp(PowerUpKind::Magnet);
    tap(KeyCode::Space);
    ASSERT_EQ(game->bulletManager.playerBulletCount(), 1);
    const Bullet& shot = game->bulletManager.bullets.front();
    // The first move is made before steering, so x is still 150 while vx already points at the
    // formation; the next frame moves the shot MAGNET_STRENGTH × FRAME_S to the right.
    EXPECT_EQ(shot.x, 150) << "it flew straight in its first move";
    EXPECT_EQ(shot.vx, GameConstants.MAGNET_STRENGTH) << "the formation lies to the right";
    frame();
    EXPECT_NEAR(game->bulletManager.bullets.front().x, 150 + GameConstants.MAGNET_STRENGTH * FRAME_S, 1e-9);
}

TEST_F(GameSceneTest, RapidFireShootsWhileFireIsHeldUpToThreeShots)
{
    start();
    frames(10);
    game->grantPowerUp(PowerUpKind::RapidFire);
    surface.keyDown(KeyCode::Space);
    frames(16);
    // A shot at once, then one each time the 0.12 s cooldown has run out: 8 frames apart at 60 Hz.
    EXPECT_EQ(game->_stats.shotsFired, 2);
    frames(8);
    EXPECT_EQ(game->_stats.shotsFired, 3);
    frames(20);
    EXPECT_EQ(game->_stats.shotsFired, 3) << "three in flight is the limit";
    EXPECT_EQ(game->bulletManager.playerBulletCount(), 3);
    surface.keyUp(KeyCode::Space);
    // Counting from the grant, 44 frames plus 11.5 s passes rapid fire's 12 s, so its clock,
    // cooldown and bonus are zero and the line is empty.
    runFor(11.5);
    EXPECT_EQ(game->_rapidFireTimer, 0);
    EXPECT_EQ(game->_rapidFireCooldown, 0);
    EXPECT_EQ(game->bulletManager.maxBulletsBonus, 0);
    EXPECT_EQ(game->hud->powerUpText.text, "");
}

// ---- The saucer's comings and goings ----

struct SpawnCase
{
    const char* name;
    double draw; // every draw of the spawn frame
    double expectedStartX; // px, before its first move
    double expectedSpeed; // px/s
};

class SaucerSpawn : public GameSceneTest, public testing::WithParamInterface<SpawnCase>
{
};

TEST_P(SaucerSpawn, CrossesOnTheFrameTimeWithItsHumThenTheCountdownResumes)
{
    const SpawnCase& c = GetParam();
    start();
    // With 10 ms left on the countdown, this frame spawns the saucer while every draw is held at
    // the case's value.
    game->_ufoTimer = 10;
    random.held = c.draw;
    frame();
    random.held.reset();
    ASSERT_TRUE(game->_ufo);
    EXPECT_NEAR(game->_ufo->x, c.expectedStartX + c.expectedSpeed * FRAME_S, 1e-9);
    EXPECT_EQ(game->_ufo->speed, c.expectedSpeed);
    EXPECT_EQ(game->_ufo->y, 55);
    EXPECT_EQ(game->_ufo->z, -2);
    EXPECT_EQ(sounds.humsStarted, 1);
    // The countdown restarts at 20000 ms plus the draw's share of 10000 ms: 0.75 gives 27500.
    EXPECT_EQ(game->_ufoTimer, 20000 + c.draw * 10000);

    // Neither slow-down nor freeze holds it, and the countdown waits while it flies.
    game->grantPowerUp(PowerUpKind::TimeFreeze);
    // Nine lives keep the game going should the fighter be hit meanwhile.
    game->player.lives = 9;
    const double x = game->_ufo->x;
    runFor(1);
    // Despite the freeze, the saucer moves its full 130 px in one second, and the countdown does
    // not move while it flies.
    EXPECT_NEAR(game->_ufo->x - x, c.expectedSpeed, 1e-6);
    EXPECT_EQ(game->_ufoTimer, 20000 + c.draw * 10000);
    // By 6.6 s after the spawn the saucer has crossed and gone, its hum stops, and the countdown
    // runs again.
    runFor(5.6);
    EXPECT_FALSE(game->_ufo) << "848 px at 130 px/s";
    EXPECT_EQ(sounds.humsStopped, 1);
    EXPECT_LT(game->_ufoTimer, 20000 + c.draw * 10000);
}

// Draws of 0.25 and 0.5 both start on the left at -30 px moving +130 px/s; 0.75 starts on the
// right at 798 px moving -130 px/s.
INSTANTIATE_TEST_SUITE_P(Sides, SaucerSpawn,
    testing::Values(SpawnCase { "FromTheRight", 0.75, 798, -130 }, SpawnCase { "FromTheLeft", 0.25, -30, 130 },
        SpawnCase { "HalfComesFromTheLeft", 0.5, -30, 130 }),
    test::CaseName {});

struct CountdownCase
{
    const char* name;
    int wave;
    bool waveComplete;
    bool saucerFlying;
    bool expectedCounts;
};

class SaucerCountdown : public GameSceneTest, public testing::WithParamInterface<CountdownCase>
{
};

TEST_P(SaucerCountdown, CountsOnlyWhileANormalWaveIsInPlayAndNoSaucerFlies)
{
    const CountdownCase& c = GetParam();
    // The wave option starts the game at that wave; wave 5 is a challenge stage.
    start({ { "wave", double(c.wave) } });
    if (c.waveComplete) {
        runFor(8);
        for (Enemy& e : game->waveSystem->enemies)
            e.kill();
        frame();
        ASSERT_TRUE(game->waveSystem->waveComplete);
    }
    if (c.saucerFlying) {
        Ufo ufo = Ufo::entering(false);
        // A still saucer stays in the air for the whole run.
        ufo.speed = 0;
        game->_ufo = ufo;
    }
    game->player.lives = 9;
    // 1000 ms runs out well inside the 2 s, so a counting countdown spawns a saucer and restarts
    // at no less than 20000 ms (the check allows 1000 ms of slack); a held one stays at exactly
    // 1000.
    game->_ufoTimer = 1000;
    runFor(2);
    if (c.expectedCounts) {
        ASSERT_TRUE(game->_ufo);
        EXPECT_GE(game->_ufoTimer, 20000 - 1000);
        EXPECT_EQ(sounds.humsStarted, 1);
    } else {
        EXPECT_EQ(game->_ufoTimer, 1000);
        EXPECT_EQ(sounds.humsStarted, 0);
        EXPECT_EQ(bool(game->_ufo), c.saucerFlying);
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, SaucerCountdown,
    testing::Values(CountdownCase { "NormalWave", 1, false, false, true },
        CountdownCase { "ChallengeStage", 5, false, false, false },
        CountdownCase { "BetweenWaves", 1, true, false, false },
        CountdownCase { "SaucerFlying", 1, false, true, false }),
    test::CaseName {});

struct HumStopCase
{
    const char* name;
    bool byGameOver; // else by leaving the scene
};

class SaucerHum : public GameSceneTest, public testing::WithParamInterface<HumStopCase>
{
};

TEST_P(SaucerHum, StopsWhenTheGameEndsOrTheSceneShutsDown)
{
    start();
    game->_ufoTimer = 10;
    frame();
    ASSERT_TRUE(game->_ufo);
    ASSERT_EQ(sounds.humsStarted, 1);
    if (GetParam().byGameOver) {
        // On the last life the hit ends the game once the death freeze has passed; the hum stops
        // then, and the saucer is left in place but no longer moves.
        game->player.lives = 1;
        hitFighter();
        // The game steps, and with them the end of the game, resume after the death freeze.
        while (game->_freezeTimer > 0)
            frame();
        frame();
        ASSERT_TRUE(game->gameOver);
        EXPECT_EQ(sounds.humsStopped, 1);
        const double x = game->_ufo->x;
        runFor(1);
        EXPECT_EQ(game->_ufo->x, x) << "it stands still with everything else";
    } else {
        // Starting another scene shuts this one down, which stops the hum.
        surface.startScene("TitleScene");
        frame();
        EXPECT_EQ(sounds.humsStopped, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, SaucerHum,
    testing::Values(HumStopCase { "GameOver", true }, HumStopCase { "Shutdown", false }), test::CaseName {});

// Four minutes from wave 3, through the challenge stage of wave 5: the fighter sweeps and fires, its ships are
// topped up so the game never ends, and every 40 s whatever is left of a normal wave is cleared at once so the
// waves move on. Counted time is frame time with no saucer flying, outside challenge stages and between waves.
TEST(SaucerTimeline, ALongGameSeesSaucers20To30CountedSecondsApart)
{
    test::GameHarness h(5);
    h.start({ { "wave", 3.0 } });
    h.scene->setDrawingEnabled(false);
    constexpr double TOLERANCE_S = 3 * FRAME_S; // the scene tests mid-frame, this test between frames
    std::vector<double> gaps;
    double counted = 0;
    bool sawChallenge = false;
    // 4 × 60 × 60 frames is four minutes at 60 frames a second.
    for (int f = 1; f <= 4 * 60 * 60; ++f) {
        const WaveSystem& waves = *h.game->waveSystem;
        const bool hadSaucer = bool(h.game->_ufo);
        // Time is counted before the frame runs, from the state the previous frame left.
        if (!hadSaucer && !waves.isChallenge && !waves.waveComplete)
            counted += FRAME_S;
        sawChallenge = sawChallenge || waves.isChallenge;
        // Every 2400 frames (40 s) the normal wave is killed outright; challenge stages are left
        // to run.
        if (f % 2400 == 0 && !waves.isChallenge)
            for (Enemy& e : h.game->waveSystem->enemies)
                e.kill();
        // In each 240-frame (4 s) cycle the fighter steers left for 99 frames, then right for 100;
        // fire is pressed every 15 frames and held for 3.
        if (f % 240 == 1)
            h.surface.keyDown(KeyCode::Left);
        if (f % 240 == 100)
            h.surface.keyUp(KeyCode::Left);
        if (f % 240 == 120)
            h.surface.keyDown(KeyCode::Right);
        if (f % 240 == 220)
            h.surface.keyUp(KeyCode::Right);
        if (f % 15 == 0)
            h.surface.keyDown(KeyCode::Space);
        if (f % 15 == 3)
            h.surface.keyUp(KeyCode::Space);
        // Lives are kept at two or more so the game never ends.
        h.game->player.lives = std::max(h.game->player.lives, 2);
        h.frame();
        // A saucer appearing in this frame closes a gap: the counted time since the last one is
        // stored and the count starts over.
        if (!hadSaucer && h.game->_ufo) {
            EXPECT_FALSE(h.game->waveSystem->isChallenge) << "frame " << f;
            gaps.push_back(counted);
            counted = 0;
        }
    }
    EXPECT_TRUE(sawChallenge);
    EXPECT_GE(h.game->waveSystem->waveNumber, 6);
    EXPECT_GE(gaps.size(), 5u);
    for (double gap : gaps) {
        EXPECT_GE(gap, 20 - TOLERANCE_S);
        EXPECT_LT(gap, 30 + TOLERANCE_S);
    }
}

TEST_F(GameSceneTest, StateDumpShowsTheSaucerAndThePowerUps)
{
    start();
    std::string json = gameStateJson(*scene);
    // Keys are matched as substrings, so their order and each value's exact form, such as 0 rather
    // than 0.0, are part of the check.
    EXPECT_NE(json.find("\"ufo\":null,\"ufoTimer\":"), std::string::npos) << json;
    EXPECT_NE(json.find("\"powerUps\":{\"rapidFireTimer\":0,\"rapidFireCooldown\":0,\"slowdownTimer\":0,"
                        "\"magnetTimer\":0,\"timeFreezeTimer\":0,\"maxBulletsBonus\":0}"),
        std::string::npos)
        << json;
    game->_ufo = Ufo::entering(true);
    game->grantPowerUp(PowerUpKind::RapidFire);
    frame();
    json = gameStateJson(*scene);
    EXPECT_NE(json.find("\"ufo\":{\"x\":"), std::string::npos) << json;
    // Ufo::entering(true) shows speed -130, the same as a saucer spawned from the right, and the
    // dump carries the HUD's indicator line.
    EXPECT_NE(json.find(",\"y\":55,\"z\":-2,\"speed\":-130,\"alive\":true}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"maxBulletsBonus\":1}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"powerUpText\":\"RAPID 12s\""), std::string::npos) << json;
}

} // namespace
} // namespace zb
