#pragma once

#include "game/play/demo_pilot.h"

namespace zb {

class Random;

// The attract mode's autopilot: simple and reactive. It dodges the nearest enemy shot falling onto the fighter,
// otherwise lines up under the enemy cheapest to reach (diving and incoming enemies cost a quarter of the others)
// and fires in short irregular bursts; with no enemy on the field it drifts from side to side.
class DemoAI final : public DemoPilot
{
public:
    static constexpr double THREAT_RANGE_Y = 120; // px above the fighter within which a shot is a threat
    static constexpr double THREAT_RANGE_X = 50; // px either side
    static constexpr double DEAD_ZONE = 15; // px; closer than this the fighter stays put
    static constexpr double FIRE_RANGE = 40; // px; fires only at a target closer than this
    static constexpr double FIRE_COOLDOWN_MIN = 0.2; // s
    static constexpr double FIRE_COOLDOWN_SPREAD = 0.15; // s
    static constexpr double DRIFT_MIN = 1; // s
    static constexpr double DRIFT_SPREAD = 2; // s
    static constexpr double EDGE_MARGIN = 60; // px from the field's side edges where drifting turns back

    explicit DemoAI(Random& random);

    DemoInput update(
        double dt, const Player& fighter, std::span<const Enemy> enemies, std::span<const Bullet> shots) override;

    int _driftDir = 1; // -1 or +1
    double _driftTimer = 0; // s until a new drift direction is drawn
    double _fireCooldown = 0; // s until the next shot may be asked for

private:
    const Bullet* nearestThreat(const Player& fighter, std::span<const Bullet> shots) const;
    static const Enemy* cheapestTarget(const Player& fighter, std::span<const Enemy> enemies);
    DemoInput chase(const Player& fighter, const Enemy& target);
    DemoInput drift(double dt, const Player& fighter);

    Random& m_random;
};

} // namespace zb
