#pragma once

// The five ways an enemy fires, as the wave director asks for them. The shot manager of the game implements this, so
// enemy shots join the one list of shots without this folder knowing the game scene. Positions are world px and
// depth; angles are radians on a y-down screen.

namespace zb {

class EnemyFirePatterns
{
public:
    virtual ~EnemyFirePatterns() = default;

    virtual void fireEnemy(double x, double y, double z) = 0; // straight down
    virtual void fireEnemyAimed(double x, double y, double z, double targetX, double targetY) = 0;
    // targetVX in px/s; the shot leads the target by half its travel during the shot's flight.
    virtual void fireEnemyAimedPredictive(double x, double y, double z, double targetX, double targetY, double targetVX)
        = 0;
    virtual void fireEnemySpread(double x, double y, double z, int count, double spreadAngle) = 0;
    virtual void fireEnemyBomb(double x, double y, double z) = 0; // slow, straight down
};

} // namespace zb
