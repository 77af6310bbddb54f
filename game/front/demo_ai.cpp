#include "game/front/demo_ai.h"

#include "game/core/constants.h"
#include "platform/base/random.h"

#include <cmath>

namespace zb {

DemoAI::DemoAI(Random& random)
    : m_random(random)
{
}

DemoInput DemoAI::update(
    double dt, const Player& fighter, std::span<const Enemy> enemies, std::span<const Bullet> shots)
{
    // A dead fighter has nothing to do, and its fire cooldown waits for it.
    if (!fighter.alive)
        return {};
    _fireCooldown -= dt;

    if (const Bullet* threat = nearestThreat(fighter, shots))
        return { threat->x > fighter.x ? -1 : 1, false };
    if (const Enemy* target = cheapestTarget(fighter, enemies))
        return chase(fighter, *target);
    return drift(dt, fighter);
}

const Bullet* DemoAI::nearestThreat(const Player& fighter, std::span<const Bullet> shots) const
{
    const Bullet* nearest = nullptr;
    double nearestDy = 0;
    for (const Bullet& shot : shots) {
        if (!shot.alive || shot.isPlayer)
            continue;
        const double dx = std::abs(shot.x - fighter.x);
        const double dy = shot.y - fighter.y;
        if (!(dy > -THREAT_RANGE_Y && dy < 0 && dx < THREAT_RANGE_X))
            continue;
        // Strictly nearer only: of two at the same height the earlier one decides.
        if (!nearest || std::abs(dy) < nearestDy) {
            nearest = &shot;
            nearestDy = std::abs(dy);
        }
    }
    return nearest;
}

const Enemy* DemoAI::cheapestTarget(const Player& fighter, std::span<const Enemy> enemies)
{
    const Enemy* best = nullptr;
    double bestCost = 0;
    for (const Enemy& enemy : enemies) {
        if (!enemy.alive || enemy.state == EnemyState::Queued)
            continue;
        // Divers and incoming enemies come to the fighter, so they are worth four times as much as the rest.
        const bool coming = enemy.traits().incoming;
        const double cost = std::abs(enemy.x - fighter.x) * (coming ? 0.5 : 2.0);
        if (!best || cost < bestCost) {
            best = &enemy;
            bestCost = cost;
        }
    }
    return best;
}

DemoInput DemoAI::chase(const Player& fighter, const Enemy& target)
{
    DemoInput input;
    const double a = target.x - fighter.x;
    if (std::abs(a) > DEAD_ZONE)
        input.inputDir = a > 0 ? 1 : -1;
    if (std::abs(a) < FIRE_RANGE && _fireCooldown <= 0) {
        input.shouldFire = true;
        _fireCooldown = FIRE_COOLDOWN_MIN + m_random.next() * FIRE_COOLDOWN_SPREAD;
    }
    return input;
}

DemoInput DemoAI::drift(double dt, const Player& fighter)
{
    _driftTimer -= dt;
    if (_driftTimer <= 0) {
        _driftDir = m_random.next() > 0.5 ? 1 : -1;
        _driftTimer = DRIFT_MIN + m_random.next() * DRIFT_SPREAD;
    }
    // The edges override the answer, not the drift direction, so the fighter hovers at an edge until the next draw.
    DemoInput input { _driftDir, false };
    if (fighter.x < GameConstants.FIELD_LEFT + EDGE_MARGIN)
        input.inputDir = 1;
    if (fighter.x > GameConstants.FIELD_RIGHT - EDGE_MARGIN)
        input.inputDir = -1;
    return input;
}

} // namespace zb
