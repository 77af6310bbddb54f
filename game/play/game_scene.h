#pragma once

#include "game/core/frame_step.h"
#include "game/core/glow.h"
#include "game/core/sound_player.h"
#include "game/effects/explosion_renderer.h"
#include "game/enemies/formation.h"
#include "game/enemies/wave_system.h"
#include "game/play/bullet_manager.h"
#include "game/play/collision_system.h"
#include "game/play/demo_pilot.h"
#include "game/play/floating_text.h"
#include "game/play/game_stats.h"
#include "game/play/hud.h"
#include "game/play/initials_entry.h"
#include "game/play/player.h"
#include "game/play/power_ups.h"
#include "game/play/scene_drawing.h"
#include "game/play/score_table.h"
#include "game/play/starfield.h"
#include "game/play/ufo.h"
#include "platform/json/json_writer.h"
#include "platform/surface/scene.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// One game, or one attract-mode demo game: owns every gameplay object, advances them once per display frame in one
// fixed order, turns the events of the collision tests and the wave director into score, sound, explosions and
// screen shake, and redraws the whole playfield at the end of each frame. It always leaves by starting the title
// scene.
//
// Start data: "demo" (bool, default false) and "wave" (double, default 1: the wave the game starts at).

namespace zb {

// What the scene gets from libraries built above it. Empty: a demo without an autopilot gets no input.
struct GameSceneServices
{
    std::function<std::unique_ptr<DemoPilot>()> makeDemoPilot;
    // Today's date as YYYY-MM-DD, for the score table's rows; rows have none without it.
    std::function<std::string()> today;
};

class GameScene final : public Scene
{
public:
    static constexpr std::string_view KEY = "GameScene";
    static constexpr double DEATH_FREEZE_S = 0.2; // s
    static constexpr double GAME_OVER_KEY_DELAY_S = 3.5; // s before a key returns to the title
    static constexpr double DEMO_GAME_OVER_EXIT_S = 2; // s
    static constexpr double SHIPS_SHOWN_AFTER_GAME_OVER_S = 3; // s

    explicit GameScene(GameSceneServices services = {});

    void init(const Values& data) override;
    void preload() override;
    void create() override;
    void update(double time, double delta) override;

    // Adds points times the risk multiplier, rounded half up.
    void award(long long points);
    void spawnExplosion(double x, double y, Color color, int count = ExplosionRenderer::DEFAULT_PARTICLE_COUNT);
    // The power-up a saucer kill grants: its sound, its effect and its banner.
    void grantPowerUp(PowerUpKind kind);

    const SceneDrawing& drawing() const { return m_drawing; }
    // Off: frames run the game and the HUD but draw nothing (simulation-only runs, benchmarks).
    void setDrawingEnabled(bool on) { drawingEnabled = on; }

    // What hosts ask of a running game.
    bool isDemo() const { return _demoMode; }
    bool isGameOver() const { return gameOver; }
    bool isPaused() const { return _paused; }
    // The host's label for a replay, where a demo shows "DEMO"; empty for none. Shows at once, paused or not.
    void showReplayLabel(std::string_view label)
    {
        if (hud)
            hud->showReplayLabel(label);
    }
    // A real game still going pauses, as the pause key would; nothing happens in a demo or after the game ended. Only
    // the player resumes it.
    void pause();

    // One frame's state, read-only, for checks from outside (the soak's invariants).
    struct Snapshot
    {
        const Player& player;
        long long score; // points
        double riskMultiplier; // factor
        int wave;
        const std::vector<Enemy>& enemies;
        std::size_t capturedShips;
        const std::vector<Bullet>& shots;
        std::size_t floatingTexts;
        bool demo;
        bool gameOver;
        double gameOverTimerS; // s since the game ended
    };
    Snapshot snapshot() const;

    // The game's fields for the state dump, into an object the caller has opened (game_state_json.cpp). Without
    // `shown`, only what the game plays out: the HUD's texts and the initials entry are left out, since they also
    // show what the store held (the best score, the table's places), which a replay checked elsewhere does not have.
    void writeState(JsonWriter& json, bool shown = true) const;

private:
    // Tests reach the state through it (tests/play/game_scene_test_api.h); nothing else does.
    friend class GameSceneTestApi;

    struct FrameInput
    {
        int dir = 0; // -1, 0, +1
        bool fire = false;
    };

    // The playfield's layers cleared and redrawn; draws only, advances nothing.
    void drawPlayfield();
    // The HUD's timers and texts move on by dt s.
    void advanceHud(double dt);
    // The end of every frame that shows: the HUD moves on, the playfield is redrawn.
    void finishFrame(double dt);

    void resetState();
    void createKeys();
    void wireCollisionCallbacks();
    void wireWaveCallbacks();
    void stopSounds();

