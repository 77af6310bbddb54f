#pragma once

#include "platform/gfx/color.h"
#include "platform/gfx/graphics_layer.h"

#include <array>
#include <span>
#include <vector>

// Three layers of stars drifting down behind the playfield at different speeds, drawn as short streaks.

namespace zb {

class Random;

struct Star
{
    double x; // px
    double y; // px
    double speed; // px/s downwards
    double brightness; // stroke alpha 0..1
    double size; // stroke width, px
    Color color;
};

struct StarLayer
{
    int count;
    double speed; // px/s
    double brightnessFrom, brightnessTo; // alpha
    double sizeFrom, sizeTo; // px
};

// Far, middle, near.
inline constexpr std::array<StarLayer, 3> STAR_LAYERS = { {
    { 40, 22, 0.25, 0.45, 0.5, 0.8 },
    { 30, 48, 0.4, 0.65, 0.7, 1.1 },
    { 15, 85, 0.55, 0.85, 1.0, 1.5 },
} };

// Drawn with equal chance each, so the pale blue that is listed twice comes up twice as often.
inline constexpr std::array<Color, 7> STAR_PALETTE = {
    0x88BBEE,
    0x88BBEE,
    0xAACCFF,
    0xDDEEFF,
    0xFFCCAA,
    0xFFAA88,
    0xAADDFF,
};

inline constexpr double STAR_STREAK_TIME = 0.08; // s of travel a streak shows

// Layer by layer in table order: x, y, brightness, size and colour drawn in that order for each star.
std::vector<Star> createStarfield(Random& random);

// Moves every star down by speed * dt; one that passes the field's bottom starts again at its top at a new x.
void updateStarfield(std::span<Star> stars, double dt, Random& random);

// One plain stroke per star (no glow passes): a vertical streak below the star.
void drawStarfield(GraphicsLayer& layer, std::span<const Star> stars);

} // namespace zb
