/*
 * Runs one game session: create builds the fighter, formation, wave and collision systems, loads
 * the score table and links the collision and wave slots to handlers here, then starts the first
 * wave. Each update takes one fixed step from _frameStep and goes through a set order: demo exit,
 * pause, starfield, death freeze, shake, input, then either the game steps or the game-over
 * screen, and finally explosions, floating texts and drawing. The handlers run synchronously
 * inside CollisionSystem::update and the wave system's update, so score, stats, shake and freeze
 * changes made there are seen by the steps that come after in the same frame. Every point gained
 * goes through award, which applies the risk multiplier.
 */
#include "game/play/game_scene.h"

#include "game/core/display_mode.h"
#include "game/core/registry_keys.h"
#include "game/play/scoring.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace zb {
namespace {

constexpr std::string_view TITLE_SCENE = "TitleScene";
constexpr double WAVE_MESSAGE_MS = 2000;
constexpr double SHAKE_DECAY = 0.88; // per frame, not per second
constexpr double SHAKE_CUTOFF = 0.3; // px
constexpr double RAPID_FIRE_INTERVAL_S = 0.12;
constexpr double PERFORMANCE_WINDOW_S = 8;
constexpr double TOUCH_EDGE_MARGIN = 16; // px
// An entrance group earns GROUP_BONUS only if it has exactly this many members and every one was
// killed while Entering or Queued.
constexpr int GROUP_SIZE = 4;
constexpr long long GROUP_BONUS = 1000; // points
constexpr Color WHITE = 0xFFFFFF;

} // namespace

GameScene::GameScene(GameSceneServices services)
    : Scene(std::string(KEY))
    , m_services(std::move(services))
{
}

// Reads the start data on each start of the scene, so a restart through startScene gets a clean
// demo timer and played time.
void GameScene::init(const Values& data)
{
    const bool* demo = data.get<bool>("demo");
    _demoMode = demo && *demo;
    _frameStep.reset();
    _playedTime = 0;
    _demoTimer = 0;
    // Seconds a demo runs before demoExitDue sends it back to the title.
    _demoMaxTime = 30;
    const double wave = data.number("wave").value_or(1.0);
    // A NaN, infinite or sub-1 wave gives wave 1, and a fraction is cut off: 3.7 gives 3, and 1e9
    // is clamped to 1e6 first.
    _startWave = std::isfinite(wave) && wave >= 1 ? static_cast<int>(std::min(wave, 1e6)) : 1;
}

void GameScene::preload()
{
    // The intro tune is decoded and held by the sound engine, which plays it on request.
}

void GameScene::create()
{
    soundEngine = registry().pointer<SoundPlayer>(kSoundEngineKey);
    player = Player {};
    bulletManager = BulletManager {};
    formation = Formation {};
    // Read once here so the first frame is already drawn in the current display style;
    // readDisplayMode keeps it current after that.
    formation.crtMode = isCrtDisplay();

    waveSystem = std::make_unique<WaveSystem>(random());
    collisionSystem = CollisionSystem {};
    explosionRenderer = std::make_unique<ExplosionRenderer>(random());
    explosionRenderer->crtMode = formation.crtMode;

    // Comes before the demo pilot, score table and slots, none of which depend on the cleared
    // fields.
    resetState();
    // With no pilot factory, a demo gets default DemoInput from readInput, so the fighter stays
    // still and does not fire.
    _demoAI = _demoMode && m_services.makeDemoPilot ? m_services.makeDemoPilot() : nullptr;
    _scoreTable = loadScoreTable(store());
    const std::optional<std::string> best = store().get(HIGH_SCORE_KEY);
    // The best shown is the larger of the stored high score (0 if it is missing or cannot be
    // parsed) and the score table's first row; for example a stored 12000 and a top row of 15000
    // give 15000.
    _storedBest = std::max(
        best ? parseHighScore(*best).value_or(0) : 0, _scoreTable.rows().empty() ? 0 : _scoreTable.rows()[0].score);

    wireCollisionCallbacks();
    wireWaveCallbacks();

    // Must exist before beginWave below, which shows the wave message through it, and before any
    // wave slot that calls hud.
    hud = std::make_unique<Hud>(*this);

    // Three layers: additive starfield at depth 0, a normal-blend mask at 1 and additive objects
    // at 2. drawPlayfield clears and shifts all three for the shake.
    bgGfx = &addGraphics();
    bgGfx->setBlendMode(BlendMode::Additive);
    bgGfx->setDepth(0);
    maskGfx = &addGraphics();
    maskGfx->setBlendMode(BlendMode::Normal);
    maskGfx->setDepth(1);
    gfx = &addGraphics();
    gfx->setBlendMode(BlendMode::Additive);
    gfx->setDepth(2);

    createKeys();
    _stars = createStarfield(random());

    // The engine plays the tune at its fixed volume (0.12).
    _introMusic = !_demoMode && soundEngine;
    // _introMusic records whether the tune was started, so stopSounds only stops a tune that is
    // playing.
    if (_introMusic)
        soundEngine->playIntro();

    onShutdown([this] {
        // A window closed on the initials entry keeps the letters shown, as the entry's timeout would.
        if (enteringInitials())
            finishInitialsEntry();
        stopSounds();
        // Its texts go with this run of the scene.
        hud.reset();
    });

    // Set to one below the requested wave before beginWave hands it to the wave system's
    // startWave.
    waveSystem->waveNumber = _startWave - 1;
    beginWave();
}

