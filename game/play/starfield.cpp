/*
 * Builds the starfield from the layer table, moves it down each update and strokes every star as a
 * streak. Creation and wrapping draw from the same Random, so how many numbers they take depends
 * on the star count and on how many stars wrap.
 */
#include "game/play/starfield.h"

#include "game/core/constants.h"
#include "platform/base/random.h"

namespace zb {
namespace {

double between(Random& random, double from, double to)
{
    // Scales random.next() linearly onto the range: for example, 0.5 between 0.25 and 0.45 gives
    // 0.35.
    return from + random.next() * (to - from);
}

} // namespace

std::vector<Star> createStarfield(Random& random)
{
    const auto& k = GameConstants;
    std::vector<Star> stars;
    for (const StarLayer& layer : STAR_LAYERS) {
        for (int i = 0; i < layer.count; ++i) {
            Star star {};
            star.x = between(random, k.FIELD_LEFT, k.FIELD_RIGHT);
            star.y = between(random, k.FIELD_TOP, k.FIELD_BOTTOM);
            star.speed = layer.speed;
            star.brightness = between(random, layer.brightnessFrom, layer.brightnessTo);
            star.size = between(random, layer.sizeFrom, layer.sizeTo);
            star.color = STAR_PALETTE[static_cast<std::size_t>(random.below(static_cast<int>(STAR_PALETTE.size())))];
            stars.push_back(star);
        }
    }
    return stars;
}

void updateStarfield(std::span<Star> stars, double dt, Random& random)
{
    const auto& k = GameConstants;
    for (Star& star : stars) {
        star.y += star.speed * dt;
        if (star.y > k.FIELD_BOTTOM) {
            // Any overshoot past the bottom is dropped rather than carried over to the top.
            star.y = k.FIELD_TOP;
            star.x = between(random, k.FIELD_LEFT, k.FIELD_RIGHT);
        }
    }
}

void drawStarfield(GraphicsLayer& layer, std::span<const Star> stars)
{
    for (const Star& star : stars) {
        layer.lineStyle(static_cast<float>(star.size), star.color, static_cast<float>(star.brightness));
        layer.beginPath();
        layer.moveTo(static_cast<float>(star.x), static_cast<float>(star.y));
        // The streak's length is speed times STAR_STREAK_TIME: a near star at 85 px/s gives 6.8
        // px.
        layer.lineTo(static_cast<float>(star.x), static_cast<float>(star.y + star.speed * STAR_STREAK_TIME));
        layer.strokePath();
    }
}

} // namespace zb
