#pragma once

#include "platform/base/random.h"
#include "platform/gfx/color.h"
#include "platform/gfx/graphics_layer.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

// Bursts of line debris where something was destroyed, hit or deflected. A vector burst is a ring of streaks that fly
// outwards, slow down and fade; a CRT burst is a twelve-ray star that jumps outwards in three steps and never moves
// smoothly, as a low-resolution raster would show it. Each burst keeps the style it was spawned in.

namespace zb {

struct ExplosionParticle
{
    double x; // px, head of the streak; stays at the spawn point in the CRT style
    double y; // px
    double vx; // px/s; only the direction counts in the CRT style
    double vy; // px/s
    Color color; // the burst's brightened colour
    double length; // streak length factor
};

struct Explosion
{
    std::vector<ExplosionParticle> particles;
    double elapsed = 0; // ms, age of the burst
    bool crt = false; // style, fixed at spawn
    double ox = 0; // px, spawn point
    double oy = 0; // px
};

// Each of red, green and blue times 1.3, capped at 255 and truncated: 0x44 becomes 0x58, 0xFF stays.
Color brightenColor(Color color);

class ExplosionRenderer
{
public:
    static constexpr int DEFAULT_PARTICLE_COUNT = 14; // particles of a vector burst when the caller gives no count
    static constexpr double PARTICLE_SPEED = 220; // px/s, base speed
    static constexpr double VECTOR_LIFETIME_MS = 900; // ms
    static constexpr double VECTOR_DRAG = 0.98; // speed factor per update call
    static constexpr double STREAK_LENGTH = 40; // px at length factor 1 and base speed
    static constexpr float STREAK_WIDTH = 2.5f; // px
    static constexpr double CRT_LIFETIME_MS = 250; // ms
    static constexpr double CRT_RAY_SPEED = PARTICLE_SPEED * 0.65; // px/s; gives the rays their directions only
    static constexpr int CRT_RAY_COUNT = 12;
    static constexpr double CRT_RING_SPEED = 95; // px/s
    static constexpr double CRT_RADIUS = CRT_RING_SPEED * CRT_LIFETIME_MS / 1000; // px, outer radius: 23.75
    static constexpr std::array<double, 3> CRT_STAGE_RADII = { 0.15, 0.55, 1.0 }; // fractions of CRT_RADIUS
    static constexpr std::array<float, 3> CRT_STAGE_ALPHAS = { 1.0f, 0.8f, 0.45f };
    static constexpr double CRT_DASH_BASE = 4; // px, dash length at stage 0
    static constexpr double CRT_DASH_STEP = 3; // px added per stage
    static constexpr float CRT_LINE_WIDTH = 3.0f; // px
    // Opacity a burst never exceeds while flashing is reduced: the same streaks and rays, without the bright pop
    // of their first frames.
    static constexpr float REDUCED_FLASH_ALPHA = 0.5f;
    // Every burst's storage starts with room for the fighter's burst, the largest the game spawns, so reused bursts
    // rarely need to grow.
    static constexpr std::size_t PARTICLE_RESERVE = 20;

    // The random source is the scene's and must outlive the renderer.
    explicit ExplosionRenderer(Random& random);

    bool crtMode = false; // style of bursts spawned from now on
    bool reduceFlashing = false; // every live burst drawn at no more than REDUCED_FLASH_ALPHA

    // Appends one burst at (x, y) px. The count is the number of streaks of a vector burst (a negative count makes
    // none); a CRT burst always has twelve rays.
    void spawn(double x, double y, Color color, int count = DEFAULT_PARTICLE_COUNT);

    // Ages and moves the bursts by deltaMs of unscaled frame time, and drops those that reached their lifetime.
    void update(double deltaMs);

    // Strokes every live burst in spawn order onto the layer; meant for the scene's additive line layer.
    void draw(GraphicsLayer& layer) const;

    // The live bursts, in spawn order.
    std::span<const Explosion> explosions() const { return { m_explosions.data(), m_liveCount }; }

private:
    Explosion& acquire();
    void drawVector(GraphicsLayer& layer, const Explosion& burst) const;
    void drawCrt(GraphicsLayer& layer, const Explosion& burst) const;

    Random* m_random;
    // The first m_liveCount entries are the live bursts in spawn order; the rest are finished ones kept with their
    // particle storage, so that a warm renderer spawns and drops bursts without touching the heap.
    std::vector<Explosion> m_explosions;
    std::size_t m_liveCount = 0;
};

} // namespace zb
