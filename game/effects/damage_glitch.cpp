#include "game/effects/damage_glitch.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace zb {
namespace {

constexpr int limitedLevel(int level)
{
    return std::min(level, static_cast<int>(GLITCH_LEVELS.size()) - 1);
}

// A loop rather than std::ranges::all_of, which the browser build's standard library lacks.
constexpr bool glitchLevelsValid()
{
    for (const std::optional<GlitchLevel>& entry : GLITCH_LEVELS)
        if (entry && (entry->bandMin < 1 || entry->bandMax > MAX_GLITCH_BANDS || entry->bandMin > entry->bandMax))
            return false;
    return true;
}
static_assert(glitchLevelsValid());

// floor(nowMs / holdMs) * 7919 + level * 131, reduced mod 2^32 exactly for any finite time: the step is reduced
// first (fmod is exact), so a clock far beyond 2^53 ms or a negative one still gives a defined seed.
std::uint32_t stepSeed(double nowMs, double holdMs, int level)
{
    assert(std::isfinite(nowMs));
    double step = std::fmod(std::floor(nowMs / holdMs), 4294967296.0);
    if (step < 0)
        step += 4294967296.0;
    const auto stepBits = static_cast<std::uint32_t>(step);
    return stepBits * 7919u + static_cast<std::uint32_t>(level) * 131u;
}

// The first band, in creation order, whose edges hold m; a midpoint on an edge is inside.
const GlitchBand* bandHolding(const GlitchPattern& pattern, double m)
{
    for (int i = 0; i < pattern.bandCount; ++i) {
        const GlitchBand& band = pattern.bands[static_cast<std::size_t>(i)];
        if (band.top <= m && m <= band.bot)
            return &band;
    }
    return nullptr;
}

} // namespace

std::optional<GlitchPattern> glitchPattern(int level, double nowMs, double mid)
{
    const int l = limitedLevel(level);
    if (l < 0 || !GLITCH_LEVELS[static_cast<std::size_t>(l)])
        return std::nullopt;
    const GlitchLevel& g = *GLITCH_LEVELS[static_cast<std::size_t>(l)];

    GlitchPattern pattern { &g, {}, 0, Mulberry32(stepSeed(nowMs, g.holdMs, l)) };
    Mulberry32& random = pattern.random;
    pattern.bandCount = g.bandMin + static_cast<int>(std::floor(random.next() * (g.bandMax - g.bandMin + 1)));
    // The draw order (centre, height, shift per band) is part of the look: every ship must see the same pattern.
    for (int i = 0; i < pattern.bandCount; ++i) {
        const double centre = mid + (random.next() - 0.5) * 50.0;
        const double height = g.heightMin + random.next() * (g.heightMax - g.heightMin);
        const double raw = (random.next() - 0.5) * 2.0 * g.dispMax;
        // A shift never falls below dispMin in magnitude, so a band always visibly jumps; zero goes left.
        const double dx = raw > 0 ? std::clamp(raw, g.dispMin, g.dispMax) : std::clamp(raw, -g.dispMax, -g.dispMin);
        pattern.bands[static_cast<std::size_t>(i)] = { centre - height / 2.0, centre + height / 2.0, dx };
    }
    return pattern;
}

void applyDamageGlitch(std::vector<ScreenSegment>& segments, int level, double nowMs)
{
    if (segments.empty())
        return;
    double minY = segments.front().y1;
    double maxY = minY;
    for (const ScreenSegment& s : segments) {
        minY = std::min({ minY, s.y1, s.y2 });
        maxY = std::max({ maxY, s.y1, s.y2 });
    }
    std::optional<GlitchPattern> pattern = glitchPattern(level, nowMs, (minY + maxY) / 2.0);
    if (!pattern)
        return;

    // Backwards, so erasing never moves a segment still to be visited, and the drop draws meet the segments in the
    // same order on every ship with the same edge list.
    for (std::size_t i = segments.size(); i-- > 0;) {
        ScreenSegment& s = segments[i];
        const GlitchBand* band = bandHolding(*pattern, (s.y1 + s.y2) / 2.0);
        if (!band)
            continue;
        if (pattern->random.next() < pattern->level->skipChance) {
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            s.x1 += band->dx;
            s.x2 += band->dx;
        }
    }
}

} // namespace zb
