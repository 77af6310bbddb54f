/*
 * Turns wave number, speed multiplier and enemy state into the numbers that pace and shape a
 * sortie. Everything here is pure and reads no shared state. ordinaryDive takes the pattern index
 * from the type and the parity of wave plus column. It pairs the built path with a speed that
 * grows linearly with sm.
 */
#include "game/enemies/dive_schedule.h"

#include "game/core/constants.h"
#include "game/enemies/dive_paths.h"

#include <algorithm>
#include <cmath>

namespace zb {
namespace {

bool evenSum(int a, int b)
{
    return (a + b) % 2 == 0;
}

const DivePathBuilder& pattern(int index)
{
    // index must not be negative: a negative remainder would become a huge index after the cast.
    // Every caller here passes sums of row, column and wave.
    return DIVE_PATTERNS[static_cast<std::size_t>(index % 8)];
}

double bossDiveSpeed(const Enemy& boss, double sm, double riskMultiplier)
{
    // At sm = 1 this gives 0.17. The multipliers compound: phase 2 with behaviour 1 gives 0.17 x
    // 1.15 x 1.1, about 0.215.
    double speed = 0.14 + 0.03 * sm;
    if (boss.bossPhase == 2)
        speed *= 1.15;
    if (boss.behaviorType == 1)
        speed *= 1.1;
    if (boss.behaviorType == 3 && riskMultiplier > 2)
        speed *= 1.15;
    return speed;
}

} // namespace

double paceFactor(const PerformanceProfile& profile)
{
    // The stricter test comes first. Accuracy 0.8 with 25 s alive gives 0.75, because the time is
    // not over 35.
    if (profile.accuracy > 0.75 && profile.timeAlive > 35)
        return 0.6;
    if (profile.accuracy > 0.65 && profile.timeAlive > 20)
        return 0.75;
    return 1;
}

double groupDiveChance(int w, double pace)
{
    double q = 0;
    if (w >= 18)
        q = 0.45;
    else if (w >= 12)
        q = 0.35;
    else if (w >= 9)
        q = 0.2;
    else if (w == 8)
        q = 0.1;
    // For example, w = 10 with pace 0.75 gives 0.2 + 0.05 = 0.25.
    if (pace < 0.8)
        q = std::min(0.6, q + 0.05);
    return q;
}

int diversPerSortie(int w)
{
    if (w >= 18)
        return 4;
    if (w >= 9)
        return 3;
    if (w >= 4)
        return 2;
    return 1;
}

int shotsPerDive(int w)
{
    // One shot at w = 0 to 2, 3 at w = 7, and capped at 6 from w = 15.
    return std::min(6, 1 + w / 3);
}

int shotBudget(EnemyType type, int w)
{
    const int a = shotsPerDive(w);
    switch (type) {
    case EnemyType::Grunt:
    case EnemyType::Attacker:
    case EnemyType::Spinner:
    case EnemyType::Phantom:
    case EnemyType::Boss:
    case EnemyType::Commander:
        return a;
    case EnemyType::Swarm:
        // Swarm fires one fewer but never fewer than 1. At w = 7 (a = 3), Swarm gets 2, Bomber 4
        // and Guardian 0.
        return std::max(1, a - 1);
    case EnemyType::Bomber:
        return a + 1;
    case EnemyType::Guardian:
        return 0;
    }
    return a;
}

double bossPreferenceChance(int behaviorType)
{
    // 0.45 by default, 0.70 for behaviour 1 and 0.60 for behaviour 2.
    return 0.45 + (behaviorType == 1 ? 0.25 : 0) + (behaviorType == 2 ? 0.15 : 0);
}

double shortenedBeamDuration()
{
    return std::round(GameConstants.BEAM_DURATION * 0.8);
}

DivePlan ordinaryDive(const Enemy& diver, int w, double sm, double riskMultiplier, double playerX)
{
    const double x = diver.x;
    const double y = diver.y;
    // Parity of wave plus column picks between two patterns, so neighbouring columns alternate and
    // the choice flips each wave.
    const bool even = evenSum(w, diver.col);
    switch (diver.type) {
    case EnemyType::Grunt:
        // The sum steps through all eight patterns as row, column or wave change.
        return { pattern(diver.row + diver.col + w)(x, y, playerX), 0.16 + 0.03 * sm };
    case EnemyType::Swarm:
        return { pattern(even ? 1 : 7)(x, y, playerX), 0.2 + 0.04 * sm };
    case EnemyType::Attacker: {
        // Sweep, direct, feint and swerve in turn, picked by (col + w) mod 4.
        constexpr int byColumn[4] = { 0, 1, 6, 7 };
        return { pattern(byColumn[(diver.col + w) % 4])(x, y, playerX), 0.18 + 0.04 * sm };
    }
    case EnemyType::Bomber:
        return { pattern(even ? 0 : 5)(x, y, playerX), 0.12 + 0.03 * sm };
    case EnemyType::Spinner:
        return { pattern(even ? 3 : 4)(x, y, playerX), 0.18 + 0.04 * sm };
    case EnemyType::Phantom:
        return { pattern(even ? 2 : 6)(x, y, playerX), 0.17 + 0.03 * sm };
    case EnemyType::Guardian:
        return { guardianDive(x, y, playerX), 0.12 + 0.03 * sm };
    case EnemyType::Commander:
        return { pattern(diver.row + diver.col + w)(x, y, playerX), 0.17 + 0.03 * sm };
    case EnemyType::Boss:
        return { pattern(even ? 0 : 7)(x, y, playerX), bossDiveSpeed(diver, sm, riskMultiplier) };
    }
    // Reached only by a type outside the enum.
    return { directDive(x, y, playerX), 0.16 + 0.03 * sm };
}

double groupDiveSpeed(double sm)
{
    return 0.14 + 0.04 * sm;
}

} // namespace zb
