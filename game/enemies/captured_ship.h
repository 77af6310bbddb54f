#pragma once

#include <string_view>

// The player's fighter after a boss's tractor beam caught it: an object of its own that rides on the boss until the
// boss dies, and flies back to the player when the boss is shot down on a dive.

namespace zb {

struct Enemy;

enum class CapturedShipState { Capturing, Attached, Releasing, Rescued };

// "capturing", "attached", "releasing", "rescued".
std::string_view stateName(CapturedShipState state);

struct CapturedShip
{
    CapturedShip(double fighterX, double fighterY, Enemy& capturingBoss);

    double x; // px
    double y; // px
    double z = 0; // depth
    Enemy* boss; // the boss it rides on; none once released
    CapturedShipState state = CapturedShipState::Capturing;
    bool alive = true;
    double captureT = 0; // progress of the climb to the boss
    double captureStartX; // px
    double captureStartY; // px
    double rotation = 0; // rad, roll of the drawn ship
    double releaseStartX = 0; // px
    double releaseStartY = 0; // px
    double releaseStartZ = 0; // depth
    double releaseT = 0; // progress of the flight back to the player
    double _prevBossX; // px, the boss's x in the previous frame
    double _prevBossY; // px
    double _swayX = 0; // px of lag behind a moving boss
    double _swayY = 0; // px

    std::string_view stateName() const { return zb::stateName(state); }

    // Advances by dt seconds: the climb to the boss, the ride on it, or the flight back to the fighter at
    // (playerX, playerY), whose position is read afresh each frame so a moving fighter is still met.
    void update(double dt, double playerX, double playerY);

    // Sets the ship free to fly to the player from where it is.
    void release();
    void kill() { alive = false; }

private:
    void updateCapturing(double dt);
    void updateAttached(double dt);
    void updateReleasing(double dt, double playerX, double playerY);
};

} // namespace zb
