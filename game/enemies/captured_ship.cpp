#include "game/enemies/captured_ship.h"

#include "game/core/constants.h"
#include "game/core/portable_math.h"
#include "game/enemies/enemy.h"
#include "game/enemies/path.h"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

namespace zb {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double CAPTURE_RATE = 0.4; // progress per s: 2.5 s from the beam to the boss
constexpr double RELEASE_RATE = 1.2; // progress per s: about 0.83 s back to the fighter
constexpr double LAG_GAIN = 12; // target lag per px the boss moved this frame
constexpr double LAG_FOLLOW = 5; // per s: how fast the lag closes on its target

} // namespace

std::string_view stateName(CapturedShipState state)
{
    constexpr std::array<std::string_view, 4> names = { "capturing", "attached", "releasing", "rescued" };
    return names[static_cast<std::size_t>(state)];
}

CapturedShip::CapturedShip(double fighterX, double fighterY, Enemy& capturingBoss)
    : x(fighterX)
    , y(fighterY)
    , boss(&capturingBoss)
    , captureStartX(fighterX)
    , captureStartY(fighterY)
    , _prevBossX(capturingBoss.x)
    , _prevBossY(capturingBoss.y)
{
}

void CapturedShip::update(double dt, double playerX, double playerY)
{
    if (!alive)
        return;
    switch (state) {
    case CapturedShipState::Capturing:
        updateCapturing(dt);
        break;
    case CapturedShipState::Attached:
        updateAttached(dt);
        break;
    case CapturedShipState::Releasing:
        updateReleasing(dt, playerX, playerY);
        break;
    case CapturedShipState::Rescued:
        break;
    }
}

void CapturedShip::updateCapturing(double dt)
{
    assert(boss && "a ship being drawn up belongs to a boss");
    captureT += dt * CAPTURE_RATE;
    const double bx = boss->x;
    const double by = boss->y + GameConstants.CAPTURED_SHIP_Y_OFFSET;
    if (captureT >= 1) {
        state = CapturedShipState::Attached;
        x = bx;
        y = by;
        z = boss->z;
        rotation = 0;
        return;
    }
    if (captureT < 0.2) {
        // A wobbling slide along the fighter's row until it is under the boss.
        const double u = captureT / 0.2;
        x = captureStartX + (bx - captureStartX) * smoothstep(u);
        y = captureStartY;
        z = 0;
        rotation = pm::sin(2 * PI * u) * 0.3;
        return;
    }
    // An accelerating, spinning climb; the spin stops at once on attaching, which reads as a snap into place.
    const double u = (captureT - 0.2) / 0.8;
    x = bx + pm::sin(4 * PI * u) * 6 * (1 - u);
    y = captureStartY + (by - captureStartY) * u * u;
    z = boss->z * u * u;
    rotation = u * 6 * PI * (1.2 - 0.4 * u);
}

void CapturedShip::updateAttached(double dt)
{
    assert(boss && "an attached ship rides on a boss");
    const double dx = boss->x - _prevBossX;
    const double dy = boss->y - _prevBossY;
    _prevBossX = boss->x;
    _prevBossY = boss->y;
    const double k = LAG_FOLLOW * dt;
    _swayX += (-LAG_GAIN * dx - _swayX) * k;
    _swayY += (-LAG_GAIN * dy - _swayY) * k;
    // The lag is tracked all along so it is already settled when a dive begins, but only a diving boss shows it: a
    // boss swaying in formation or flying home carries its ship rigidly.
    double ox = 0;
    double oy = 0;
    rotation = 0;
    if (boss->isDiving()) {
        ox = _swayX;
        oy = _swayY;
        rotation = -0.02 * ox;
    }
    x = boss->x + ox;
    y = boss->y + GameConstants.CAPTURED_SHIP_Y_OFFSET + oy;
    z = boss->z;
}

void CapturedShip::updateReleasing(double dt, double playerX, double playerY)
{
    releaseT += dt * RELEASE_RATE;
    if (releaseT >= 1) {
        // It docks where the fighter is now, not where the last frame of the flight left it a few px short.
        state = CapturedShipState::Rescued;
        x = playerX;
        y = playerY;
        z = 0;
        rotation = 0;
        return;
    }
    const double e = smoothstep(releaseT);
    x = releaseStartX + (playerX - releaseStartX) * e;
    y = releaseStartY + (playerY - releaseStartY) * e;
    z = releaseStartZ * (1 - e);
    rotation = (1 - e) * 2 * PI;
}

void CapturedShip::release()
{
    state = CapturedShipState::Releasing;
    releaseStartX = x;
    releaseStartY = y;
    releaseStartZ = z;
    releaseT = 0;
    boss = nullptr;
}

} // namespace zb
