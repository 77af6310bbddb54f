/*
 * Implements the power-up rules as free functions over the game's shots, enemies and saucer: name
 * and banner lookups by kind, a random choice that skips the extra ship for a full hangar, a swept
 * hit test against the saucer, magnet steering, and the indicator line built by two local helpers.
 */
#include "game/play/power_ups.h"

#include "game/play/collision_system.h"
#include "platform/base/random.h"

#include <cmath>
#include <limits>

namespace zb {
namespace {

constexpr double UFO_SHOT_MARGIN = 4; // px added to the saucer's radius for the shot's own size

// Items are joined with two spaces; the first item gets none.
void appendItem(std::string& line, std::string_view item)
{
    if (!line.empty())
        line += "  ";
    line += item;
}

void appendTimed(std::string& line, std::string_view label, double ms)
{
    // A stopped timer (0 or below) adds nothing to the line.
    if (ms <= 0)
        return;
    // Seconds are rounded up, so a running timer never reads 0s: 8200 ms gives ceil(8.2) = 9,
    // "RAPID 9s".
    appendItem(line, std::string(label) + std::to_string(static_cast<long long>(std::ceil(ms / 1000))) + "s");
}

} // namespace

std::string_view powerUpName(PowerUpKind kind)
{
    switch (kind) {
    case PowerUpKind::ExtraShip:
        return "extraShip";
    case PowerUpKind::RapidFire:
        return "rapidFire";
    case PowerUpKind::Shield:
        return "shield";
    case PowerUpKind::Slowdown:
        return "slowdown";
    case PowerUpKind::Magnet:
        return "magnet";
    case PowerUpKind::TimeFreeze:
        return "timeFreeze";
    }
    // Reached only for a value outside the six kinds.
    return "";
}

std::string_view powerUpBanner(PowerUpKind kind)
{
    switch (kind) {
    case PowerUpKind::ExtraShip:
        return "EXTRA SHIP";
    case PowerUpKind::RapidFire:
        return "RAPID FIRE";
    case PowerUpKind::Shield:
        return "SHIELD";
    case PowerUpKind::Slowdown:
        return "SLOWDOWN";
    case PowerUpKind::Magnet:
        return "MAGNET";
    case PowerUpKind::TimeFreeze:
        return "TIME FREEZE";
    }
    return "";
}

PowerUpKind choosePowerUp(Random& random, int lives)
{
    // Truncating next() times the kind count gives an enum index: 0.55 * 6 = 3.3 picks 3,
    // Slowdown.
    const auto pick = static_cast<int>(random.next() * POWER_UP_KIND_COUNT);
    // The extra ship is kept only while lives is below START_LIVES; any other pick is kept as it
    // is.
    if (pick != static_cast<int>(PowerUpKind::ExtraShip) || lives < GameConstants.START_LIVES)
        return static_cast<PowerUpKind>(pick);
    // A full hangar: one of the five others, in list order after the extra ship.
    return static_cast<PowerUpKind>(1 + static_cast<int>(random.next() * (POWER_UP_KIND_COUNT - 1)));
}

bool shotHitsUfo(const Ufo& ufo, const Bullet& shot)
{
    const double reach = GameConstants.UFO_HIT_RADIUS + UFO_SHOT_MARGIN;
    // Measuring to the segment from the shot's previous position to its current one catches a fast
    // shot that crossed the saucer between frames.
    return distanceToSegmentSquared(ufo.x, ufo.y, shot.prevX, shot.prevY, shot.x, shot.y) <= reach * reach;
}

void steerMagnetShots(std::span<Bullet> shots, std::span<const Enemy> enemies)
{
    const double strength = GameConstants.MAGNET_STRENGTH;
    for (Bullet& shot : shots) {
        if (!shot.alive || !shot.isPlayer)
            continue;
        const Enemy* nearest = nullptr;
        // Squared distances order the enemies the same way as real distances, with no square root.
        double best = std::numeric_limits<double>::infinity();
        for (const Enemy& enemy : enemies) {
            if (!enemy.alive || enemy.state == EnemyState::Queued)
                continue;
            const double dx = enemy.x - shot.x, dy = enemy.y - shot.y;
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                nearest = &enemy;
            }
        }
        if (!nearest)
            continue;
        // Only vx changes; the shot's vertical speed is left as it is.
        shot.vx = nearest->x > shot.x ? strength : nearest->x < shot.x ? -strength : 0.0;
    }
}

std::string powerUpIndicator(const PowerUpClocks& clocks, bool shieldActive)
{
    std::string line;
    appendTimed(line, "RAPID ", clocks.rapidFire);
    appendTimed(line, "SLOW ", clocks.slowdown);
    if (shieldActive)
        appendItem(line, "SHIELD");
    appendTimed(line, "MAGNET ", clocks.magnet);
    appendTimed(line, "FREEZE ", clocks.timeFreeze);
    return line;
}

} // namespace zb
