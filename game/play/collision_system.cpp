#include "game/play/collision_system.h"

#include "game/core/glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zb {
namespace {

constexpr double FIGHTER_SHOT_REACH = CollisionSystem::SHOT_RADIUS + CollisionSystem::FIGHTER_RADIUS; // px, unscaled
constexpr double RAM_REACH = CollisionSystem::ENEMY_RADIUS + CollisionSystem::FIGHTER_RADIUS; // px, unscaled

// An enemy or a captured ship at depth z reaches this far (px) from its projected centre to a shot's path.
double shotReachAt(double z)
{
    return CollisionSystem::SHOT_RADIUS + CollisionSystem::ENEMY_RADIUS * depthScale(z);
}

// The shot's last move as seen on screen, both ends projected at the shot's own depth.
struct ScreenPath
{
    double ax, ay, bx, by; // px
};

ScreenPath screenPath(const Bullet& shot)
{
    const ProjectedPoint from = project(shot.prevX, shot.prevY, shot.z);
    const ProjectedPoint to = project(shot.x, shot.y, shot.z);
    return { from.x, from.y, to.x, to.y };
}

bool pathReaches(const ScreenPath& path, double px, double py, double reach)
{
    return distanceToSegmentSquared(px, py, path.ax, path.ay, path.bx, path.by) <= reach * reach;
}

template <typename Slot, typename... Args> void fire(const Slot& slot, Args&... args)
{
    if (slot)
        slot(args...);
}

} // namespace

double distanceToSegmentSquared(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    double cx = ax, cy = ay;
    if (lengthSquared > 0) {
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0);
        cx = ax + t * dx;
        cy = ay + t * dy;
    }
    return (px - cx) * (px - cx) + (py - cy) * (py - cy);
}

bool spinnerDeflects(double spinAngle)
{
    const double base = spinAngle * 180 / std::numbers::pi;
    for (int k = 0; k < 6; ++k) {
        double a = std::fmod(base + k * 60.0, 360.0);
        if (a < 0)
            a += 360;
        const double d = std::abs(a - 90);
        if (std::min(d, 360 - d) < CollisionSystem::SPINNER_ARM_TOLERANCE_DEG)
            return true;
    }
    return false;
}

bool CollisionSystem::HitPoints::reaches(const Bullet& shot, double radiusSum) const
{
    const ScreenPath path = screenPath(shot);
    for (int i = 0; i < count; ++i)
        if (pathReaches(path, x[i], y, radiusSum))
            return true;
    return false;
}

bool CollisionSystem::HitPoints::reaches(double px, double py, double radiusSum) const
{
    for (int i = 0; i < count; ++i)
        if ((px - x[i]) * (px - x[i]) + (py - y) * (py - y) <= radiusSum * radiusSum)
            return true;
    return false;
}

void CollisionSystem::update(Player& fighter, std::vector<Enemy>& enemies, BulletManager& shots,
    std::vector<std::unique_ptr<CapturedShip>>* capturedShips)
{
    // While the fighter is destroyed or captured its shots still in flight pass through everything.
    if (!fighter.alive)
        return;
    // Only the shots in flight now take part; indices stay valid whatever a slot does to the list.
    const std::size_t shotCount = shots.bullets.size();
    shotsAgainstEnemies(enemies, shots);
    if (capturedShips)
        shotsAgainstCapturedShips(*capturedShips, shots);

    const ProjectedPoint centre = project(fighter.x, fighter.y, fighter.z);
    HitPoints points;
    points.y = centre.y;
    if (fighter.dualFighter) {
        points.x[0] = centre.x - GameConstants.DUAL_OFFSET_X;
        points.x[1] = centre.x + GameConstants.DUAL_OFFSET_X;
        points.count = 2;
    } else {
        points.x[0] = centre.x;
    }
    enemyShotsAgainstFighter(fighter, points, shots, shotCount);
    ramming(fighter, points, enemies);
    tractorBeams(fighter, enemies);
}

void CollisionSystem::updateChallengeMode(std::vector<Enemy>& enemies, BulletManager& shots)
{
    shotsAgainstEnemies(enemies, shots);
}

