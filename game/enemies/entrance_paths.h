#pragma once

#include "game/enemies/path.h"

#include <array>

// The entrance paths: nine ways of flying in from outside the field to a formation slot. Each builder takes the slot's
// position at the start of the wave (sx, sy) and a variation v that spreads the members of one group apart. Every
// path ends at (sx, sy, FORMATION_Z); the enemy itself steers onto the live, swaying slot over the last 15 %.

namespace zb {

using EntrancePathBuilder = Path (*)(double sx, double sy, double v);

Path arcFromLeft(double sx, double sy, double v);
Path arcFromRight(double sx, double sy, double v);
Path dropFromTop(double sx, double sy, double v);
Path spiralIn(double sx, double sy, double v);
Path swoopIn(double sx, double sy, double v);
Path corkscrewIn(double sx, double sy, double v);
Path overheadArc(double sx, double sy, double v);
Path loopUp(double sx, double sy, double v);
Path crossIn(double sx, double sy, double v);

// Indexed by (entrance group + wave number) mod 9, so each wave shifts the sequence by one.
inline constexpr std::array<EntrancePathBuilder, 9> ENTRANCE_PATHS = {
    arcFromLeft,
    arcFromRight,
    dropFromTop,
    spiralIn,
    swoopIn,
    corkscrewIn,
    overheadArc,
    loopUp,
    crossIn,
};

} // namespace zb