void GameScene::resetState()
{
    const auto& k = GameConstants;
    score = 0;
    _prevScore = 0;
    _nextExtraLifeIndex = 0;
    gameOver = false;
    gameOverTimer = 0;
    _initials.reset();
    _madeTable = false;
    _paused = false;
    _leavePending = false;
    _freezeTimer = 0;
    _freezePendingExplosion.reset();
    _shakeAmount = _shakeOffsetX = _shakeOffsetY = 0;
    _ufo.reset();
    _ufoSound.reset();
    // A uniform pick between the two bounds; with bounds of 20 and 40 s and a random draw of 0.25,
    // the first saucer comes after 25 s.
    _ufoTimer = k.UFO_SPAWN_MIN + random().next() * (k.UFO_SPAWN_MAX - k.UFO_SPAWN_MIN);
    _rapidFireTimer = _slowdownTimer = _magnetTimer = _timeFreezeTimer = 0;
    _rapidFireCooldown = 0;
    _stats = GameStats {};
    riskMultiplier = 1;
    riskBuildTimer = riskRetreatTimer = riskNoDiveTimer = 0;
    _perfShotsFired = _perfShotsHit = 0;
    _perfTimeSinceDeath = _perfWindowTimer = 0;
    performanceProfile = PerformanceProfile {};
    _floatingTexts.clear();
}

void GameScene::createKeys()
{
    Keyboard& keys = keyboard();
    cursors = keys.createCursorKeys();
    fireKey = &keys.addKey(KeyCode::Space);
    fireKey2 = &keys.addKey(KeyCode::Z);
    restartKey = &keys.addKey(KeyCode::Enter);
    // The key handler below flips this flag. pauseHolds acts on it only outside a demo.
    _paused = false;
    // Every key-down counts, auto-repeat included: holding Escape flips the pause at the repeat rate.
    keys.onKeyDown([this](int code, bool repeat) {
        // The initials box takes its keys first, so typing P or Q into a name neither pauses nor
        // leaves.
        if (initialsKey(code, repeat))
            return;
        // After game over the pause keys do nothing. Q leaves only on a fresh press while paused,
        // and the next frame's pauseHolds carries that out.
        if (isPauseKey(code) && !gameOver)
            _paused = !_paused;
        else if (_paused && !repeat && code == KeyCode::Q)
            _leavePending = true;
    });
}

void GameScene::wireCollisionCallbacks()
{
    // Each slot forwards to a handler of this scene. CollisionSystem calls them while its tests
    // run.
    collisionSystem.onEnemyKilled = [this](Enemy& enemy) { onEnemyKilled(enemy); };
    collisionSystem.onEnemyHit = [this](Enemy& enemy) { onEnemyHit(enemy); };
    collisionSystem.onPlayerHit = [this] { onPlayerHit(); };
    collisionSystem.onBeamCapture = [this](Enemy& boss) { onBeamCapture(boss); };
    collisionSystem.onCapturedShipHit = [this](CapturedShip& ship) { onCapturedShipHit(ship); };
    collisionSystem.onDualHit = [this] { onDualHit(); };
    collisionSystem.onBulletDeflected = [this](Enemy& enemy) { onBulletDeflected(enemy); };
    collisionSystem.onShieldBreak = [this] { onShieldBreak(); };
}

void GameScene::wireWaveCallbacks()
{
    WaveSystem& waves = *waveSystem;
    waves.onDive = [this] {
        if (soundEngine)
            soundEngine->playDive();
    };
    waves.onEnemyFire = [this] {
        if (soundEngine)
            soundEngine->playEnemyFire();
    };
    waves.onTractorBeam = [this] {
        if (soundEngine)
            soundEngine->playTractorBeam();
    };
    // Left empty because onBeamCapture plays the capture sound itself.
    waves.onCapture = [] {};
    waves.onRescue = [this] {
        if (soundEngine)
            soundEngine->playRescue();
    };
    waves.onChallengeStart = [this] {
        hud->showChallengeStart();
        if (soundEngine)
            soundEngine->playChallengeStart();
    };
    waves.onChallengeResult = [this](int hits, int total, bool perfect) { onChallengeResult(hits, total, perfect); };
    waves.onChallengePerfect = [this] { onChallengePerfect(); };
}

