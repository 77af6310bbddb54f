/*
 * Drives the whole game scene through the harness: start data, pause keys, firing, death and
 * respawn, game over, high score storage, the demo, wave changes and the scoring handlers. Each
 * test calls `start`, advances frames with chosen lengths and key events, and then reads the
 * scene's state through `game`. Sounds come from the recording player, the title scene's `starts`
 * count shows when the game is left, and the stored high score is read from the memory store. Some
 * tests call the collision and wave callback slots directly, so scoring is checked without staging
 * a real collision.
 */
#include "game/core/display_mode.h"
#include "game/core/registry_keys.h"
#include "game/play/game_state_json.h"
#include "tests/play/game_scene_fixture.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zb {
namespace {

using test::GameSceneTest;

// Returns the vertices of the first layer with this depth in draw order, or an empty vector if no
// layer has it.
std::vector<MeshVertex> layerVertices(const Surface& surface, int depth)
{
    for (const MeshLayer* layer : surface.layersInDrawOrder())
        if (layer->depth() == depth)
            return layer->vertices();
    return {};
}

// Vertices are compared byte by byte, so two lists match only when every vertex is bitwise
// identical.
bool sameVertices(const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](const MeshVertex& p, const MeshVertex& q) { return std::memcmp(&p, &q, sizeof p) == 0; });
}

// ---- Start data ----

struct StartCase
{
    const char* name;
    Values data;
    bool expectedDemo;
    int expectedWave;
};

class GameSceneStart : public GameSceneTest, public testing::WithParamInterface<StartCase>
{
};

// Each case must yield a running game with the expected wave number on the HUD, the intro played
// only outside the demo, one wave-start sound and 40 enemies.
TEST_P(GameSceneStart, ReadsDemoAndWave)
{
    const StartCase& c = GetParam();
    start(c.data);
    ASSERT_TRUE(inGame());
    EXPECT_EQ(game->_demoMode, c.expectedDemo);
    EXPECT_EQ(game->waveSystem->waveNumber, c.expectedWave);
    EXPECT_EQ(game->hud->centerMsg.text, "WAVE " + std::to_string(c.expectedWave));
    EXPECT_EQ(sounds.introPlays, c.expectedDemo ? 0 : 1);
    EXPECT_EQ(sounds.count(Sound::WaveStart), 1);
    EXPECT_EQ(game->hud->_showDemo, c.expectedDemo);
    EXPECT_EQ(game->waveSystem->enemies.size(), 40u);
}

// Only a boolean `demo` turns on the demo, so the text "true" does not. A wave of zero, or one
// given as text, starts wave 1.
INSTANTIATE_TEST_SUITE_P(Data, GameSceneStart,
    testing::Values(StartCase { "NoData", {}, false, 1 }, StartCase { "RealGame", { { "demo", false } }, false, 1 },
        StartCase { "Demo", { { "demo", true } }, true, 1 },
        StartCase { "DemoAsTextIsNotDemo", { { "demo", std::string("true") } }, false, 1 },
        StartCase { "Wave7", { { "wave", 7.0 } }, false, 7 },
        StartCase { "DemoFromWave3", { { "demo", true }, { "wave", 3.0 } }, true, 3 },
        StartCase { "WaveZeroMeansOne", { { "wave", 0.0 } }, false, 1 },
        StartCase { "WaveAsTextMeansOne", { { "wave", std::string("4") } }, false, 1 }),
    test::CaseName {});

TEST_F(GameSceneTest, ShutdownStopsTheIntro)
{
    start();
    // Leaving for the title must stop the intro exactly once.
    surface.startScene("TitleScene");
    frame();
    EXPECT_EQ(title->starts, 1);
    EXPECT_EQ(sounds.introStops, 1);
}

TEST_F(GameSceneTest, EveryCallbackSlotIsAssigned)
{
    start();
    const CollisionSystem& c = game->collisionSystem;
    // Every collision and wave slot must be bound once the game has started.
    EXPECT_TRUE(c.onEnemyKilled && c.onEnemyHit && c.onPlayerHit && c.onBeamCapture && c.onCapturedShipHit
        && c.onDualHit && c.onBulletDeflected && c.onShieldBreak);
    const WaveSystem& w = *game->waveSystem;
    EXPECT_TRUE(w.onDive && w.onEnemyFire && w.onTractorBeam && w.onCapture && w.onRescue && w.onChallengeStart
        && w.onChallengeResult && w.onChallengePerfect);
}

// ---- The frame-drop rule ----

struct DropCase
{
    const char* name;
    double deltaMs;
    bool expectedRun;
};

class FrameDrop : public GameSceneTest, public testing::WithParamInterface<DropCase>
{
};

