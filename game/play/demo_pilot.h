#pragma once

#include "game/enemies/enemy.h"
#include "game/play/bullet.h"
#include "game/play/player.h"

#include <span>

// The autopilot of an attract-mode demo, as the game scene asks it each frame for steering and a fire decision.
// The front end supplies it; a demo without one gets no input.

namespace zb {

struct DemoInput
{
    int inputDir = 0; // -1, 0 or +1
    bool shouldFire = false;
};

class DemoPilot
{
public:
    virtual ~DemoPilot() = default;
    // dt in s.
    virtual DemoInput update(
        double dt, const Player& fighter, std::span<const Enemy> enemies, std::span<const Bullet> shots)
        = 0;
};

} // namespace zb