void GameScene::stopSounds()
{
    if (_introMusic && soundEngine)
        soundEngine->stopIntro();
    // Cleared so a later call, for example from the shutdown hook after the game has ended, does
    // not stop the tune again.
    _introMusic = false;
    stopUfoSound();
}

// ---- The frame ----

void GameScene::update(double, double elapsedMs)
{
    // When _frameStep yields no step, nothing runs this frame, drawing included. dt is in seconds
    // and delta in ms for the explosion renderer.
    const std::optional<double> step = _frameStep.next(elapsedMs / 1000);
    if (!step)
        return;
    const double dt = *step;
    const double delta = dt * 1000;
    // Tested before the pause, so a demo always ends on a key or a timeout, even when a pause key
    // was pressed.
    if (_demoMode && demoExitDue(dt))
        return;
    if (pauseHolds())
        return;
    // Comes after the pause check, so paused time is not counted as played.
    _playedTime += dt;
    updateStarfield(_stars, dt, random());
    // During the freeze only the starfield moves. runDeathFreeze draws the frame itself.
    if (runDeathFreeze(dt))
        return;
    updateShake();
    const FrameInput input = readInput(dt);
    // After game over the game steps stop, but explosions, floating texts and drawing keep going.
    if (gameOver) {
        if (gameOverExitDue(dt))
            return;
    } else {
        runGameSteps(dt, input);
    }
    explosionRenderer->update(delta);
    ageFloatingTexts(dt);
    finishFrame(dt);
}

bool GameScene::demoExitDue(double dt)
{
    _demoTimer += dt;
    // A demo ends on any held key, after _demoMaxTime seconds, or once its game-over screen has
    // been shown longer than DEMO_GAME_OVER_EXIT_S.
    const bool anyKey = anyKeyHeld();
    if (!anyKey && _demoTimer < _demoMaxTime && !(gameOver && gameOverTimer > DEMO_GAME_OVER_EXIT_S))
        return false;
    if (startKeyHeld()) {
        // A player who presses a start key during the demo wants a game, not the title to press it again on.
        std::fprintf(stderr, "[GAME] demo exit \xE2\x86\x92 a real game\n");
        if (soundEngine)
            soundEngine->playSelect();
        Values data;
        data.set("demo", false);
        startScene(KEY, std::move(data));
        return true;
    }
    std::fprintf(stderr, "[GAME] demo exit \xE2\x86\x92 TitleScene (anyKey=%s, timer=%.1f, gameOver=%s)\n",
        anyKey ? "true" : "false", _demoTimer, gameOver ? "true" : "false");
    // A demo that ran its course goes on with the attract cycle's score table; a key means the player wants the title.
    Values data;
    // A timeout sends "scores" true, so the title shows the table. A key sends false.
    data.set("scores", !anyKey);
    startScene(TITLE_SCENE, std::move(data));
    return true;
}

bool GameScene::startKeyHeld() const
{
    return fireKey->isDown() || fireKey2->isDown() || restartKey->isDown();
}

bool GameScene::anyKeyHeld() const
{
    // Escape is not among the scene's keys: it never ends a demo.
    for (const Key* key :
        { cursors.up, cursors.down, cursors.left, cursors.right, cursors.space, cursors.shift, fireKey2, restartKey })
        if (key && key->isDown())
            return true;
    return false;
}

bool GameScene::isPauseKey(int code)
{
    // Escape leaves full screen there, so P and the keyboard's Pause key (a pad's Start too) pause everywhere.
    return code == KeyCode::Escape || code == KeyCode::P || code == KeyCode::Pause;
}

bool GameScene::pauseHolds()
{
    // Leaving happens only from a pause outside a demo, on the frame after Q was pressed.
    if (_paused && !_demoMode && _leavePending) {
        std::fprintf(stderr, "[GAME] left from the pause \xE2\x86\x92 TitleScene\n");
        startScene(TITLE_SCENE);
        return true;
    }
    if (_paused && !_demoMode) {
        // Nothing is redrawn, so the last picture stays on screen under the pause text.
        hud->showPause(true);
        return true;
    }
    hud->showPause(false);
    return false;
}

bool GameScene::runDeathFreeze(double dt)
{
    if (_freezeTimer <= 0)
        return false;
    // The freeze counts down in unscaled seconds. On the step that reaches zero, the player
    // explosion held back by onPlayerHit is spawned at the position of the hit, with a 12 px
    // shake.
    _freezeTimer -= dt;
    if (_freezeTimer <= 0) {
        if (_freezePendingExplosion) {
            spawnExplosion(_freezePendingExplosion->x, _freezePendingExplosion->y, GameConstants.COLORS.PLAYER, 20);
            _freezePendingExplosion.reset();
        }
        _shakeAmount = 12;
        _freezeTimer = 0;
    }
    finishFrame(dt);
    // Returns true on the final freeze frame too, so the game steps start again only on the next
    // frame.
    return true;
}

