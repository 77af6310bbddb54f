#pragma once

#include "game/core/glow.h"
#include "game/effects/mulberry32.h"

#include <array>
#include <optional>
#include <vector>

// The look of a wounded enemy: one or two thin horizontal bands of its wireframe jump sideways and a few lines inside
// them drop out. The pattern holds for a time step of the monotonic clock and is seeded from that step alone, so all
// damaged ships at one level glitch in unison and each pattern stands still for the whole step.

namespace zb {

struct GlitchLevel
{
    double holdMs; // ms one pattern holds
    int bandMin; // bands, inclusive
    int bandMax; // bands, inclusive
    double heightMin; // px
    double heightMax; // px
    double dispMin; // px, magnitude of the sideways shift
    double dispMax; // px
    double skipChance; // 0..1, per line inside a band
};

// Indexed by damage level; level 0 has no entry because an unhurt ship does not glitch.
inline constexpr std::array<std::optional<GlitchLevel>, 3> GLITCH_LEVELS = { {
    std::nullopt,
    GlitchLevel { 120, 1, 1, 4, 7, 2, 5, 0.05 },
    GlitchLevel { 80, 1, 2, 5, 9, 3, 7, 0.1 },
} };

inline constexpr int MAX_GLITCH_BANDS = 2;

struct GlitchBand
{
    double top; // px, screen y of the upper edge
    double bot; // px, screen y of the lower edge
    double dx; // px, sideways shift of the lines inside
};

// The bands of one time step around a ship whose vertical middle is mid, and the generator as the bands left it:
// the per-line drop draws continue from there.
struct GlitchPattern
{
    const GlitchLevel* level;
    std::array<GlitchBand, MAX_GLITCH_BANDS> bands;
    int bandCount; // the first bandCount bands are used, in creation order
    Mulberry32 random;
};

// Levels above the last entry look like the last entry; nullopt for a level without a glitch.
std::optional<GlitchPattern> glitchPattern(int level, double nowMs, double mid);

// Shifts the lines inside the bands and drops some of them, in place, for a ship's segments after transformModel and
// before stroking. Bands are screen pixels: they do not scale with the ship. nowMs is the monotonic clock. Does not
// allocate.
void applyDamageGlitch(std::vector<ScreenSegment>& segments, int level, double nowMs);

} // namespace zb
