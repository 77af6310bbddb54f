#pragma once

#include "game/core/constants.h"

// One shot in play, the fighter's or an enemy's: a point with a velocity. The position before the last move is
// kept so hits can be tested along the whole path travelled in a frame, however fast the shot.

namespace zb {

struct Bullet
{
    double x = 0; // px, world position before perspective projection
    double y = 0; // px
    double z = 0; // depth: 0 for the fighter's shots, the firing enemy's depth for an enemy's
    double vx = 0; // px/s
    double vy = 0; // px/s; y grows downwards, so the fighter's shots have negative vy
    bool isPlayer = false;
    bool alive = true; // false once it has left the field or hit something
    double prevX = x; // px, position before the last move
    double prevY = y; // px

    static Bullet at(double x, double y, double z, double vx, double vy, bool isPlayer)
    {
        return { x, y, z, vx, vy, isPlayer, true, x, y };
    }

    // Moves by dt seconds, then dies if outside the field bounds (20 px beyond the field on every side).
    void update(double dt)
    {
        const auto& k = GameConstants;
        prevX = x;
        prevY = y;
        x += vx * dt;
        y += vy * dt;
        if (y < k.FIELD_TOP - 20 || y > k.FIELD_BOTTOM + 20 || x < k.FIELD_LEFT - 20 || x > k.FIELD_RIGHT + 20)
            alive = false;
    }
};

} // namespace zb