void GameScene::updateShake()
{
    if (_shakeAmount <= 0)
        return;
    // Decay comes before the offset, so a shake of 12 px first moves at most 10.56 px. It falls
    // below 0.3 px after 29 frames, since 12 × 0.88^29 ≈ 0.29.
    _shakeAmount *= SHAKE_DECAY;
    // Each offset is uniform in ±_shakeAmount and drawn again each frame.
    _shakeOffsetX = (random().next() - 0.5) * 2 * _shakeAmount;
    _shakeOffsetY = (random().next() - 0.5) * 2 * _shakeAmount;
    if (_shakeAmount < SHAKE_CUTOFF)
        _shakeAmount = _shakeOffsetX = _shakeOffsetY = 0;
}

GameScene::FrameInput GameScene::readInput(double dt)
{
    FrameInput input;
    if (_demoMode) {
        if (_demoAI) {
            const DemoInput demo = _demoAI->update(dt, player, waveSystem->enemies, bulletManager.bullets);
            input.dir = demo.inputDir;
            input.fire = demo.shouldFire;
        }
        return input;
    }
    // When a touch position is in the registry, the arrow keys do not steer. placeByTouch sets x
    // directly after the fighter's own update.
    if (!registry().number(kTouchXKey)) {
        if (cursors.left->isDown())
            input.dir = -1;
        else if (cursors.right->isDown())
            input.dir = 1;
    }
    // A press is consumed here even when the fighter cannot fire, so it is never kept for later.
    if (!gameOver)
        input.fire = justDown(*fireKey) || justDown(*fireKey2);
    return input;
}

bool GameScene::gameOverExitDue(double dt)
{
    if (_initials) {
        // The game-over screen and its key delay begin once the letters are in.
        _initials->advance(dt);
        if (_initials->done())
            finishInitialsEntry();
        return false;
    }
    gameOverTimer += dt;
    // A demo never leaves from here, because demoExitDue handles its exit. A real game waits
    // GAME_OVER_KEY_DELAY_S and then needs a fresh press.
    if (_demoMode || gameOverTimer <= GAME_OVER_KEY_DELAY_S)
        return false;
    if (justDown(*restartKey) || justDown(*fireKey) || justDown(*fireKey2)) {
        // A game that made the table shows it, with its new row, before the title.
        Values data;
        data.set("scores", _madeTable);
        startScene(TITLE_SCENE, std::move(data));
        return true;
    }
    return false;
}

void GameScene::runGameSteps(double dt, const FrameInput& input)
{
    // The fighter moves on unscaled dt, so slowdown and time freeze slow the shots, formation and
    // waves but not the player.
    player.update(dt, input.dir);
    placeByTouch();
    const bool autoFire = updateRapidFire(dt);
    // One shot per frame at most, whether from a press or from rapid fire. There is no shot while
    // dead or invulnerable.
    if ((input.fire || autoFire) && player.alive && !player.invulnerable)
        fire();
    // Risk is measured from the x position set this frame, including a touch placement.
    updateRiskMultiplier(dt * 1000);
    updatePerformanceWindow(dt);
    const double s = timeScale();
    bulletManager.update(dt, s);
    steerMagnetShots();
    readDisplayMode();
    formation.update(dt * s);
    // Runs before the collisions, so they test this frame's enemy and shot positions. Extra life,
    // game over and the next wave come after, so a kill's points and a lost life count on the same
    // frame.
    updateWaveDirector(dt * s);
    collectRescuedShips();
    releaseCaptureFlag();
    runCollisions();
    updateSaucer(dt);
    updatePowerUps(dt);
    checkExtraLife();
    checkGameOver();
    startNextWaveIfDue();
}

void GameScene::placeByTouch()
{
    if (_demoMode || !player.alive)
        return;
    const std::optional<double> touchX = registry().number(kTouchXKey);
    if (!touchX)
        return;
    const auto& k = GameConstants;
    // Widened by the dual offset so both ships stay inside the field. With an offset of 15 px, x
    // is held between FIELD_LEFT + 31 and FIELD_RIGHT − 31.
    const double m = TOUCH_EDGE_MARGIN + (player.dualFighter ? k.DUAL_OFFSET_X : 0.0);
    player.x = std::clamp(*touchX, k.FIELD_LEFT + m, k.FIELD_RIGHT - m);
}

bool GameScene::updateRapidFire(double dt)
{
    // The cooldown only runs down while rapid fire lasts. fire() sets it to 0.12 s, which allows
    // about eight auto shots a second.
    if (_rapidFireTimer > 0 && _rapidFireCooldown > 0)
        _rapidFireCooldown -= dt;
    return _rapidFireTimer > 0 && _rapidFireCooldown <= 0 && !_demoMode && (fireKey->isDown() || fireKey2->isDown());
}

