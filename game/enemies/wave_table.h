#pragma once

#include "game/enemies/enemy.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

// The wave table: eight formation layouts in ten positions (5 and 10 stay empty), and the rule that turns a wave
// number into a layout, a cycle and the speeds of that wave.

namespace zb {

struct WaveEntry
{
    int row;
    int col;
    EnemyType type;
};

inline constexpr std::size_t WAVE_SIZE = 40; // enemies in every normal wave

struct WaveLayout
{
    std::array<WaveEntry, WAVE_SIZE> enemies; // in entrance order: bottom rows first, the top row last
    double diveInterval; // ms between sorties before the cycle's speed-up
    double entranceSpeed; // entrance path progress per s before the cycle's speed-up
};

namespace wave_table_detail {

struct TypeOverride
{
    int row;
    int col;
    EnemyType type;
};

// Rows 4 and 3 full, rows 2 and 1 without their outer columns, row 0 the middle four: grunts at the bottom,
// attackers in the middle, bosses on top, with the overrides applied.
constexpr WaveLayout layout(double diveInterval, double entranceSpeed, std::initializer_list<TypeOverride> overrides)
{
    WaveLayout result { {}, diveInterval, entranceSpeed };
    constexpr struct
    {
        int row, firstCol, lastCol;
        EnemyType type;
    } bands[] = {
        { 4, 0, 9, EnemyType::Grunt },
        { 3, 0, 9, EnemyType::Grunt },
        { 2, 1, 8, EnemyType::Attacker },
        { 1, 1, 8, EnemyType::Attacker },
        { 0, 3, 6, EnemyType::Boss },
    };
    std::size_t i = 0;
    for (const auto& band : bands)
        for (int col = band.firstCol; col <= band.lastCol; ++col)
            result.enemies[i++] = { band.row, col, band.type };
    for (const auto& o : overrides)
        for (auto& entry : result.enemies)
            if (entry.row == o.row && entry.col == o.col)
                entry.type = o.type;
    return result;
}

// One row per table position; overrides as { row, col, type }.
constexpr std::array<std::optional<WaveLayout>, 10> build()
{
    using enum EnemyType;
    return { {
        layout(4500, 0.38, {}),
        layout(4200, 0.40, { { 0, 4, Commander }, { 0, 5, Commander } }),
        layout(4000, 0.40, { { 0, 4, Commander }, { 0, 5, Commander }, { 2, 4, Spinner }, { 2, 5, Spinner } }),
        layout(3800, 0.42, { { 1, 3, Spinner }, { 1, 6, Spinner }, { 2, 2, Spinner }, { 2, 7, Spinner } }),
        std::nullopt,
        layout(3600, 0.42, { { 1, 2, Spinner }, { 1, 7, Spinner }, { 2, 3, Bomber }, { 2, 6, Bomber } }),
        layout(3400, 0.44,
            { { 0, 4, Commander }, { 0, 5, Commander }, { 1, 3, Guardian }, { 1, 6, Guardian }, { 1, 4, Spinner },
                { 1, 5, Spinner }, { 2, 1, Phantom }, { 2, 8, Phantom }, { 2, 4, Bomber }, { 2, 5, Bomber },
                { 4, 0, Swarm }, { 4, 9, Swarm } }),
        layout(3200, 0.44,
            { { 0, 4, Commander }, { 0, 5, Commander }, { 1, 1, Spinner }, { 1, 8, Spinner }, { 1, 3, Guardian },
                { 1, 6, Guardian }, { 2, 2, Bomber }, { 2, 7, Bomber }, { 3, 2, Swarm }, { 3, 7, Swarm },
                { 3, 4, Phantom }, { 3, 5, Phantom } }),
        layout(2800, 0.46,
            { { 1, 1, Guardian }, { 1, 8, Guardian }, { 1, 3, Spinner }, { 1, 6, Spinner }, { 2, 1, Bomber },
                { 2, 8, Bomber }, { 3, 0, Spinner }, { 3, 9, Spinner }, { 3, 3, Phantom }, { 3, 6, Phantom },
                { 4, 3, Swarm }, { 4, 6, Swarm } }),
        std::nullopt,
    } };
}

} // namespace wave_table_detail

// Position p of the table is WAVE_TABLE[p - 1]; positions 5 and 10 are empty.
inline constexpr std::array<std::optional<WaveLayout>, 10> WAVE_TABLE = wave_table_detail::build();

// Waves 5, 10, 15, ... are challenge stages.
constexpr bool isChallengeWave(int waveNumber)
{
    return waveNumber > 0 && waveNumber % 5 == 0;
}

// What the table and the cycle make of one normal wave.
struct WaveParameters
{
    int tablePosition; // 1..10
    int cycle; // completed passes through the eight layouts
    double speedMultiplier; // factor
    double diveInterval; // ms
    double entranceSpeed; // entrance path progress per s
    int bossBehavior; // behaviorType of every boss, 0..3
};

// For waveNumber >= 1. Challenge waves take their turn in the count without using a layout, so wave 6 flies the
// sixth layout (position 7) and position 6 first appears in wave 13.
WaveParameters waveParameters(int waveNumber);

} // namespace zb
