#pragma once

#include "game/enemies/captured_ship.h"
#include "game/enemies/enemy.h"
#include "game/play/bullet_manager.h"
#include "game/play/player.h"

#include <functional>
#include <memory>
#include <vector>

// The per-frame contact tests between shots, enemies, captured ships, tractor beams and the fighter, reported to the
// game scene through one slot per event. The slots are in place and wired by the scene; the tests themselves come
// with the scoring work, so for now nothing collides and no slot fires.

namespace zb {

struct CollisionSystem
{
    std::function<void(Enemy&)> onEnemyKilled; // a shot or a ram destroyed it
    std::function<void(Enemy&)> onEnemyHit; // a shot hit it and it survived
    std::function<void(Enemy&)> onBulletDeflected; // a spinner's arm turned a shot away
    std::function<void(CapturedShip&)> onCapturedShipHit; // a shot destroyed a captured ship
    std::function<void()> onPlayerHit; // the fighter was destroyed
    std::function<void()> onDualHit; // the dual fighter lost its second ship
    std::function<void()> onShieldBreak; // the shield absorbed a hit
    std::function<void(Enemy&)> onBeamCapture; // a beam reaches the fighter (every frame while it does)

    // The full test of a normal wave; capturedShips may be null.
    void update(Player& fighter, std::vector<Enemy>& enemies, BulletManager& shots,
        std::vector<std::unique_ptr<CapturedShip>>* capturedShips)
    {
        (void)fighter, (void)enemies, (void)shots, (void)capturedShips;
    }

    // The reduced test of a challenge stage: the fighter's shots against enemies only.
    void updateChallengeMode(std::vector<Enemy>& enemies, BulletManager& shots) { (void)enemies, (void)shots; }
};

} // namespace zb