void GameScene::fire()
{
    const double dx = GameConstants.DUAL_OFFSET_X;
    const bool dual = player.dualFighter;
    // When the bullet manager refuses the shot, no sound, stats or cooldown change, so rapid fire
    // tries again on the next frame.
    const bool fired = dual ? bulletManager.fireDual(player.x - dx, player.y, player.x + dx, player.y)
                            : bulletManager.firePlayer(player.x, player.y);
    if (!fired)
        return;
    if (soundEngine)
        soundEngine->playFire();
    // A dual shot counts as two shots for both the game stats and the performance window.
    const int shots = dual ? 2 : 1;
    _stats.shotsFired += shots;
    _perfShotsFired += shots;
    if (_rapidFireTimer > 0)
        _rapidFireCooldown = RAPID_FIRE_INTERVAL_S;
}

void GameScene::updateRiskMultiplier(double frameMs)
{
    const bool diving = std::any_of(waveSystem->enemies.begin(), waveSystem->enemies.end(),
        [](const Enemy& e) { return e.alive && e.state == EnemyState::Diving; });
    // stepRisk returns the whole new risk state from the old one, the distance from the centre and
    // whether any live enemy is diving. All four fields are written back together.
    const RiskState risk = stepRisk({ riskMultiplier, riskBuildTimer, riskRetreatTimer, riskNoDiveTimer },
        std::abs(player.x - GameConstants.CENTER_X), diving, frameMs);
    riskMultiplier = risk.multiplier;
    riskBuildTimer = risk.buildTimer;
    riskRetreatTimer = risk.retreatTimer;
    riskNoDiveTimer = risk.noDiveTimer;
}

void GameScene::updatePerformanceWindow(double dt)
{
    _perfTimeSinceDeath += dt;
    _perfWindowTimer += dt;
    if (_perfWindowTimer < PERFORMANCE_WINDOW_S)
        return;
    // Every 8 s accuracy becomes hits / fired, with fired at least 1: 3 hits from 12 shots gives
    // 0.25, and no shots gives 0. timeAlive is not reset here, only by a death.
    performanceProfile.accuracy = static_cast<double>(_perfShotsHit) / std::max(_perfShotsFired, 1);
    performanceProfile.timeAlive = _perfTimeSinceDeath;
    _perfShotsFired = _perfShotsHit = 0;
    _perfWindowTimer = 0;
}

double GameScene::timeScale() const
{
    // A time freeze wins over slowdown when both are running.
    if (_timeFreezeTimer > 0)
        return 0;
    if (_slowdownTimer > 0)
        return GameConstants.SLOWDOWN_MULT;
    return 1;
}

void GameScene::readDisplayMode()
{
    formation.crtMode = isCrtDisplay();
    explosionRenderer->crtMode = formation.crtMode;
}

void GameScene::updateWaveDirector(double scaledDt)
{
    // Copied in before the update, so the wave system works from this frame's profile and
    // multiplier.
    waveSystem->performanceProfile = performanceProfile;
    waveSystem->riskMultiplier = riskMultiplier;
    waveSystem->update(scaledDt, formation, player.x, player.y, bulletManager, player.dualFighter, player.lives);
}

void GameScene::collectRescuedShips()
{
    for (const auto& ship : waveSystem->capturedShips) {
        // A ship is used once: marking it not alive keeps later frames from counting it again.
        if (!ship || !ship->alive || ship->state != CapturedShipState::Rescued)
            continue;
        ship->alive = false;
        if (player.dualFighter) {
            // An extra rescue while the fighter is already a pair pays a bonus, scaled by the risk
            // multiplier, instead.
            award(GameConstants.SCORE_RESCUE_BONUS);
        } else {
            player.enterDualFighter();
            if (soundEngine)
                soundEngine->playDualFighter();
        }
    }
}

void GameScene::releaseCaptureFlag()
{
    if (!player.captured)
        return;
    const auto& enemies = waveSystem->enemies;
    // The captured flag stays on while any live enemy with the tractorRun trait remains.
    if (std::none_of(enemies.begin(), enemies.end(), [](const Enemy& e) { return e.alive && e.traits().tractorRun; }))
        player.captured = false;
}

void GameScene::runCollisions()
{
    // A challenge stage tests only the fighter's shots against enemies, so the fighter cannot be
    // hit there.
    if (waveSystem->isChallenge)
        collisionSystem.updateChallengeMode(waveSystem->enemies, bulletManager);
    else
        collisionSystem.update(player, waveSystem->enemies, bulletManager, &waveSystem->capturedShips);
}

