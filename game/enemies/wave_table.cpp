#include "game/enemies/wave_table.h"

#include <algorithm>
#include <cassert>

namespace zb {
namespace {

// The table positions that hold a layout, in the order the waves use them.
constexpr std::array<int, 8> LAYOUT_POSITIONS = { 1, 2, 3, 4, 6, 7, 8, 9 };

} // namespace

WaveParameters waveParameters(int waveNumber)
{
    assert(waveNumber >= 1);
    const int index = (waveNumber - 1) % 8;
    const int cycle = (waveNumber - 1) / 8;
    const int position = LAYOUT_POSITIONS[static_cast<std::size_t>(index)];
    const WaveLayout& layout = *WAVE_TABLE[static_cast<std::size_t>(position - 1)];
    const double speedMultiplier = 1 + 0.18 * cycle;
    return {
        position,
        cycle,
        speedMultiplier,
        std::max(1200.0, layout.diveInterval - 450.0 * cycle),
        layout.entranceSpeed * speedMultiplier,
        ((waveNumber - 1) / 3) % 4,
    };
}

} // namespace zb
