#pragma once

#include "game/play/game_scene.h"

namespace zb {

// A test's way into a game scene's private state: the fields a case sets up or checks, under the scene's own names,
// so that a test reads `game->score` as the scene's code does. Tests and benchmarks use it; the hosts, the dump and
// the soak meet the scene through its public methods and snapshot() only.
//
// The references stay valid across restarts of the scene: create() makes the run's objects anew in the same members.
class GameSceneTestApi
{
public:
    explicit GameSceneTestApi(GameScene& of)
        : scene(of)
        , player(of.player)
        , bulletManager(of.bulletManager)
        , formation(of.formation)
        , waveSystem(of.waveSystem)
        , collisionSystem(of.collisionSystem)
        , explosionRenderer(of.explosionRenderer)
        , hud(of.hud)
        , _ufo(of._ufo)
        , _ufoSound(of._ufoSound)
        , _demoMode(of._demoMode)
        , score(of.score)
        , _nextExtraLifeIndex(of._nextExtraLifeIndex)
        , gameOver(of.gameOver)
        , gameOverTimer(of.gameOverTimer)
        , _freezeTimer(of._freezeTimer)
        , _shakeAmount(of._shakeAmount)
        , _ufoTimer(of._ufoTimer)
        , _rapidFireTimer(of._rapidFireTimer)
        , _slowdownTimer(of._slowdownTimer)
        , _magnetTimer(of._magnetTimer)
        , _timeFreezeTimer(of._timeFreezeTimer)
        , _rapidFireCooldown(of._rapidFireCooldown)
        , _stats(of._stats)
        , riskMultiplier(of.riskMultiplier)
        , riskBuildTimer(of.riskBuildTimer)
        , _perfShotsHit(of._perfShotsHit)
        , _floatingTexts(of._floatingTexts)
    {
    }

    GameScene& scene;
    Player& player;
    BulletManager& bulletManager;
    Formation& formation;
    std::unique_ptr<WaveSystem>& waveSystem;
    CollisionSystem& collisionSystem;
    std::unique_ptr<ExplosionRenderer>& explosionRenderer;
    std::unique_ptr<Hud>& hud;
    std::optional<Ufo>& _ufo;
    std::unique_ptr<HeldSound>& _ufoSound;
    bool& _demoMode;
    long long& score;
    int& _nextExtraLifeIndex;
    bool& gameOver;
    double& gameOverTimer;
    double& _freezeTimer;
    double& _shakeAmount;
    double& _ufoTimer;
    double& _rapidFireTimer;
    double& _slowdownTimer;
    double& _magnetTimer;
    double& _timeFreezeTimer;
    double& _rapidFireCooldown;
    GameStats& _stats;
    double& riskMultiplier;
    double& riskBuildTimer;
    int& _perfShotsHit;
    std::vector<FloatingText>& _floatingTexts;

    // The scene's public face, for tests that hold only this.
    void grantPowerUp(PowerUpKind kind) { scene.grantPowerUp(kind); }
    bool isPaused() const { return scene.isPaused(); }
    bool isDemo() const { return scene.isDemo(); }
};

} // namespace zb