void GameScene::checkExtraLife()
{
    const auto& thresholds = GameConstants.EXTRA_LIFE_THRESHOLDS;
    // Once past the last threshold, only the previous score is still tracked.
    if (_nextExtraLifeIndex >= static_cast<int>(thresholds.size())) {
        _prevScore = score;
        return;
    }
    const int threshold = thresholds[static_cast<std::size_t>(_nextExtraLifeIndex)];
    // Only the next threshold is tested, and only on the frame the score passes it. The threshold
    // is used up even when lives are already at START_LIVES and no life is given.
    if (score >= threshold && _prevScore < threshold) {
        if (player.lives < GameConstants.START_LIVES) {
            player.lives += 1;
            if (soundEngine)
                soundEngine->playExtraLife();
            hud->showExtraLife();
        }
        ++_nextExtraLifeIndex;
    }
    _prevScore = score;
}

void GameScene::checkGameOver()
{
    // Runs once per game: it stores the high score and, if the score ranks, opens the initials
    // entry.
    if (gameOver || !player.isGameOver())
        return;
    gameOver = true;
    // The saucer stops where it is and stays in the picture a little longer, but its hum would outlast it on a
    // game-over screen that waits for a key.
    stopUfoSound();
    storeHighScore();
    openInitialsEntry();
}

void GameScene::openInitialsEntry()
{
    if (_demoMode)
        return;
    // The rank is zero-based, as the +1 in the log shows. A score that does not reach the table
    // gets no entry.
    if (const std::optional<int> rank = _scoreTable.rankOf(score)) {
        _initials.emplace(*rank);
        std::fprintf(stderr, "[GAME] initials entry open for %lld at %d\n", score, *rank + 1);
    }
}

bool GameScene::initialsKey(int code, bool repeat)
{
    // Returns true when the key was used up here. Other keys go on to the pause handling.
    if (!enteringInitials())
        return false;
    InitialsEntry& entry = *_initials;
    // Held arrows step at the repeat rate; a confirmation takes a fresh press.
    if (code == KeyCode::Up)
        entry.up();
    else if (code == KeyCode::Down)
        entry.down();
    else if (code == KeyCode::Left)
        entry.left();
    else if (code == KeyCode::Right)
        entry.right();
    else if (code == KeyCode::Space || code == KeyCode::Z || code == KeyCode::Enter || code == KeyCode::NumpadEnter) {
        if (!repeat)
            entry.confirm();
    } else if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        entry.type(static_cast<char>(code));
    else
        return false;
    // Each fresh press that was used plays the select sound, confirmations included. Held arrows
    // step without one.
    if (soundEngine && !repeat)
        soundEngine->playSelect();
    return true;
}

void GameScene::finishInitialsEntry()
{
    // The date is empty when no date service is supplied.
    ScoreRow row { _initials->letters(), score, waveSystem->waveNumber, m_services.today ? m_services.today() : "" };
    // The rank is logged only when storeScoreRow gives one back. The in-memory table gets the row
    // either way.
    if (const std::optional<int> rank = storeScoreRow(store(), row, _scoreTable))
        std::fprintf(stderr, "[GAME] %s entered the score table at %d\n", row.name.c_str(), *rank + 1);
    const std::string letters = row.name;
    _scoreTable.insert(std::move(row));
    _initials.reset();
    _madeTable = true;
    // A scores server hears of the entry through the host, which knows whether this game is one of its own.
    if (const auto* entered = registry().get<std::function<void(const std::string&)>>(kInitialsEnteredKey);
        entered && *entered && !_demoMode)
        (*entered)(letters);
    // The press that confirmed must not also count, 3.5 s later, as the one that leaves the game-over screen.
    for (Key* key : { fireKey, fireKey2, restartKey })
        justDown(*key);
}

void GameScene::startNextWaveIfDue()
{
    // The next wave starts once the current one is complete and its transition timer has run out.
    if (!waveSystem->waveComplete || waveSystem->waveTransitionTimer > 0)
        return;
    _stats.wavesCleared += 1;
    beginWave();
}

void GameScene::beginWave()
{
    waveSystem->startWave(formation);
    // A challenge stage announces itself from inside startWave.
    if (waveSystem->isChallenge)
        return;
    hud->showMessage("WAVE " + std::to_string(waveSystem->waveNumber), WAVE_MESSAGE_MS);
    if (soundEngine)
        soundEngine->playWaveStart();
}

void GameScene::ageFloatingTexts(double dt)
{
    for (FloatingText& text : _floatingTexts)
        text.timer += dt;
    // A text is removed once its age reaches its duration, 1.2 s for the group bonus.
    std::erase_if(_floatingTexts, [](const FloatingText& text) { return text.timer >= text.duration; });
}

void GameScene::storeHighScore()
{
    // A store that cannot be read or written leaves the game as it is.
    zb::storeHighScore(store(), score);
}

