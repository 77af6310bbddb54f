#pragma once

#include "game/enemies/captured_ship.h"
#include "game/enemies/enemy.h"
#include "game/play/bullet_manager.h"
#include "game/play/player.h"

#include <functional>
#include <memory>
#include <vector>

// The per-frame contact tests between shots, enemies, captured ships, tractor beams and the fighter. Everything is
// tested where it is seen, at its projected screen position; shots along the whole path of their last move, so a
// fast shot cannot jump over an enemy between two frames. The tests change the objects directly (shots die, enemies
// and the fighter take their hits) and report each event through one slot; nothing is kept between frames.

namespace zb {

struct CollisionSystem
{
    static constexpr double ENEMY_RADIUS = 10; // px at depth 0
    static constexpr double FIGHTER_RADIUS = 10; // px; also a captured ship's
    static constexpr double SHOT_RADIUS = 4; // px
    static constexpr double SPINNER_ARM_TOLERANCE_DEG = 10; // an arm this close to straight down turns a shot away

    std::function<void(Enemy&)> onEnemyKilled; // a shot or a ram destroyed it
    std::function<void(Enemy&)> onEnemyHit; // a shot hit it and it survived
    std::function<void(Enemy&)> onBulletDeflected; // a spinner's arm turned a shot away
    std::function<void(CapturedShip&)> onCapturedShipHit; // a shot destroyed a captured ship
    std::function<void()> onPlayerHit; // the fighter was destroyed
    std::function<void()> onDualHit; // the dual fighter lost its second ship
    std::function<void()> onShieldBreak; // the shield absorbed a hit
    std::function<void(Enemy&)> onBeamCapture; // a beam reaches the fighter (every frame while it does)

    // The full test of a normal wave; capturedShips may be null. Nothing is tested while the fighter is not alive.
    // The slots run inside, so what one does (a destroyed fighter, a new captured ship) is seen by the tests after it.
    void update(Player& fighter, std::vector<Enemy>& enemies, BulletManager& shots,
        std::vector<std::unique_ptr<CapturedShip>>* capturedShips);

    // The reduced test of a challenge stage: the fighter's shots against enemies only, even while it is away.
    void updateChallengeMode(std::vector<Enemy>& enemies, BulletManager& shots);

private:
    // Where the fighter can be struck: its centre, or the two ships of a pair. Fixed for the frame before any test.
    struct HitPoints
    {
        double x[2] = { 0, 0 }; // px
        double y = 0; // px
        int count = 1;
        bool reaches(const Bullet& shot, double radiusSum) const;
        bool reaches(double px, double py, double radiusSum) const;
    };

    void shotsAgainstEnemies(std::vector<Enemy>& enemies, BulletManager& shots);
    void shotsAgainstCapturedShips(std::vector<std::unique_ptr<CapturedShip>>& ships, BulletManager& shots);
    void enemyShotsAgainstFighter(Player& fighter, const HitPoints& points, BulletManager& shots, std::size_t count);
    void ramming(Player& fighter, const HitPoints& points, std::vector<Enemy>& enemies);
    void tractorBeams(const Player& fighter, std::vector<Enemy>& enemies);
    // The fighter's kill and the slot its outcome calls for.
    void strikeFighter(Player& fighter);
};

// Squared distance in px² from (px, py) to the segment (ax, ay)-(bx, by); a segment of no length is its end point.
double distanceToSegmentSquared(double px, double py, double ax, double ay, double bx, double by);

// True when one of a spinner's six arms, 60° apart from spinAngle (rad), points within 10° of straight down.
bool spinnerDeflects(double spinAngle);

} // namespace zb
