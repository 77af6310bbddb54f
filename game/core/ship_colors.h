#pragma once

#include "platform/gfx/color.h"

#include <algorithm>

// The colour shifts an enemy shows in play, as pure functions of its base colour, so that a ship can be drawn in any
// of its looks without an Enemy behind it.

namespace zb {

inline constexpr Color HIT_FLASH_COLOR = 0xFFFFFF;

// Adds to each channel, holding it within 0..255.
constexpr Color shiftChannels(Color c, int dr, int dg, int db)
{
    const auto channel = [c](int shift, int delta) {
        const int v = static_cast<int>((c >> shift) & 0xFFu) + delta;
        return static_cast<Color>(std::clamp(v, 0, 255)) << shift;
    };
    return channel(16, dr) | channel(8, dg) | channel(0, db);
}

// Towards red with the hit points lost: unchanged at 0, one step at 1, two steps from 2 on.
constexpr Color damagedColor(Color base, int damageLevel)
{
    if (damageLevel <= 0)
        return base;
    if (damageLevel == 1)
        return shiftChannels(base, 80, -40, -40);
    return shiftChannels(base, 140, -80, -80);
}

// A boss after its first hit is brightened instead of reddened.
constexpr Color bossPhase2Color(Color base)
{
    return shiftChannels(base, 60, 30, 40);
}

} // namespace zb