void CollisionSystem::shotsAgainstEnemies(std::vector<Enemy>& enemies, BulletManager& shots)
{
    const std::size_t shotCount = shots.bullets.size();
    const std::size_t enemyCount = enemies.size();
    for (std::size_t s = 0; s < shotCount; ++s) {
        Bullet& shot = shots.bullets[s];
        if (!shot.alive || !shot.isPlayer)
            continue;
        const ScreenPath path = screenPath(shot);
        for (std::size_t e = 0; e < enemyCount; ++e) {
            Enemy& enemy = enemies[e];
            if (!enemy.alive || !enemy.isTargetable())
                continue;
            const ProjectedPoint p = project(enemy.x, enemy.y, enemy.z);
            if (!pathReaches(path, p.x, p.y, shotReachAt(enemy.z)))
                continue;
            // The first enemy in list order takes the shot, even when another one overlaps it.
            shots.bullets[s].alive = false;
            if (enemy.type == EnemyType::Spinner && spinnerDeflects(enemy.spinAngle))
                fire(onBulletDeflected, enemy);
            else if (enemy.hit())
                fire(onEnemyHit, enemy);
            else
                fire(onEnemyKilled, enemy);
            break;
        }
    }
}

void CollisionSystem::shotsAgainstCapturedShips(std::vector<std::unique_ptr<CapturedShip>>& ships, BulletManager& shots)
{
    const std::size_t shotCount = shots.bullets.size();
    const std::size_t shipCount = ships.size();
    for (std::size_t s = 0; s < shotCount; ++s) {
        if (!shots.bullets[s].alive || !shots.bullets[s].isPlayer)
            continue;
        const ScreenPath path = screenPath(shots.bullets[s]);
        for (std::size_t i = 0; i < shipCount; ++i) {
            CapturedShip* ship = ships[i].get();
            // A ship being pulled up or flying home cannot be hit.
            if (!ship || !ship->alive || ship->state != CapturedShipState::Attached)
                continue;
            const ProjectedPoint p = project(ship->x, ship->y, ship->z);
            if (!pathReaches(path, p.x, p.y, shotReachAt(ship->z)))
                continue;
            shots.bullets[s].alive = false;
            ship->kill();
            if (ship->boss)
                ship->boss->capturedShip = nullptr;
            fire(onCapturedShipHit, *ship);
            break;
        }
    }
}

void CollisionSystem::enemyShotsAgainstFighter(
    Player& fighter, const HitPoints& points, BulletManager& shots, std::size_t shotCount)
{
    for (std::size_t s = 0; s < shotCount; ++s) {
        Bullet& shot = shots.bullets[s];
        if (!shot.alive || shot.isPlayer || !points.reaches(shot, FIGHTER_SHOT_REACH))
            continue;
        shot.alive = false;
        strikeFighter(fighter);
        // One shot a frame: a second one still touching is tested again next frame.
        return;
    }
}

void CollisionSystem::ramming(Player& fighter, const HitPoints& points, std::vector<Enemy>& enemies)
{
    const std::size_t enemyCount = enemies.size();
    for (std::size_t e = 0; e < enemyCount; ++e) {
        Enemy& enemy = enemies[e];
        if (!enemy.alive || !enemy.traits().canRam)
            continue;
        const ProjectedPoint p = project(enemy.x, enemy.y, enemy.z);
        if (!points.reaches(p.x, p.y, RAM_REACH))
            continue;
        // The rammer dies and scores whatever becomes of the fighter, which may already be down this frame.
        enemy.kill();
        fire(onEnemyKilled, enemy);
        strikeFighter(fighter);
        return;
    }
}

void CollisionSystem::tractorBeams(const Player& fighter, std::vector<Enemy>& enemies)
{
    const double fighterX = project(fighter.x, fighter.y, fighter.z).x;
    const std::size_t enemyCount = enemies.size();
    for (std::size_t e = 0; e < enemyCount; ++e) {
        Enemy& enemy = enemies[e];
        if (!enemy.alive || !enemy.isBeaming())
            continue;
        // A wounded boss reaches a tenth further: 77 px, held exact so the edge of the range is where it is stated.
        const double range
            = enemy.bossPhase == 2 ? GameConstants.BEAM_CAPTURE_RANGE * 11 / 10 : GameConstants.BEAM_CAPTURE_RANGE;
        const double dx = std::abs(project(enemy.x, enemy.y, enemy.z).x - fighterX);
        // Re-read each time: the handler of an earlier beam may already have taken the fighter.
        if (dx < range && !fighter.invulnerable && !fighter.captured)
            fire(onBeamCapture, enemy);
    }
}

void CollisionSystem::strikeFighter(Player& fighter)
{
    const bool wasDual = fighter.dualFighter;
    const bool hadShield = fighter.shieldActive;
    if (fighter.kill()) {
        if (wasDual)
            fire(onDualHit);
        else
            fire(onPlayerHit);
    } else if (hadShield && !fighter.shieldActive) {
        fire(onShieldBreak);
    }
}

} // namespace zb