    bool demoExitDue(double dt);
    bool pauseHolds();
    bool runDeathFreeze(double dt);
    void updateShake();
    FrameInput readInput(double dt);
    bool gameOverExitDue(double dt);
    bool initialsKey(int code, bool repeat);
    void openInitialsEntry();
    void finishInitialsEntry();
    bool enteringInitials() const { return _initials && !_initials->done(); }
    static bool isPauseKey(int code);
    bool startKeyHeld() const;
    void runGameSteps(double dt, const FrameInput& input);

    void placeByTouch();
    bool updateRapidFire(double dt);
    void fire();
    void updateRiskMultiplier(double frameMs);
    void updatePerformanceWindow(double dt);
    double timeScale() const;
    void steerMagnetShots();
    void readDisplayMode();
    void updateWaveDirector(double dt);
    void collectRescuedShips();
    void releaseCaptureFlag();
    void runCollisions();
    void updateSaucer(double dt);
    void stopUfoSound();
    void updatePowerUps(double dt);
    void checkExtraLife();
    void checkGameOver();
    void startNextWaveIfDue();
    void ageFloatingTexts(double dt);
    void refreshPowerUpLine();

    void beginWave();
    void storeHighScore();
    void checkGroupBonus(const Enemy& enemy);

    void onEnemyKilled(Enemy& enemy);
    void onEnemyHit(Enemy& enemy);
    void onPlayerHit();
    void onDualHit();
    void onBeamCapture(Enemy& boss);
    void onCapturedShipHit(CapturedShip& ship);
    void onBulletDeflected(Enemy& enemy);
    void onShieldBreak();
    void onChallengeResult(int hits, int total, bool perfect);
    void onChallengePerfect();

    bool anyKeyHeld() const;
    void writePowerUps(JsonWriter& json) const;
    void writeInitialsEntry(JsonWriter& json) const;
    bool isCrtDisplay();

    // The objects of one run, made anew at every start.
    SoundPlayer* soundEngine = nullptr; // the registry's, or null
    Player player;
    BulletManager bulletManager;
    Formation formation;
    std::unique_ptr<WaveSystem> waveSystem;
    CollisionSystem collisionSystem;
    std::unique_ptr<ExplosionRenderer> explosionRenderer;
    std::unique_ptr<Hud> hud;
    ScoreTable _scoreTable; // as stored when the run began; the rank shown while playing is read from it
    long long _storedBest = 0; // the stored best score when the run began (points)
    std::optional<InitialsEntry> _initials; // from a game over that made the table until the letters are stored
    bool _madeTable = false; // this game's row is in the score table
    std::unique_ptr<DemoPilot> _demoAI; // demo only, and only when an autopilot is supplied
    std::optional<Ufo> _ufo;
    std::unique_ptr<HeldSound> _ufoSound;
    bool _introMusic = false; // the intro tune was started and not yet stopped
    GraphicsLayer* bgGfx = nullptr; // stars; additive, depth 0
    GraphicsLayer* maskGfx = nullptr; // black discs; normal blending, depth 1
    GraphicsLayer* gfx = nullptr; // everything else; additive, depth 2
    std::vector<Star> _stars;
    Keyboard::CursorKeys cursors {};
    Key* fireKey = nullptr; // Space
    Key* fireKey2 = nullptr; // Z
    Key* restartKey = nullptr; // Enter

    // Scene state; initial values are set in create().
    bool _demoMode = false;
    double _demoTimer = 0; // s
    double _demoMaxTime = 30; // s
    int _startWave = 1; // the wave the game starts at
    long long score = 0; // points
    long long _prevScore = 0; // points at the previous extra-life check
    int _nextExtraLifeIndex = 0;
    bool gameOver = false;
    double gameOverTimer = 0; // s since the game ended
    FrameStep _frameStep; // long frames: one alone is dropped, a run of them steps slowed
    double _freezeTimer = 0; // s of death freeze left
    std::optional<Point2> _freezePendingExplosion; // world px; where the fighter bursts when the freeze ends
    double _shakeAmount = 0; // px
    double _shakeOffsetX = 0; // px
    double _shakeOffsetY = 0; // px
    double _ufoTimer = 0; // ms until the next saucer
    double _rapidFireTimer = 0; // ms
    double _slowdownTimer = 0; // ms
    double _magnetTimer = 0; // ms
    double _timeFreezeTimer = 0; // ms
    double _rapidFireCooldown = 0; // s until the next automatic shot
    GameStats _stats;
    double riskMultiplier = 1; // factor, 1.0 to 3.0 in tenths
    double riskBuildTimer = 0; // ms
    double riskRetreatTimer = 0; // ms
    double riskNoDiveTimer = 0; // ms
    int _perfShotsFired = 0;
    int _perfShotsHit = 0;
    double _perfTimeSinceDeath = 0; // s
    double _perfWindowTimer = 0; // s
    PerformanceProfile performanceProfile;
    std::vector<FloatingText> _floatingTexts;

    bool drawingEnabled = true; // off: frames run the game and the HUD but draw nothing

    bool _paused = false;
    bool _leavePending = false; // Q while paused: back to the title at the next frame
    GameSceneServices m_services;
    SceneDrawing m_drawing;
};

} // namespace zb
