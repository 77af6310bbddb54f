/*
 * Creates, moves and removes every shot. The fighter's shots start above the given point and fly
 * straight up, capped by how many are alive. Each enemy pattern turns its inputs into an angle,
 * through the three aiming helpers, and a speed, and addEnemyShot converts these to a velocity.
 * update then advances the list and erases the shots that left the field or were marked dead
 * elsewhere.
 */
#include "game/play/bullet_manager.h"

#include "game/core/portable_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zb {
namespace {

constexpr double DOWN = std::numbers::pi / 2; // rad
constexpr double MAX_AIM_OFF_DOWN = std::numbers::pi / 6; // rad either side of straight down
constexpr double MUZZLE_OFFSET = 12; // px above the fighter's centre
constexpr double BOMB_SPEED_FACTOR = 0.5;

} // namespace

double aimedShotAngle(double x, double y, double targetX, double targetY)
{
    // Example: a target level with the shooter and to its right gives theta 0 and delta -pi/2,
    // below -pi/6, so the shot flies at pi/3, 30 degrees right of straight down.
    const double theta = pm::atan2(targetY - y, targetX - x);
    const double delta = theta - DOWN;
    if (delta > MAX_AIM_OFF_DOWN)
        return DOWN + MAX_AIM_OFF_DOWN;
    if (delta < -MAX_AIM_OFF_DOWN)
        return DOWN - MAX_AIM_OFF_DOWN;
    return theta;
}

double leadAimX(double y, double targetX, double targetY, double targetVX)
{
    // Flight time uses only the vertical gap; for example, 1 s of flight against a target moving
    // at 100 px/s aims 50 px ahead of it.
    const double flightTime = std::abs(targetY - y) / GameConstants.ENEMY_BULLET_SPEED; // s
    return targetX + targetVX * flightTime * 0.5;
}

double spreadShotAngle(int k, int count, double spread)
{
    // Example: count 3 over pi/3 gives a step of pi/6 and angles pi/3, pi/2 and 2pi/3; a count of
    // 1 avoids dividing by zero.
    const double step = count > 1 ? spread / (count - 1) : 0.0;
    return DOWN - spread / 2 + k * step;
}

int BulletManager::playerBulletCount() const
{
    return static_cast<int>(
        std::count_if(bullets.begin(), bullets.end(), [](const Bullet& b) { return b.alive && b.isPlayer; }));
}

bool BulletManager::firePlayer(double x, double y)
{
    if (playerBulletCount() >= 2 + maxBulletsBonus)
        return false;
    addPlayerShot(x, y);
    return true;
}

bool BulletManager::fireDual(double x1, double y1, double x2, double y2)
{
    if (playerBulletCount() >= 4 + 2 * maxBulletsBonus)
        return false;
    addPlayerShot(x1, y1);
    addPlayerShot(x2, y2);
    return true;
}

void BulletManager::fireEnemy(double x, double y, double z)
{
    addEnemyShot(x, y, z, DOWN, GameConstants.ENEMY_BULLET_SPEED);
}

void BulletManager::fireEnemyAimed(double x, double y, double z, double targetX, double targetY)
{
    addEnemyShot(x, y, z, aimedShotAngle(x, y, targetX, targetY), GameConstants.ENEMY_BULLET_SPEED);
}

void BulletManager::fireEnemyAimedPredictive(
    double x, double y, double z, double targetX, double targetY, double targetVX)
{
    fireEnemyAimed(x, y, z, leadAimX(y, targetX, targetY, targetVX), targetY);
}

void BulletManager::fireEnemySpread(double x, double y, double z, int count, double spreadAngle)
{
    for (int k = 0; k < count; ++k)
        addEnemyShot(x, y, z, spreadShotAngle(k, count, spreadAngle), GameConstants.ENEMY_BULLET_SPEED);
}

void BulletManager::fireEnemyBomb(double x, double y, double z)
{
    addEnemyShot(x, y, z, DOWN, GameConstants.ENEMY_BULLET_SPEED * BOMB_SPEED_FACTOR);
}

void BulletManager::update(double dt, double timeScale)
{
    for (Bullet& b : bullets)
        if (b.alive)
            b.update(b.isPlayer ? dt : dt * timeScale);
    // Erasing after the move loop keeps the references into the vector valid while the shots are
    // updated.
    std::erase_if(bullets, [](const Bullet& b) { return !b.alive; });
}

void BulletManager::addPlayerShot(double x, double y)
{
    bullets.push_back(Bullet::at(x, y - MUZZLE_OFFSET, 0, 0, -GameConstants.PLAYER_BULLET_SPEED, true));
}

void BulletManager::addEnemyShot(double x, double y, double z, double angle, double speed)
{
    // Straight-down shots get an exact zero sideways speed rather than cos(pi/2)'s 6e-17.
    const double vx = angle == DOWN ? 0.0 : pm::cos(angle) * speed;
    bullets.push_back(Bullet::at(x, y, z, vx, pm::sin(angle) * speed, false));
}

} // namespace zb
