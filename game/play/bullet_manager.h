#pragma once

#include "game/enemies/enemy_fire_patterns.h"
#include "game/play/bullet.h"

#include <vector>

// Every shot in play, the fighter's and the enemies', in one list in firing order. The game scene fires the
// fighter's shots; the wave director fires the enemies' through the five fire patterns.

namespace zb {

// The direction of an aimed enemy shot, radians on a y-down screen (pi/2 is straight down): towards the target,
// but never more than 30 degrees away from straight down.
double aimedShotAngle(double x, double y, double targetX, double targetY);

// The x an enemy aims at to lead a target moving sideways at targetVX px/s: half the target's travel during the
// shot's flight, so a dodging fighter is not simply hit by standing still.
double leadAimX(double y, double targetX, double targetY, double targetVX);

// Angle of shot k of a fan of count shots spread over spread radians, centred on straight down. A fan of one
// flies at the fan's first angle.
double spreadShotAngle(int k, int count, double spread);

class BulletManager final : public EnemyFirePatterns
{
public:
    std::vector<Bullet> bullets; // all shots in firing order; dead ones stay until the next update
    int maxBulletsBonus = 0; // extra fighter shots allowed in flight; 1 while rapid fire runs

    // Alive shots of the fighter; the two shots of a dual volley count as two.
    int playerBulletCount() const;

    // One shot 12 px above (x, y), unless the fighter already has 2 + maxBulletsBonus shots alive.
    bool firePlayer(double x, double y);
    // A pair from the two ships, unless 4 + 2 * maxBulletsBonus are alive. The limit is tested once for the
    // pair, so a dual fighter can end up one shot over it.
    bool fireDual(double x1, double y1, double x2, double y2);

    void fireEnemy(double x, double y, double z) override;
    void fireEnemyAimed(double x, double y, double z, double targetX, double targetY) override;
    void fireEnemyAimedPredictive(
        double x, double y, double z, double targetX, double targetY, double targetVX) override;
    void fireEnemySpread(double x, double y, double z, int count, double spreadAngle) override;
    void fireEnemyBomb(double x, double y, double z) override;

    // Moves every alive shot (the fighter's by dt, the enemies' by dt * timeScale), then drops the dead ones.
    void update(double dt, double timeScale = 1.0);

private:
    void addPlayerShot(double x, double y);
    void addEnemyShot(double x, double y, double z, double angle, double speed);
};

} // namespace zb
