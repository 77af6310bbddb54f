/*
 * Checks the wave table's rules. A wave number maps to a layout position, a cycle, a speed
 * multiplier, a dive interval, an entrance speed and a boss behaviour. Every fifth wave is a
 * challenge stage, and the dive interval has a floor. Each layout lists its forty entries in a
 * fixed order with its own types, and positions 5 and 10 are empty.
 */
#include "game/enemies/wave_table.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

struct WaveCase
{
    std::string name;
    int wave;
    int position;
    // Equal to (wave − 1) / 8 in every case: wave 17 gives 2, wave 46 gives 5.
    int cycle;
    // 1 + 0.18 * cycle: cycle 5 gives 1.9, cycle 9 gives 2.62.
    double speedMultiplier;
    // The position's interval minus 450 per cycle, never below 1200: wave 44 is position 4 in
    // cycle 5, 3800 − 2250 = 1550.
    double diveInterval; // ms
    double entranceSpeed; // progress per s
    // In the cases listed it steps through 0 to 3, changing every three waves, e.g. waves 10 to 12
    // give 3 and 13 to 15 give 0.
    int bossBehavior;
};

class WaveParametersTest : public testing::TestWithParam<WaveCase>
{
};

TEST_P(WaveParametersTest, WaveNumberPicksLayoutCycleAndSpeeds)
{
    const WaveCase& c = GetParam();
    // The parameter cases are all normal waves.
    ASSERT_FALSE(isChallengeWave(c.wave));
    const WaveParameters p = waveParameters(c.wave);
    EXPECT_EQ(p.tablePosition, c.position);
    EXPECT_EQ(p.cycle, c.cycle);
    EXPECT_DOUBLE_EQ(p.speedMultiplier, c.speedMultiplier);
    EXPECT_DOUBLE_EQ(p.diveInterval, c.diveInterval);
    EXPECT_NEAR(p.entranceSpeed, c.entranceSpeed, 1e-12);
    EXPECT_EQ(p.bossBehavior, c.bossBehavior);
}

INSTANTIATE_TEST_SUITE_P(Waves, WaveParametersTest,
    testing::Values(WaveCase { "Wave1", 1, 1, 0, 1.0, 4500, 0.38, 0 },
        WaveCase { "Wave2", 2, 2, 0, 1.0, 4200, 0.40, 0 }, WaveCase { "Wave3", 3, 3, 0, 1.0, 4000, 0.40, 0 },
        WaveCase { "Wave4", 4, 4, 0, 1.0, 3800, 0.42, 1 },
        // The challenge stage of wave 5 takes position 6's turn.
        WaveCase { "Wave6", 6, 7, 0, 1.0, 3400, 0.44, 1 }, WaveCase { "Wave7", 7, 8, 0, 1.0, 3200, 0.44, 2 },
        WaveCase { "Wave8", 8, 9, 0, 1.0, 2800, 0.46, 2 }, WaveCase { "Wave9", 9, 1, 1, 1.18, 4050, 0.38 * 1.18, 2 },
        WaveCase { "Wave11", 11, 3, 1, 1.18, 3550, 0.472, 3 }, WaveCase { "Wave12", 12, 4, 1, 1.18, 3350, 0.4956, 3 },
        WaveCase { "Wave13", 13, 6, 1, 1.18, 3150, 0.4956, 0 }, WaveCase { "Wave14", 14, 7, 1, 1.18, 2950, 0.5192, 0 },
        WaveCase { "Wave16", 16, 9, 1, 1.18, 2350, 0.5428, 1 }, WaveCase { "Wave17", 17, 1, 2, 1.36, 3600, 0.5168, 1 },
        WaveCase { "Wave18", 18, 2, 2, 1.36, 3300, 0.544, 1 },
        // 3400 - 5 * 450 = 1150, raised to the floor.
        WaveCase { "Wave46", 46, 7, 5, 1.9, 1200, 0.44 * 1.9, 3 },
        WaveCase { "Wave44StillAboveFloor", 44, 4, 5, 1.9, 1550, 0.42 * 1.9, 2 },
        WaveCase { "Wave73", 73, 1, 9, 2.62, 1200, 0.38 * 2.62, 0 },
        WaveCase { "Wave79", 79, 8, 9, 2.62, 1200, 0.44 * 2.62, 2 }),
    test::CaseName {});

// Wave 0 is not a challenge stage, although it is a multiple of five.
TEST(WaveTableTest, EveryFifthWaveIsAChallengeStage)
{
    for (int wave : { 5, 10, 15, 20, 75 })
        EXPECT_TRUE(isChallengeWave(wave)) << wave;
    for (int wave : { 0, 1, 4, 6, 9, 11, 46, 73 })
        EXPECT_FALSE(isChallengeWave(wave)) << wave;
}

// Wave 58 is position 2 in cycle 7: 4200 − 3150 = 1050, raised to 1200. The loop covers two full
// cycles past wave 73.
TEST(WaveTableTest, FloorIntervalHoldsForEveryNormalWaveFromFiftyEight)
{
    // Wave 57 (position 1 of cycle 7) is the last above the floor; every wave from 73 on is certainly on it.
    EXPECT_EQ(waveParameters(57).diveInterval, 1350);
    for (int wave = 58; wave < 73 + 16; ++wave)
        if (!isChallengeWave(wave)) {
            EXPECT_EQ(waveParameters(wave).diveInterval, 1200) << wave;
        }
}