void GameScene::award(long long points)
{
    // Every point source goes through here, so all points are scaled by the current risk
    // multiplier.
    score += awardedPoints(points, riskMultiplier);
}

void GameScene::spawnExplosion(double x, double y, Color color, int count)
{
    explosionRenderer->spawn(x, y, color, count);
}

bool GameScene::isCrtDisplay()
{
    // Read afresh each time, so a switch of mode shows at the next frame.
    return isCrtMode(registry().pointer<DisplayModeSource>(kShaderOverlayKey));
}

// ---- Drawing ----

void GameScene::finishFrame(double dt)
{
    // The picture first: the risk multiplier sits beside the score text as the HUD measured it last frame.
    drawPlayfield();
    advanceHud(dt);
}

void GameScene::drawPlayfield()
{
    // When drawing is off, the layers keep what they last showed.
    if (!drawingEnabled)
        return;
    for (GraphicsLayer* layer : { bgGfx, maskGfx, gfx }) {
        layer->clear();
        layer->setOffset(static_cast<float>(_shakeOffsetX), static_cast<float>(_shakeOffsetY));
    }
    drawStarfield(*bgGfx, _stars);
    const double now = clock().nowMs();
    const bool crt = isCrtDisplay();
    const bool reduceFlashing = registry().number(kReduceFlashingKey).value_or(0) != 0;
    explosionRenderer->reduceFlashing = reduceFlashing;
    // The ships leave the picture SHIPS_SHOWN_AFTER_GAME_OVER_S seconds after game over, while
    // explosions and texts go on.
    if (!(gameOver && gameOverTimer >= SHIPS_SHOWN_AFTER_GAME_OVER_S)) {
        SceneView view;
        view.player = &player;
        view.enemies = waveSystem->enemies;
        view.capturedShips = waveSystem->capturedShips;
        view.ufo = _ufo ? &*_ufo : nullptr;
        view.bullets = bulletManager.bullets;
        view.riskMultiplier = riskMultiplier;
        view.crt = crt;
        view.nowMs = now;
        view.reduceFlashing = reduceFlashing;
        m_drawing.drawObjects(view, *maskGfx, *gfx);
    }
    explosionRenderer->draw(*gfx);
    // The arc sits on the shaken layer and is shifted once more, so it swings twice as far as the scene.
    if (player.shieldActive && player.isVisible())
        drawShieldArc(*gfx, player.x + _shakeOffsetX, player.y + _shakeOffsetY, now);
    drawRiskMultiplier(*gfx, riskMultiplier, hud->scoreTextWidth(), m_drawing.scratch());
    drawFloatingTexts(*gfx, _floatingTexts, m_drawing.scratch());
}

void GameScene::advanceHud(double dt)
{
    refreshPowerUpLine();
    if (_demoMode)
        hud->showDemoLabel(true);
    hud->reduceFlashing = registry().number(kReduceFlashingKey).value_or(0) != 0;
    // GAME OVER and its statistics wait for the initials, whose box takes the middle of the screen.
    hud->update(dt, score, player.lives, waveSystem->waveNumber, gameOver && !_initials, _demoMode, &_stats);
    // The best shown includes the current score, so it rises live. The rank preview is hidden in
    // demos and after game over.
    hud->showBest(std::max(_storedBest, score), _demoMode || gameOver ? std::nullopt : _scoreTable.rankOf(score));
    hud->showInitialsEntry(_initials ? &*_initials : nullptr);
}

void GameScene::pause()
{
    // This only sets the pause. The player clears it with a pause key, and demos and finished
    // games ignore it.
    if (!_demoMode && !gameOver)
        _paused = true;
}

GameScene::Snapshot GameScene::snapshot() const
{
    return { player, score, riskMultiplier, waveSystem->waveNumber, waveSystem->enemies,
        waveSystem->capturedShips.size(), bulletManager.bullets, _floatingTexts.size(), _demoMode, gameOver,
        gameOverTimer };
}

// ---- Event handlers ----

void GameScene::onEnemyKilled(Enemy& enemy)
{
    // A boss carrying a captured ship pays its own score and frees the ship, instead of the normal
    // kill score.
    if (enemy.isBoss && enemy.capturedShip) {
        award(GameConstants.SCORE_BOSS_WITH_CAPTURE);
        waveSystem->releaseCapturedShip(enemy);
    } else {
        award(killScore(enemy));
    }
    spawnExplosion(enemy.x, enemy.y, enemy.color());
    if (soundEngine)
        soundEngine->playExplosion();
    // A killed boss's beam is switched off so it cannot go on reaching the fighter.
    if (enemy.isBoss)
        enemy.beamActive = false;
    if (waveSystem->isChallenge)
        waveSystem->challengeHits += 1;
    else if (enemy.entranceGroup >= 0)
        checkGroupBonus(enemy);
    // Counted as a hit for accuracy whether a shot or a ram made the kill.
    _stats.shotsHit += 1;
    _perfShotsHit += 1;
    _stats.enemiesKilledByType[std::string(enemy.typeName())] += 1;
}

