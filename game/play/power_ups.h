#pragma once

#include "game/enemies/enemy.h"
#include "game/play/bullet.h"
#include "game/play/ufo.h"

#include <span>
#include <string>
#include <string_view>

// The rules of the power-ups a saucer kill grants, kept apart from the scene that runs them: which kind is chosen,
// what its banner says, when a shot brings the saucer down, how magnetic shots steer and what the indicator line
// reads. The timers themselves live in the game scene.

namespace zb {

class Random;

// In the order of the choice list.
enum class PowerUpKind { ExtraShip, RapidFire, Shield, Slowdown, Magnet, TimeFreeze };
inline constexpr int POWER_UP_KIND_COUNT = 6;

// "extraShip", "rapidFire", ...: the kind's name in logs and tests.
std::string_view powerUpName(PowerUpKind kind);

// The text the power-up line shows when the kind is won: "EXTRA SHIP", "RAPID FIRE", ...
std::string_view powerUpBanner(PowerUpKind kind);

// One of the six with equal chance; a fighter that already holds 3 ships or more gets one of the other five instead
// of an extra ship, again with equal chance.
PowerUpKind choosePowerUp(Random& random, int lives);

// A shot's last move reaches the saucer: within UFO_HIT_RADIUS + 4 px of its centre, on the field as it is, with no
// perspective (the saucer flies at the fighter's depth, near enough).
bool shotHitsUfo(const Ufo& ufo, const Bullet& shot);

// Turns every alive shot of the fighter sideways towards the x of the nearest enemy in play (alive and not
// "queued"; depth ignored) at MAGNET_STRENGTH px/s, or straight up when level with it. With no enemy in play the
// shots keep their sideways speed. The new speed takes effect at the next move.
void steerMagnetShots(std::span<Bullet> shots, std::span<const Enemy> enemies);

// The timers the indicator line reads, in ms; 0 when off.
struct PowerUpClocks
{
    double rapidFire = 0;
    double slowdown = 0;
    double magnet = 0;
    double timeFreeze = 0;
};

// The running power-ups in a fixed order, with the whole seconds left, two spaces apart: "RAPID 9s  SHIELD".
// Empty when none runs.
std::string powerUpIndicator(const PowerUpClocks& clocks, bool shieldActive);

} // namespace zb