// A slot whose type departs from usualType for its row.
struct Override
{
    int row;
    int col;
    EnemyType type;
};

struct LayoutCase
{
    std::string name;
    int position;
    std::vector<Override> overrides;
};

class WaveLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

// Row 0 is bosses, rows 1 and 2 attackers, rows 3 and 4 grunts.
EnemyType usualType(int row)
{
    if (row == 0)
        return EnemyType::Boss;
    return row <= 2 ? EnemyType::Attacker : EnemyType::Grunt;
}

// The order is 10 + 10 + 8 + 8 + 4 = 40 entries.
TEST_P(WaveLayoutTest, FillsTheFortySlotsBottomUpWithItsOwnTypes)
{
    const LayoutCase& c = GetParam();
    const auto& layout = WAVE_TABLE[static_cast<std::size_t>(c.position - 1)];
    ASSERT_TRUE(layout.has_value());
    // Rows 4 and 3 in full, rows 2 and 1 from column 1 to 8, row 0 from 3 to 6.
    std::vector<std::pair<int, int>> order;
    for (int col = 0; col <= 9; ++col)
        order.emplace_back(4, col);
    for (int col = 0; col <= 9; ++col)
        order.emplace_back(3, col);
    for (int col = 1; col <= 8; ++col)
        order.emplace_back(2, col);
    for (int col = 1; col <= 8; ++col)
        order.emplace_back(1, col);
    for (int col = 3; col <= 6; ++col)
        order.emplace_back(0, col);
    ASSERT_EQ(order.size(), layout->enemies.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const WaveEntry& entry = layout->enemies[i];
        EXPECT_EQ(entry.row, order[i].first) << i;
        EXPECT_EQ(entry.col, order[i].second) << i;
        EnemyType expected = usualType(entry.row);
        // If a case lists the same slot twice, the later override wins.
        for (const Override& o : c.overrides)
            if (o.row == entry.row && o.col == entry.col)
                expected = o.type;
        // Compares names so that a failure prints readable types.
        EXPECT_EQ(typeName(entry.type), typeName(expected)) << "row " << entry.row << " col " << entry.col;
    }
}

using enum EnemyType;

// Position 1 has no overrides; positions 5 and 10 hold no layout and are not listed.
INSTANTIATE_TEST_SUITE_P(Positions, WaveLayoutTest,
    testing::Values(LayoutCase { "Position1", 1, {} },
        LayoutCase { "Position2", 2, { { 0, 4, Commander }, { 0, 5, Commander } } },
        LayoutCase {
            "Position3", 3, { { 0, 4, Commander }, { 0, 5, Commander }, { 2, 4, Spinner }, { 2, 5, Spinner } } },
        LayoutCase { "Position4", 4, { { 1, 3, Spinner }, { 1, 6, Spinner }, { 2, 2, Spinner }, { 2, 7, Spinner } } },
        LayoutCase { "Position6", 6, { { 1, 2, Spinner }, { 1, 7, Spinner }, { 2, 3, Bomber }, { 2, 6, Bomber } } },
        LayoutCase { "Position7", 7,
            { { 0, 4, Commander }, { 0, 5, Commander }, { 1, 3, Guardian }, { 1, 6, Guardian }, { 1, 4, Spinner },
                { 1, 5, Spinner }, { 2, 1, Phantom }, { 2, 8, Phantom }, { 2, 4, Bomber }, { 2, 5, Bomber },
                { 4, 0, Swarm }, { 4, 9, Swarm } } },
        LayoutCase { "Position8", 8,
            { { 0, 4, Commander }, { 0, 5, Commander }, { 1, 1, Spinner }, { 1, 8, Spinner }, { 1, 3, Guardian },
                { 1, 6, Guardian }, { 2, 2, Bomber }, { 2, 7, Bomber }, { 3, 2, Swarm }, { 3, 7, Swarm },
                { 3, 4, Phantom }, { 3, 5, Phantom } } },
        LayoutCase { "Position9", 9,
            { { 1, 1, Guardian }, { 1, 8, Guardian }, { 1, 3, Spinner }, { 1, 6, Spinner }, { 2, 1, Bomber },
                { 2, 8, Bomber }, { 3, 0, Spinner }, { 3, 9, Spinner }, { 3, 3, Phantom }, { 3, 6, Phantom },
                { 4, 3, Swarm }, { 4, 6, Swarm } } }),
    test::CaseName {});

TEST(WaveTableTest, PositionsFiveAndTenAreEmptyAndTheOthersCarryTheirPace)
{
    EXPECT_FALSE(WAVE_TABLE[4].has_value());
    EXPECT_FALSE(WAVE_TABLE[9].has_value());
    // Indexed by position − 1; the zeros at index 4 are never read, because that position is
    // skipped.
    const double intervals[] = { 4500, 4200, 4000, 3800, 0, 3600, 3400, 3200, 2800 };
    const double speeds[] = { 0.38, 0.40, 0.40, 0.42, 0, 0.42, 0.44, 0.44, 0.46 };
    for (std::size_t i = 0; i < 9; ++i) {
        if (i == 4)
            continue;
        EXPECT_EQ(WAVE_TABLE[i]->diveInterval, intervals[i]) << i + 1;
        EXPECT_EQ(WAVE_TABLE[i]->entranceSpeed, speeds[i]) << i + 1;
    }
}

} // namespace
} // namespace zb
