#pragma once

#include "game/core/glow.h"

#include <array>
#include <span>
#include <string_view>

// The eleven wireframe models: the fighter, the nine enemy types and the bonus saucer. Model units: x right,
// y down (the nose has negative y), z a depth offset that the flat drawing ignores. Drawn nose up around the
// object's projected position by transformModel, each edge in the colour its flag selects.

namespace zb {

struct NamedModel
{
    std::string_view type; // enemy type name, lower case
    std::span<const Segment3> edges;
};

// Colour flags: enemy and saucer edges use the first colour at 0 and the second at 1. Fighter edges use
// PLAYER_WHITE at 1 (hull, nose, wings), PLAYER_BLUE at 2 (cockpit, engine pods), PLAYER_RED at 3 (tail).
extern const std::span<const Segment3> PlayerShipModel;
extern const std::span<const Segment3> UfoModel;

// Exactly the nine enemy types, in the order the ship viewer lists them.
extern const std::array<NamedModel, 9> ShipModels;

// The model of an enemy type, or an empty list for a type that has none (such an enemy is not drawn).
std::span<const Segment3> shipModel(std::string_view type);

} // namespace zb
