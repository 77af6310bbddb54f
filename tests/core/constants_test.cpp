/*
 * Checks the enemy lookup functions against expected tables: score by type name, normal or diving,
 * and first and second colour by type name. It also covers each fallback for unknown names and the
 * relations between game constants that other code depends on. The parameterised cases pair a type
 * string with its expected values. The last two tests compare the named lookups with the fields
 * they read and pin the constants at compile time or at run time.
 */
#include "game/core/constants.h"

#include <gtest/gtest.h>

namespace zb {
namespace {

// One row per type: the expected score in formation and while diving.
struct ScoreCase
{
    const char* type;
    int normal;
    int diving;
};

class EnemyScoreTest : public testing::TestWithParam<ScoreCase>
{
};

// Lower-case names go in, and the test name says the keys are matched upper-cased. Each type is
// checked in both modes.
TEST_P(EnemyScoreTest, LooksUpNormalAndDivingKeysByUpperCasedType)
{
    const ScoreCase c = GetParam();
    EXPECT_EQ(enemyScore(c.type, false), c.normal);
    EXPECT_EQ(enemyScore(c.type, true), c.diving);
}

// Unknown names, the empty one included, get 50 and double that when diving. A longer name that
// starts with a known key is still unknown.
INSTANTIATE_TEST_SUITE_P(Types, EnemyScoreTest,
    testing::Values(ScoreCase { "grunt", 50, 100 }, ScoreCase { "attacker", 80, 160 },
        ScoreCase { "commander", 250, 600 }, ScoreCase { "spinner", 100, 200 }, ScoreCase { "bomber", 200, 500 },
        ScoreCase { "guardian", 400, 800 }, ScoreCase { "phantom", 160, 350 }, ScoreCase { "swarm", 30, 60 },
        ScoreCase { "boss", 400, 800 },
        // no key: 50, twice that when diving
        ScoreCase { "ufo", 50, 100 }, ScoreCase { "", 50, 100 },
        // the key is the whole name, not a prefix of it
        ScoreCase { "boss_with_capture", 50, 100 }));

struct ColorCase
{
    const char* type;
    Color first;
    Color second;
};

class EnemyColorTest : public testing::TestWithParam<ColorCase>
{
};

// The first colour falls back to white. The second falls back to the first colour, which may
// itself be white.
TEST_P(EnemyColorTest, FallsBackToWhiteThenToTheFirstColour)
{
    const ColorCase c = GetParam();
    EXPECT_EQ(enemyColor(c.type), c.first);
    EXPECT_EQ(enemySecondColor(c.type), c.second);
}

INSTANTIATE_TEST_SUITE_P(Types, EnemyColorTest,
    testing::Values(ColorCase { "grunt", 0x44FF66, 0xFFFF44 }, ColorCase { "attacker", 0xFF6644, 0x44AAFF },
        ColorCase { "commander", 0xFFDD44, 0xFF44AA }, ColorCase { "spinner", 0xFF44FF, 0x44FFDD },
        ColorCase { "bomber", 0xFF8822, 0xFFEE44 }, ColorCase { "guardian", 0x44FFFF, 0xFFAA22 },
        ColorCase { "phantom", 0x8866FF, 0x44FFAA }, ColorCase { "swarm", 0xAAFF44, 0xFF66AA },
        ColorCase { "boss", 0xFF4488, 0x44DDFF }, ColorCase { "ufo", 0xFF66FF, 0x66FFFF },
        // in COLORS only: the second colour falls back to the first
        ColorCase { "captured_ship", 0x225588, 0x225588 },
        // in neither: white for both
        ColorCase { "meteor", 0xFFFFFF, 0xFFFFFF }));

// Ties each lookup to the structure field it reads, so renaming a field or key breaks here.
TEST(GameConstants, NamedLookUpsAgreeWithTheFields)
{
    EXPECT_EQ(enemyScore("commander", true), GameConstants.SCORE_COMMANDER_DIVING);
    EXPECT_EQ(enemyColor("phantom"), GameConstants.COLORS.PHANTOM);
    EXPECT_EQ(enemySecondColor("boss"), GameConstants.COLORS_2.BOSS);
}

// The static_asserts need GameConstants to be usable in constant expressions.
TEST(GameConstants, ValuesOthersLeanOn)
{
    static_assert(GameConstants.CAPTURED_SHIP_Y_OFFSET < 0, "the captured fighter rides above its boss");
    static_assert(GameConstants.EXTRA_LIFE_THRESHOLDS.size() == 1);
    EXPECT_EQ(GameConstants.EXTRA_LIFE_THRESHOLDS[0], 20000);
    EXPECT_EQ(GameConstants.COLORS.HUD, "#88ddff");
    // Exact double equality works because IEEE division is correctly rounded, so any exactly
    // representable width and height in an exact 8:7 ratio give the same quotient as 8.0 / 7.0.
    EXPECT_EQ(GameConstants.WIDTH / GameConstants.HEIGHT, 8.0 / 7.0);
    // Doubling is exact in binary, so no tolerance is needed.
    EXPECT_EQ(GameConstants.CENTER_X * 2, GameConstants.WIDTH);
    EXPECT_EQ(GameConstants.CENTER_Y * 2, GameConstants.HEIGHT);
    EXPECT_EQ(GameConstants.RISK.MAX_MULTIPLIER, 3);
}

} // namespace
} // namespace zb
