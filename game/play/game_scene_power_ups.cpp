// The game scene's saucer and power-up steps: the saucer's spawn countdown, flight and shot test, the power-up it
// grants, magnetic shots, the clearing and expiry of the timers, and the indicator line.

#include "game/play/game_scene.h"
#include "game/play/power_ups.h"
#include "platform/base/random.h"

namespace zb {

void GameScene::steerMagnetShots()
{
    if (_magnetTimer > 0)
        zb::steerMagnetShots(bulletManager.bullets, waveSystem->enemies);
}

void GameScene::updateSaucer(double dt)
{
    const auto& k = GameConstants;
    // The countdown runs only while the saucer is away and a normal wave is in play, so challenge stages and the
    // pauses between waves do not bring the next one closer.
    if (!_ufo && !waveSystem->isChallenge && !waveSystem->waveComplete) {
        _ufoTimer -= dt * 1000;
        if (_ufoTimer <= 0) {
            _ufo = Ufo::entering(random().next() > 0.5);
            _ufoSound = soundEngine ? soundEngine->playUfoFlying() : nullptr;
            _ufoTimer = k.UFO_SPAWN_MIN + random().next() * (k.UFO_SPAWN_MAX - k.UFO_SPAWN_MIN);
        }
    }
    if (!_ufo)
        return;
    // Slow-down and freeze hold the enemies only: the saucer crosses on the frame time.
    _ufo->update(dt);
    if (!_ufo->alive) {
        stopUfoSound();
        _ufo.reset();
        return;
    }
    // The fighter need not be alive: a shot fired just before it was lost can still bring the saucer down.
    for (Bullet& shot : bulletManager.bullets) {
        if (!shot.alive || !shot.isPlayer || !shotHitsUfo(*_ufo, shot))
            continue;
        shot.alive = false;
        _ufo->alive = false;
        stopUfoSound();
        spawnExplosion(_ufo->x, _ufo->y, k.COLORS.UFO, ExplosionRenderer::DEFAULT_PARTICLE_COUNT);
        if (soundEngine)
            soundEngine->playUfoKill();
        award(k.UFO_SCORE);
        // A statistics hit only: the performance window measures the enemies.
        _stats.shotsHit += 1;
        grantPowerUp(choosePowerUp(random(), player.lives));
        _ufo.reset();
        return;
    }
}

void GameScene::stopUfoSound()
{
    if (_ufoSound)
        _ufoSound->stop();
    _ufoSound.reset();
}

void GameScene::grantPowerUp(PowerUpKind kind)
{
    const auto& k = GameConstants;
    if (soundEngine)
        soundEngine->playPowerUp();
    // A kind that is already running starts over at its full length; nothing adds up.
    switch (kind) {
    case PowerUpKind::ExtraShip:
        player.lives += 1;
        break;
    case PowerUpKind::RapidFire:
        _rapidFireTimer = k.RAPID_FIRE_DURATION;
        _rapidFireCooldown = 0;
        bulletManager.maxBulletsBonus = 1;
        break;
    case PowerUpKind::Shield:
        player.shieldActive = true;
        break;
    case PowerUpKind::Slowdown:
        _slowdownTimer = k.SLOWDOWN_DURATION;
        break;
    case PowerUpKind::Magnet:
        _magnetTimer = k.MAGNET_DURATION;
        break;
    case PowerUpKind::TimeFreeze:
        _timeFreezeTimer = k.TIME_FREEZE_DURATION;
        if (soundEngine)
            soundEngine->playTimeFreeze();
        break;
    }
    hud->showPowerUp(powerUpBanner(kind));
}

void GameScene::updatePowerUps(double dt)
{
    // Timed power-ups do not carry over into the next wave; the shield and extra ships do.
    if (waveSystem->waveComplete) {
        _rapidFireTimer = _rapidFireCooldown = 0;
        bulletManager.maxBulletsBonus = 0;
        _slowdownTimer = _magnetTimer = _timeFreezeTimer = 0;
    }
    // Frame time, not the enemies' scaled time: a freeze must run out while everything it holds stands still.
    const double ms = dt * 1000;
    if (_rapidFireTimer > 0) {
        _rapidFireTimer -= ms;
        if (_rapidFireTimer <= 0) {
            _rapidFireTimer = _rapidFireCooldown = 0;
            bulletManager.maxBulletsBonus = 0;
        }
    }
    for (double* timer : { &_slowdownTimer, &_magnetTimer, &_timeFreezeTimer }) {
        if (*timer > 0) {
            *timer -= ms;
            if (*timer <= 0)
                *timer = 0;
        }
    }
}

void GameScene::refreshPowerUpLine()
{
    hud->showPowerUpIndicator(
        powerUpIndicator({ _rapidFireTimer, _slowdownTimer, _magnetTimer, _timeFreezeTimer }, player.shieldActive));
}

} // namespace zb
