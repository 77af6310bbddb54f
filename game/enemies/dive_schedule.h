#pragma once

#include "game/enemies/enemy.h"
#include "game/enemies/path.h"

// The rules that pace and shape the sorties of a normal wave, as small pure functions of the wave number w, the
// cycle's speed multiplier sm and the enemy. The wave director applies them (WaveSystem::update); they are kept apart
// so the difficulty curve can be read, and tested, as one table.

namespace zb {

struct PerformanceProfile
{
    double accuracy = 0; // 0..1, hits per shot over the last window
    double timeAlive = 0; // s since the fighter was last destroyed
};

// Shortens the dive interval for a player who is doing well: 0.6, 0.75 or 1.
double paceFactor(const PerformanceProfile& profile);

// Chance that a sortie tries a group dive (no dual fighter): 0 before wave 8, up to 0.45 from wave 18, and 0.05 more
// (never above 0.6) while the pace factor is below 0.8.
double groupDiveChance(int w, double paceFactor);

// Divers a sortie aims for (p); it sends p with chance 0.3, otherwise max(1, p - 1).
int diversPerSortie(int w);

// Shots a diving enemy of an ordinary type fires per dive (a); the per-type budget is shotBudget.
int shotsPerDive(int w);
int shotBudget(EnemyType type, int w);

// Chance that a boss holding no captured ship is preferred as the first diver of a sortie.
double bossPreferenceChance(int behaviorType);

// Boss behaviour 1 shortens the beam: BEAM_DURATION x 0.8, whole milliseconds.
double shortenedBeamDuration();

// The dive of an ordinary diver: its path progress per second and the path built from its position now.
struct DivePlan
{
    Path path;
    double speed; // path progress per s
};

// The risk multiplier matters only to a boss of behaviour 3, which dives faster while it is above 2.
DivePlan ordinaryDive(const Enemy& diver, int w, double sm, double riskMultiplier, double playerX);

inline constexpr double SWARM_ESCORT_SPEED = 0.28; // x sm, path progress per s
inline constexpr double COMMANDER_ESCORT_SPEED = 0.22; // x sm, path progress per s

// Group members all fly at this speed, whatever their type.
double groupDiveSpeed(double sm);

} // namespace zb