void GameScene::checkGroupBonus(const Enemy& enemy)
{
    int members = 0;
    // The loop stops at the first member that is still alive or died outside Entering and Queued.
    // Only the kill that completes a group of four, all shot on their way in, pays the 1000 before
    // the multiplier.
    for (const Enemy& other : waveSystem->enemies) {
        if (other.entranceGroup != enemy.entranceGroup)
            continue;
        ++members;
        const bool diedEntering
            = other.killedInState == EnemyState::Entering || other.killedInState == EnemyState::Queued;
        if (other.alive || !diedEntering)
            return;
    }
    if (members != GROUP_SIZE)
        return;
    award(GROUP_BONUS);
    _floatingTexts.push_back({ std::to_string(GROUP_BONUS), enemy.x, enemy.y, 0, 1.2 });
    if (soundEngine)
        soundEngine->playExtraLife();
}

void GameScene::onEnemyHit(Enemy& enemy)
{
    if (soundEngine)
        soundEngine->playEnemyHit();
    spawnExplosion(enemy.x, enemy.y, WHITE, 4);
}

void GameScene::onPlayerHit()
{
    // A death resets the risk multiplier and its timers outside challenge stages.
    if (!waveSystem->isChallenge) {
        riskMultiplier = 1;
        riskBuildTimer = riskRetreatTimer = riskNoDiveTimer = 0;
    }
    _perfTimeSinceDeath = 0;
    // The player explosion waits for the freeze to end, at the position where the hit happened.
    _freezeTimer = DEATH_FREEZE_S;
    _freezePendingExplosion = Point2 { player.x, player.y };
    if (soundEngine)
        soundEngine->playPlayerDeath();
}

void GameScene::onDualHit()
{
    // The lost ship is the right-hand one of the pair, at x plus the dual offset.
    spawnExplosion(player.x + GameConstants.DUAL_OFFSET_X, player.y, GameConstants.COLORS.PLAYER, 12);
    if (soundEngine)
        soundEngine->playPlayerDeath();
    _shakeAmount = 6;
}

void GameScene::onBeamCapture(Enemy& boss)
{
    // This slot is called every frame while the beam reaches the fighter. Turning the beam off
    // here stops further calls for this boss.
    if (player.dualFighter) {
        // The beam takes the second ship instead, and the boss gives up and flies home.
        player.loseDualShip();
        boss.beamActive = false;
        boss.state = EnemyState::TractorReturning;
        boss.returnStartX = boss.x;
        boss.returnStartY = boss.y;
        boss.returnStartZ = boss.z;
        boss.returnT = 0;
        onDualHit();
        return;
    }
    // When capture() refuses, nothing more happens, so repeated calls cannot capture twice.
    if (!player.capture())
        return;
    waveSystem->capturePlayer(boss, player.x, player.y);
    if (soundEngine)
        soundEngine->playCapture();
    _shakeAmount = 8;
}

void GameScene::onCapturedShipHit(CapturedShip& ship)
{
    spawnExplosion(ship.x, ship.y, GameConstants.COLORS.CAPTURED_SHIP, 10);
    if (soundEngine)
        soundEngine->playExplosion();
}

void GameScene::onBulletDeflected(Enemy& enemy)
{
    spawnExplosion(enemy.x, enemy.y - 8, WHITE, 3);
    if (soundEngine)
        soundEngine->playDeflect();
}

void GameScene::onShieldBreak()
{
    spawnExplosion(player.x, player.y, GameConstants.COLORS.GUARDIAN, 8);
    if (soundEngine)
        soundEngine->playDeflect();
    _shakeAmount = 6;
}

void GameScene::onChallengeResult(int hits, int total, bool perfect)
{
    const auto& k = GameConstants;
    // For example, 40 hits at 100 points each plus a perfect bonus of 10000 gives 14000, which
    // award then scales by the risk multiplier.
    const long long bonus
        = static_cast<long long>(hits) * k.CHALLENGE_BONUS_PER_HIT + (perfect ? k.CHALLENGE_PERFECT_BONUS : 0);
    award(bonus);
    hud->showChallengeResults(hits, total, bonus, perfect);
    if (soundEngine)
        soundEngine->playChallengeResult();
}

void GameScene::onChallengePerfect()
{
    if (soundEngine)
        soundEngine->playChallengePerfect();
    // The perfect-stage life is capped at START_LIVES, the same cap checkExtraLife uses.
    if (player.lives < GameConstants.START_LIVES)
        player.lives += 1;
}

} // namespace zb