TEST_P(FrameDrop, LongFramesChangeAndRedrawNothing)
{
    start();
    frames(10);
    surface.keyDown(KeyCode::Right);
    const double x = game->player.x, formationTime = game->formation.time;
    const auto stars = layerVertices(surface, 0);
    // A frame longer than the limit must change nothing: the fighter holding Right stays put,
    // formation time stands and the star layer is not redrawn.
    frame(GetParam().deltaMs);
    const bool ran = GetParam().expectedRun;
    EXPECT_EQ(game->player.x != x, ran);
    EXPECT_EQ(game->formation.time != formationTime, ran);
    EXPECT_EQ(!sameVertices(layerVertices(surface, 0), stars), ran);
    if (ran) {
        // A 100 ms frame is the longest that runs, moving the fighter 32 px, which is 320 px per
        // second.
        EXPECT_NEAR(game->player.x - x, 32, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Delta, FrameDrop,
    testing::Values(DropCase { "HundredMsRuns", 100, true }, DropCase { "HundredAndOneMsDropped", 101, false },
        DropCase { "TwoSecondStallDropped", 2000, false }, DropCase { "FiveSecondStallDropped", 5000, false }),
    test::CaseName {});

// ---- Display mode ----

class SwitchableOverlay final : public DisplayModeSource
{
public:
    std::string_view mode = "crt";
    std::string_view getShaderName() const override { return mode; }
};

TEST_F(GameSceneTest, CrtModeFollowsTheOverlayFromFrameToFrame)
{
    start();
    EXPECT_FALSE(game->formation.crtMode);
    SwitchableOverlay overlay;
    // The overlay is looked up through the registry on each frame, so switching its name switches
    // the mode on the next frame.
    surface.registry().set(kShaderOverlayKey, static_cast<DisplayModeSource*>(&overlay));
    frame();
    EXPECT_TRUE(game->formation.crtMode);
    EXPECT_TRUE(game->explosionRenderer->crtMode);
    overlay.mode = "vector";
    frame();
    // A name other than "crt", such as "vector", clears the mode in both the formation and the
    // explosion renderer.
    EXPECT_FALSE(game->formation.crtMode);
    EXPECT_FALSE(game->explosionRenderer->crtMode);
}

// ---- Pause ----

TEST_F(GameSceneTest, EscapeTogglesPauseAndAFrozenPictureStays)
{
    start();
    frames(5);
    press(KeyCode::Escape);
    const double t = game->formation.time;
    // Layer 2 is the picture that must stay frozen across 200 paused frames, along with formation
    // time.
    const auto picture = layerVertices(surface, 2);
    frames(200);
    EXPECT_EQ(game->formation.time, t);
    EXPECT_TRUE(sameVertices(layerVertices(surface, 2), picture));
    EXPECT_EQ(game->hud->pauseText.text, "PAUSED");
    // The HUD's timers stand still too.
    EXPECT_EQ(game->hud->centerMsg.text, "WAVE 1");

    surface.keyDown(KeyCode::Escape);
    // The pause toggles on the key-down event itself, without waiting for a frame.
    EXPECT_FALSE(game->isPaused());
    surface.keyDown(KeyCode::Escape, true); // auto-repeat counts as a key-down
    EXPECT_TRUE(game->isPaused());
    surface.keyDown(KeyCode::Escape, true);
    EXPECT_FALSE(game->isPaused());
    surface.keyUp(KeyCode::Escape);
    frame();
    // One frame after resuming, time moves again and the pause text is cleared.
    EXPECT_GT(game->formation.time, t);
    EXPECT_EQ(game->hud->pauseText.text, "");
}

TEST_F(GameSceneTest, EscapeInADemoNeitherPausesNorEndsIt)
{
    start({ { "demo", true } });
    const double t = game->formation.time;
    press(KeyCode::Escape);
    frames(3);
    EXPECT_TRUE(inGame());
    // In the demo, Escape neither pauses nor leaves, and time keeps running.
    EXPECT_GT(game->formation.time, t);
    EXPECT_EQ(game->hud->pauseText.text, "");
}

TEST_F(GameSceneTest, PauseDuringTheDeathFreezeHoldsIt)
{
    start();
    frames(30);
    hitFighter();
    frames(3);
    const double left = game->_freezeTimer;
    ASSERT_GT(left, 0);
    press(KeyCode::Escape);
    frames(60);
    // While paused the freeze timer holds its value. After resuming, the freeze runs out within 20
    // frames with a single burst.
    EXPECT_EQ(game->_freezeTimer, left);
    press(KeyCode::Escape);
    frames(20);
    EXPECT_EQ(game->_freezeTimer, 0);
    EXPECT_EQ(bursts().size(), 1u);
}

struct PauseKeyCase
{
    const char* name;
    int code;
    bool pauses;
};

class PauseKey : public GameSceneTest, public testing::WithParamInterface<PauseKeyCase>
{
};

TEST_P(PauseKey, PausesAndResumesARunningGame)
{
    const PauseKeyCase& c = GetParam();
    start();
    frames(5);
    press(c.code);
    frames(3);
    // Escape, P and Pause toggle the pause. Q and Enter leave it off.
    EXPECT_EQ(game->isPaused(), c.pauses);
    press(c.code);
    frames(3);
    EXPECT_FALSE(game->isPaused());
}

// A pad's Start arrives as Pause; Escape leaves full screen there, so P and Pause pause everywhere.
INSTANTIATE_TEST_SUITE_P(Pause, PauseKey,
    testing::Values(PauseKeyCase { "Escape", KeyCode::Escape, true }, PauseKeyCase { "P", KeyCode::P, true },
        PauseKeyCase { "Pause", KeyCode::Pause, true }, PauseKeyCase { "Q", KeyCode::Q, false },
        PauseKeyCase { "Enter", KeyCode::Enter, false }),
    test::CaseName {});

TEST_F(GameSceneTest, QLeavesAPausedGameForTheTitleAndDoesNothingWhilePlaying)
{
    start();
    frames(5);
    tap(KeyCode::Q);
    frames(3);
    // Q while playing does nothing.
    EXPECT_TRUE(inGame());
    EXPECT_EQ(title->starts, 0);

    press(KeyCode::P);
    frame();
    // While paused, an auto-repeat key-down for Q is ignored. Only a fresh press after release
    // leaves for the title.
    surface.keyDown(KeyCode::Q, true); // a held Q's auto-repeat is not a press
    frames(2);
    EXPECT_TRUE(inGame());
    surface.keyUp(KeyCode::Q);
    press(KeyCode::Q);
    frames(2);
    EXPECT_FALSE(inGame());
    EXPECT_EQ(title->starts, 1);
}

// ---- Firing ----

TEST_F(GameSceneTest, SpaceFiresAtMostTwoShots)
{
    start();
    frames(10);
    for (int i = 0; i < 3; ++i)
        tap(KeyCode::Space);
    // The third tap is refused because two player shots are already up. It is neither counted nor
    // sounded.
    EXPECT_EQ(game->bulletManager.playerBulletCount(), 2);
    EXPECT_EQ(game->_stats.shotsFired, 2);
    EXPECT_EQ(sounds.count(Sound::Fire), 2);
    // The refused press is gone: once a shot has left the field nothing fires by itself.
    runFor(1.2);
    EXPECT_EQ(game->bulletManager.playerBulletCount(), 0);
    tap(KeyCode::Z);
    ASSERT_EQ(game->bulletManager.playerBulletCount(), 1);
    // The expected y, 578, is 588 less one frame's travel at 600 px per second.
    EXPECT_NEAR(game->bulletManager.bullets[0].y, 588 - 600 / 60.0, 1e-9);
}

TEST_F(GameSceneTest, SpaceWinsOverZInTheSameFrame)
{
    start();
    surface.keyDown(KeyCode::Space);
    surface.keyDown(KeyCode::Z);
    frame();
    // With both keys pressed for one frame, only one shot fires. Z's press stays queued and fires
    // on the next frame.
    EXPECT_EQ(game->_stats.shotsFired, 1);
    frame(); // Z's press was not tested yet, so it is still waiting
    EXPECT_EQ(game->_stats.shotsFired, 2);
}

TEST_F(GameSceneTest, DualFighterFiresAPair)
{
    start();
    game->player.enterDualFighter();
    tap(KeyCode::Space);
    ASSERT_EQ(game->bulletManager.bullets.size(), 2u);
    EXPECT_EQ(game->bulletManager.bullets[0].x, game->player.x - 13);
    EXPECT_EQ(game->bulletManager.bullets[1].x, game->player.x + 13);
    EXPECT_EQ(game->_stats.shotsFired, 2);
    // A pair fires one shot at 13 px on each side of the fighter: two shots are counted but only
    // one fire sound plays.
    EXPECT_EQ(sounds.count(Sound::Fire), 1);
}

TEST_F(GameSceneTest, TouchPlacesTheFighterWithinItsLimits)
{
    start();
    surface.registry().set(kTouchXKey, std::optional<double>(10.0));
    surface.keyDown(KeyCode::Right); // ignored while touch steers
    frame();
    // A touch at x 10 is clamped to 56, the fighter's left limit, and held Right is ignored while
    // touch steers.
    EXPECT_EQ(game->player.x, 56);
    surface.registry().set(kTouchXKey, std::optional<double>(500.0));
    frame();
    EXPECT_EQ(game->player.x, 500);
    surface.registry().set(kTouchXKey, std::optional<double>());
    frame();
    // With the touch cleared, the held Right key steers again and moves the fighter past 500.
    EXPECT_GT(game->player.x, 500);
}

// ---- Death, freeze, respawn, game over ----

TEST_F(GameSceneTest, DeathFreezesThenRespawnsAfterTwoSecondsMore)
{
    start();
    frames(30);
    game->player.x = 200;
    hitFighter();
    EXPECT_EQ(game->player.lives, 2);
    // A death costs a life and starts a 0.2 s freeze.
    EXPECT_EQ(game->_freezeTimer, 0.2);
    EXPECT_EQ(sounds.count(Sound::PlayerDeath), 1);
    const double t = game->formation.time;
    const auto stars = layerVertices(surface, 0);

    int freezeFrames = 0;
    while (game->_freezeTimer > 0) {
        frame();
        ++freezeFrames;
        EXPECT_EQ(game->formation.time, t); // only the stars move
    }
    // At 1/60 s a frame, 0.2 s is 12 frames. A 13th is allowed in case the timer is left just
    // above zero.
    EXPECT_GE(freezeFrames, 12);
    EXPECT_LE(freezeFrames, 13);
    EXPECT_FALSE(sameVertices(layerVertices(surface, 0), stars));
    ASSERT_EQ(bursts().size(), 1u);
    EXPECT_EQ(bursts()[0].ox, 200);
    EXPECT_EQ(bursts()[0].particles.size(), 20u);
    EXPECT_EQ(bursts()[0].particles[0].color, brightenColor(GameConstants.COLORS.PLAYER));
    // The death burst is centred on the fighter with 20 particles in its brightened colour, and it
    // shakes the screen by 12.
    EXPECT_EQ(game->_shakeAmount, 12);

    // Dead: Space fires nothing, and the press is not kept.
    tap(KeyCode::Space);
    // Together with the tap's own frame, this is 118 frames, just under 2 s after the freeze, so
    // the fighter is still down. Three more frames pass 2 s.
    frames(117);
    EXPECT_FALSE(game->player.alive);
    EXPECT_TRUE(game->bulletManager.bullets.empty());
    frames(3);
    EXPECT_TRUE(game->player.alive);
    EXPECT_TRUE(game->player.invulnerable);
    // The fighter respawns at the centre, invulnerable, with no shots kept from the dead tap.
    EXPECT_EQ(game->player.x, GameConstants.CENTER_X);
    EXPECT_TRUE(game->bulletManager.bullets.empty());

    // Invulnerable for 1.5 s: still no firing.
    tap(KeyCode::Space);
    runFor(1.4);
    EXPECT_TRUE(game->bulletManager.bullets.empty());
    runFor(0.2);
    // Invulnerability lasts 1.5 s: after 1.4 s firing is still blocked, and by 1.6 s firing is
    // allowed again.
    EXPECT_FALSE(game->player.invulnerable);
    tap(KeyCode::Space);
    EXPECT_EQ(game->bulletManager.playerBulletCount(), 1);
}

TEST_F(GameSceneTest, DualHitCostsTheWingmanNotALife)
{
    start();
    game->player.enterDualFighter();
    hitFighter();
    EXPECT_FALSE(game->player.dualFighter);
    // Losing the wingman keeps all 3 lives, skips the freeze and shakes by 6. The burst of 12
    // particles is at the wingman's place, 13 px right of the fighter.
    EXPECT_EQ(game->player.lives, 3);
    EXPECT_EQ(game->_freezeTimer, 0);
    EXPECT_EQ(game->_shakeAmount, 6);
    ASSERT_EQ(bursts().size(), 1u);
    EXPECT_EQ(bursts()[0].ox, game->player.x + 13);
    EXPECT_EQ(bursts()[0].particles.size(), 12u);
}

TEST_F(GameSceneTest, LastLifeEndsTheGameAndAKeyReturnsToTheTitleAfter3Point5s)
{
    start();
    frames(30);
    game->player.lives = 1;
    hitFighter();
    EXPECT_TRUE(game->player.isGameOver());
    while (game->_freezeTimer > 0)
        frame();
    // `gameOver` is set only by the first frame after the freeze ends.
    EXPECT_FALSE(game->gameOver); // the freeze frame itself runs no game step
    frame();
    ASSERT_TRUE(game->gameOver);
    EXPECT_EQ(game->hud->centerMsg.text, "GAME OVER");

    press(KeyCode::Escape);
    // After game over, Escape no longer pauses.
    EXPECT_FALSE(game->isPaused());
    const auto formationTime = game->formation.time;
    runFor(2.9);
    EXPECT_EQ(game->formation.time, formationTime); // the game stands still
    // The ships layer stays drawn until 3 s after the end, then empties.
    EXPECT_FALSE(layerVertices(surface, 1).empty()); // ships still drawn
    runFor(0.2);
    EXPECT_TRUE(layerVertices(surface, 1).empty()); // gone 3 s after the end

    press(KeyCode::Space); // released before 3.5 s: lost
    // A press released before 3.5 s is discarded. A key held since then counts once the delay has
    // passed.
    surface.keyDown(KeyCode::Enter); // held from before 3.5 s: counts
    while (game->gameOverTimer <= 3.5) {
        ASSERT_TRUE(inGame());
        frame();
    }
    frame();
    EXPECT_EQ(title->starts, 1);
    EXPECT_FALSE(inGame());
}

TEST_F(GameSceneTest, ReleasedPressBeforeTheDelayDoesNotLeave)
{
    start();
    game->player.lives = 1;
    hitFighter();
    runFor(3.0);
    press(KeyCode::Enter);
    runFor(1.0);
    EXPECT_TRUE(inGame());
    // A single press at 3 s, released at once, never takes the game back to the title.
    EXPECT_GT(game->gameOverTimer, 3.5);
}

TEST_F(GameSceneTest, LosingTheLastLifeByCaptureEndsTheGameWithoutFreeze)
{
    start();
    game->player.lives = 1;
    ASSERT_TRUE(game->player.capture());
    frame();
    EXPECT_TRUE(game->gameOver);
    // With no enemy holding a beam, the fighter is not left captured. The last life then ends the
    // game at once, with no freeze and no burst.
    EXPECT_FALSE(game->player.captured); // no enemy holds a beam
    EXPECT_EQ(game->_freezeTimer, 0);
    EXPECT_TRUE(bursts().empty());
}

TEST_F(GameSceneTest, CapturedFighterRespawnsOnceNoBeamHoldsIt)
{
    start();
    ASSERT_TRUE(game->player.capture());
    runFor(1.9);
    EXPECT_FALSE(game->player.alive);
    runFor(0.2);
    EXPECT_TRUE(game->player.alive);
    // A capture costs one life, and the fighter returns about 2 s later once no beam holds it.
    EXPECT_EQ(game->player.lives, 2);
}

TEST_F(GameSceneTest, RescuedShipDocksOrPaysTheBonus)
{
    start();
    WaveSystem& waves = *game->waveSystem;
    const auto arrive = [&] {
        auto ship = std::make_unique<CapturedShip>(384, 600, waves.enemies[0]);
        ship->state = CapturedShipState::Rescued;
        waves.capturedShips.push_back(std::move(ship));
        frame();
    };
    arrive();
    // The first rescued ship docks as a wingman and plays the dual sound.
    EXPECT_TRUE(game->player.dualFighter);
    EXPECT_EQ(sounds.count(Sound::DualFighter), 1);
    EXPECT_EQ(game->score, 0);
    arrive();
    // A second rescue while already paired pays 2000 points instead, with no second dual sound.
    EXPECT_EQ(game->score, 2000);
    EXPECT_EQ(sounds.count(Sound::DualFighter), 1);
}

// ---- High score ----

struct HighScoreCase
{
    const char* name;
    std::optional<std::string> stored;
    long long score;
    std::optional<std::string> expected;
};

class HighScore : public GameSceneTest, public testing::WithParamInterface<HighScoreCase>
{
};

TEST_P(HighScore, StoredOnlyWhenBeaten)
{
    const HighScoreCase& c = GetParam();
    // Game over writes the score under this key only when it beats the stored value.
    if (c.stored)
        store.set("zenoblast-highscore", *c.stored);
    start();
    game->score = c.score;
    game->player.lives = 1;
    ASSERT_TRUE(game->player.capture());
    frame();
    ASSERT_TRUE(game->gameOver);
    EXPECT_EQ(store.get("zenoblast-highscore"), c.expected);
}

// A stored value equal to the score is kept. An empty text reads as 0, and "42abc" reads as 42, so
// 50 beats it. "abc" holds no number and is left as it is even though the score is 10.
INSTANTIATE_TEST_SUITE_P(Store, HighScore,
    testing::Values(HighScoreCase { "FirstScore", std::nullopt, 120, "120" },
        HighScoreCase { "NothingForZero", std::nullopt, 0, std::nullopt },
        HighScoreCase { "Beaten", "5000", 5010, "5010" }, HighScoreCase { "EqualKeepsOld", "5000", 5000, "5000" },
        HighScoreCase { "EmptyReadsAsZero", "", 30, "30" }, HighScoreCase { "LeadingNumberCounts", "42abc", 50, "50" },
        HighScoreCase { "NoNumberLeftAlone", "abc", 10, "abc" }),
    test::CaseName {});

// ---- Demo ----

TEST_F(GameSceneTest, DemoEndsOnAHeldKey)
{
    start({ { "demo", true } });
    frames(10);
    surface.keyDown(KeyCode::Shift);
    frame();
    frame();
    // Any held key, here Shift, ends the demo within two frames and returns to the title.
    EXPECT_EQ(title->starts, 1);
    EXPECT_FALSE(inGame());
}

struct DemoStartCase
{
    const char* name;
    int code;
};

class DemoStartKey : public GameSceneTest, public testing::WithParamInterface<DemoStartCase>
{
};

// A start key in the demo starts a real game at once rather than only going back to the title.
TEST_P(DemoStartKey, StartsARealGameAtOnce)
{
    start({ { "demo", true } });
    frames(10);
    surface.keyDown(GetParam().code);
    frames(3);
    EXPECT_TRUE(inGame());
    EXPECT_FALSE(game->_demoMode);
    EXPECT_EQ(title->starts, 0);
    // A start key leaves the demo for a real game from wave 1, with the select sound and the
    // intro, without passing through the title.
    EXPECT_EQ(sounds.count(Sound::Select), 1);
    EXPECT_EQ(sounds.introPlays, 1);
    EXPECT_EQ(game->waveSystem->waveNumber, 1);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoStartKey,
    testing::Values(DemoStartCase { "Space", KeyCode::Space }, DemoStartCase { "Z", KeyCode::Z },
        DemoStartCase { "Enter", KeyCode::Enter }),
    test::CaseName {});

// Frames that all take longer than the clamp (a software rasteriser at a large size): the game plays slowed, a tenth
// of a second a frame after the first, instead of standing still.
TEST_F(GameSceneTest, LongFramesInARowStepAtTheClamp)
{
    start();
    frames(10);
    surface.keyDown(KeyCode::Right);
    const double x = game->player.x, formationTime = game->formation.time;
    // The first long frame is dropped. Those that follow it each step by the 0.1 s clamp: three of
    // them give 0.3 s and 3 × 32 px.
    frame(150); // alone so far: dropped
    EXPECT_EQ(game->player.x, x);
    for (int i = 0; i < 3; ++i)
        frame(150);
    EXPECT_NEAR(game->formation.time - formationTime, 0.3, 1e-9);
    EXPECT_NEAR(game->player.x - x, 3 * 32, 1e-9);
    // A frame of normal length ends the run, so the next 150 ms frame is dropped again.
    frame(); // an ordinary frame ends the run: the next long one is dropped again
    const double afterRun = game->formation.time;
    frame(150);
    EXPECT_EQ(game->formation.time, afterRun);
}

TEST_F(GameSceneTest, DemoEndsAfter30SecondsOfCountedTime)
{
    start({ { "demo", true } });
    game->player.lives = 1000; // enemies shoot back, and this demo has no pilot: it must outlast the 30 s
    // A dropped frame does not count toward the demo's 30 s.
    frame(500); // dropped: does not count
    runFor(29.9);
    EXPECT_TRUE(inGame());
    runFor(0.2);
    EXPECT_FALSE(inGame());
    EXPECT_EQ(title->starts, 1);
}

TEST_F(GameSceneTest, DemoEndsTwoSecondsAfterGameOver)
{
    start({ { "demo", true } });
    game->player.lives = 1;
    ASSERT_TRUE(game->player.capture());
    frame();
    ASSERT_TRUE(game->gameOver);
    // A demo's game over shows no sub-message and returns to the title about 2 s later.
    EXPECT_EQ(game->hud->subMsg.text, "");
    runFor(1.9);
    EXPECT_TRUE(inGame());
    runFor(0.2);
    EXPECT_FALSE(inGame());
}

// ---- Waves ----

TEST_F(GameSceneTest, NextWaveStarts2Point5sAfterTheLastEnemyIsGone)
{
    start();
    runFor(8);
    WaveSystem& waves = *game->waveSystem;
    // After 8 s every enemy has entered, so killing them all completes the wave.
    ASSERT_TRUE(waves.entranceQueue.empty());
    for (Enemy& e : waves.enemies)
        e.kill();
    frame();
    ASSERT_TRUE(waves.waveComplete);
    // The next wave starts between 2.4 and 2.6 s after completion, with the cleared count, HUD
    // text and sound updated.
    runFor(2.4);
    EXPECT_EQ(waves.waveNumber, 1);
    runFor(0.2);
    EXPECT_EQ(waves.waveNumber, 2);
    EXPECT_EQ(game->_stats.wavesCleared, 1);
    EXPECT_EQ(game->hud->centerMsg.text, "WAVE 2");
    EXPECT_EQ(sounds.count(Sound::WaveStart), 2);
}

TEST_F(GameSceneTest, WaveOneFliesInAndHoldsTheSwayingFormation)
{
    start();
    runFor(10);
    const auto& enemies = game->waveSystem->enemies;
    ASSERT_EQ(enemies.size(), 40u);
    EXPECT_TRUE(game->waveSystem->entranceQueue.empty());
    int holding = 0;
    for (const Enemy& e : enemies) {
        EXPECT_TRUE(e.alive);
        EXPECT_NE(e.state, EnemyState::Queued);
        EXPECT_NE(e.state, EnemyState::Entering);
        if (e.state != EnemyState::Holding)
            continue;
        ++holding;
        const Point3 slot = game->formation.getSlotPosition(e.row, e.col);
        EXPECT_NEAR(e.x, slot.x, 1e-6) << e.row << "," << e.col;
        EXPECT_NEAR(e.y, slot.y, 1e-6) << e.row << "," << e.col;
    }
    // A sortie now and then takes one or two away in wave 1.
    EXPECT_GE(holding, 36);
    EXPECT_EQ(game->player.x, GameConstants.CENTER_X);
    EXPECT_EQ(game->player.y, GameConstants.PLAYER_Y);
}

// ---- Event handlers ----

struct KillCase
{
    const char* name;
    EnemyType type;
    EnemyState state; // when killed
    double multiplier;
    bool holdsCapture;
    long long expectedScore;
};

class KillScore : public GameSceneTest, public testing::WithParamInterface<KillCase>
{
};

TEST_P(KillScore, ByStateAndMultiplier)
{
    const KillCase& c = GetParam();
    start();
    Enemy& enemy = game->waveSystem->enemies[0];
    enemy = Enemy(c.type, 0, 0, random);
    // -1 keeps the kill out of any entrance group, so no group bonus is added to the score.
    enemy.entranceGroup = -1;
    if (c.holdsCapture)
        game->waveSystem->capturePlayer(enemy, 384, 600);
    enemy.state = c.state;
    game->riskMultiplier = c.multiplier;
    enemy.kill();
    game->collisionSystem.onEnemyKilled(enemy);
    // Diving doubles a grunt's 50 to 100, while returning and winding up pay the base. A swarm
    // diving at ×1.5 pays 90. A boss holding a captive pays 1600, and 4800 when diving at ×3.
    EXPECT_EQ(game->score, c.expectedScore);
    EXPECT_EQ(game->_stats.shotsHit, 1);
    EXPECT_EQ(game->_stats.enemiesKilledByType.at(std::string(typeName(c.type))), 1);
    ASSERT_EQ(bursts().size(), 1u);
    EXPECT_EQ(bursts()[0].particles.size(), 14u);
    // Each kill bursts into 14 particles in the enemy's brightened colour.
    EXPECT_EQ(bursts()[0].particles[0].color, brightenColor(enemy.color()));
    EXPECT_EQ(sounds.count(Sound::Explosion), 1);
}

INSTANTIATE_TEST_SUITE_P(Awards, KillScore,
    testing::Values(KillCase { "GruntDiving", EnemyType::Grunt, EnemyState::Diving, 1.0, false, 100 },
        KillCase { "GruntInFormation", EnemyType::Grunt, EnemyState::Holding, 1.0, false, 50 },
        KillCase { "GruntReturning", EnemyType::Grunt, EnemyState::Returning, 1.0, false, 50 },
        KillCase { "GruntWindingUp", EnemyType::Grunt, EnemyState::PreDive, 1.0, false, 50 },
        KillCase { "BossBeaming", EnemyType::Boss, EnemyState::TractorBeaming, 1.0, false, 800 },
        KillCase { "SwarmDivingAt1Point5", EnemyType::Swarm, EnemyState::Diving, 1.5, false, 90 },
        KillCase { "BossWithCaptive", EnemyType::Boss, EnemyState::Holding, 1.0, true, 1600 },
        KillCase { "BossWithCaptiveAt3", EnemyType::Boss, EnemyState::Diving, 3.0, true, 4800 }),
    test::CaseName {});

TEST_F(GameSceneTest, WholeGroupShotDuringItsEntrancePaysABonus)
{
    start();
    runFor(0.5);
    auto& enemies = game->waveSystem->enemies;
    // After 0.5 s the first four enemies are all in entrance group 0 and still entering.
    for (int i = 0; i < 4; ++i) {
        Enemy& e = enemies[static_cast<std::size_t>(i)];
        ASSERT_EQ(e.entranceGroup, 0);
        e.kill();
        game->collisionSystem.onEnemyKilled(e);
    }
    // Shooting the whole group pays each kill's 50 plus a 1000 bonus, shown as one floating text
    // with the extra-life sound.
    EXPECT_EQ(game->score, 4 * 50 + 1000);
    ASSERT_EQ(game->_floatingTexts.size(), 1u);
    EXPECT_EQ(game->_floatingTexts[0].text, "1000");
    EXPECT_EQ(sounds.count(Sound::ExtraLife), 1);
}

TEST_F(GameSceneTest, BeamOnADualFighterTakesTheWingmanAndSendsTheBossHome)
{
    start();
    Enemy& boss = game->waveSystem->enemies[36];
    ASSERT_TRUE(boss.isBoss);
    boss.state = EnemyState::TractorBeaming;
    boss.beamActive = true;
    boss.x = 300, boss.y = 400, boss.z = 0;
    game->player.enterDualFighter();
    game->collisionSystem.onBeamCapture(boss);
    EXPECT_FALSE(game->player.dualFighter);
    EXPECT_TRUE(game->player.alive);
    EXPECT_FALSE(boss.beamActive);
    // A beam on a pair takes only the wingman. The boss stops beaming and starts returning from
    // its current x, and the screen shakes by 6.
    EXPECT_EQ(boss.state, EnemyState::TractorReturning);
    EXPECT_EQ(boss.returnStartX, 300);
    EXPECT_EQ(game->_shakeAmount, 6);

    boss.state = EnemyState::TractorBeaming;
    boss.beamActive = true;
    game->collisionSystem.onBeamCapture(boss);
    EXPECT_TRUE(game->player.captured);
    EXPECT_EQ(game->waveSystem->capturedShips.size(), 1u);
    EXPECT_EQ(boss.state, EnemyState::TractorCapturing);
    EXPECT_EQ(sounds.count(Sound::Capture), 1);
    // A second beam on the now single fighter captures it: a captured ship is added, the boss
    // starts capturing and the screen shakes by 8.
    EXPECT_EQ(game->_shakeAmount, 8);
}

TEST_F(GameSceneTest, ChallengeResultPaysHitsAndPerfection)
{
    start();
    game->riskMultiplier = 1.0;
    game->waveSystem->onChallengeResult(32, 34, false);
    // At ×1, 32 hits pay 100 each, 3200 in all.
    EXPECT_EQ(game->score, 3200);
    EXPECT_EQ(game->hud->challengeHitsText.text, "HITS  32 / 34");
    game->player.lives = 2;
    game->waveSystem->onChallengeResult(34, 34, true);
    game->waveSystem->onChallengePerfect();
    // A perfect result of 34 out of 34 pays 13400, and the perfect call raises lives from 2 to 3.
    // A further perfect call leaves them at 3.
    EXPECT_EQ(game->score, 3200 + 13400);
    EXPECT_EQ(game->hud->perfectText.text, "PERFECT!");
    EXPECT_EQ(game->player.lives, 3);
    game->waveSystem->onChallengePerfect();
    EXPECT_EQ(game->player.lives, 3);
}

// ---- State dump and determinism ----

TEST_F(GameSceneTest, StateDumpListsTheWave)
{
    start();
    frames(3);
    tap(KeyCode::Space);
    const std::string json = gameStateJson(*scene);
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
    EXPECT_NE(json.find("\"score\":0"), std::string::npos);
    EXPECT_NE(json.find("\"lives\":3"), std::string::npos);
    EXPECT_NE(json.find("\"wave\":1"), std::string::npos);
    // After one tap the dump must hold the starting score, lives, wave, the fighter at its start
    // position, a grunt, the player's shot, no captured ships, the wave message and the stats with
    // one shot fired.
    EXPECT_NE(json.find("\"player\":{\"x\":384,\"y\":600,\"alive\":true"), std::string::npos);
    EXPECT_NE(json.find("{\"type\":\"grunt\",\"state\":"), std::string::npos);
    EXPECT_NE(json.find("\"isPlayer\":true"), std::string::npos);
    EXPECT_NE(json.find("\"capturedShips\":[]"), std::string::npos);
    EXPECT_NE(json.find("\"centerMsg\":\"WAVE 1\""), std::string::npos);
    EXPECT_NE(json.find("\"stats\":{\"shotsFired\":1,\"shotsHit\":0,\"enemiesKilledByType\":{},\"wavesCleared\":0}"),
        std::string::npos);
}

} // namespace
} // namespace zb
