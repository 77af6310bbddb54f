#pragma once

#include "game/core/constants.h"

// The bonus saucer that crosses the top of the field. A shot that hits it scores and grants a power-up.

namespace zb {

struct Ufo
{
    double x = 0; // px
    double y = 55; // px; fixed height
    double z = -2; // depth: slightly in front of the fighter's plane, so drawn a little larger
    double speed = 0; // px/s; negative when coming from the right
    bool alive = true; // false once it has left the field or been destroyed

    static Ufo entering(bool fromRight)
    {
        const auto& k = GameConstants;
        Ufo ufo;
        ufo.x = fromRight ? k.WIDTH + 30 : -30;
        ufo.speed = fromRight ? -k.UFO_SPEED : k.UFO_SPEED;
        return ufo;
    }

    void update(double dt) // s
    {
        x += speed * dt;
        if (x < -50 || x > GameConstants.WIDTH + 50)
            alive = false;
    }
};

} // namespace zb
