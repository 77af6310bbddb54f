#include "game/play/player.h"

#include "game/core/portable_math.h"

#include <algorithm>
#include <cmath>

namespace zb {
namespace {

constexpr double EDGE_MARGIN = 16; // px between a single fighter's centre and the field's edge
constexpr double INVULNERABLE_MS = 1500; // ms of protection after a respawn
constexpr double FLICKER_RATE = 20; // rad/s

} // namespace

bool Player::isVisible() const
{
    if (!alive)
        return false;
    return !invulnerable || pm::sin(flickerPhase) > 0;
}

double Player::movementMargin() const
{
    return EDGE_MARGIN + (dualFighter ? GameConstants.DUAL_OFFSET_X : 0.0);
}

void Player::update(double dt, int dir)
{
    const auto& k = GameConstants;
    if (!alive) {
        // A captured fighter waits for the beam to let go before its countdown starts.
        if (!captured)
            respawnTimer -= dt * 1000;
        if (respawnTimer <= 0 && lives > 0) {
            alive = true;
            captured = false;
            x = k.CENTER_X;
            invulnerable = true;
            invulnerableTimer = INVULNERABLE_MS;
        }
        return;
    }
    if (invulnerable) {
        invulnerableTimer -= dt * 1000;
        flickerPhase += dt * FLICKER_RATE;
        if (invulnerableTimer <= 0)
            invulnerable = false;
    }
    const double m = movementMargin();
    x = std::clamp(x + dir * k.PLAYER_SPEED * dt, k.FIELD_LEFT + m, k.FIELD_RIGHT - m);
}

bool Player::kill()
{
    if (!alive || invulnerable)
        return false;
    if (shieldActive) {
        shieldActive = false;
        return false;
    }
    if (dualFighter) {
        dualFighter = false;
        return true;
    }
    takeLife();
    return true;
}

bool Player::capture()
{
    if (!alive || invulnerable || captured)
        return false;
    if (shieldActive) {
        // The beam keeps working: a fighter still in range is taken at the next test.
        shieldActive = false;
        return false;
    }
    captured = true;
    takeLife();
    return true;
}

void Player::takeLife()
{
    alive = false;
    lives -= 1;
    respawnTimer = GameConstants.RESPAWN_DELAY_MS;
}

} // namespace zb
