#include "game/enemies/captured_ship.h"

#include "game/enemies/enemy.h"

#include <array>

namespace zb {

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
