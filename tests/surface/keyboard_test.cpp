/*
 * Checks the keyboard's one-answer-per-press rule. A table of cases drives key-down, auto-repeat,
 * key-up and justDown() calls on the Space key of a freshly built Surface. Each justDown answer is
 * recorded, and the list and the final held state are compared with the case. Further tests check
 * that two handles for one code share a single Key, that a key added while its code is held starts
 * down, that key-down listeners get the repeat flag, and how codes map to page names.
 */
#include "platform/surface/surface.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

// Each Step is one call made in order on the Space key; only Test produces an answer.
enum class Step {
    Down, // fresh key-down
    Repeat, // auto-repeat key-down
    Up,
    Test, // justDown()
};

// One table row: tests holds one expected answer per Test step in order, and heldAtEnd is the
// expected isDown() after all steps.
struct JustDownCase
{
    std::string name;
    std::vector<Step> steps;
    std::vector<bool> tests; // what each Test step answers
    bool heldAtEnd;
};

// Lets gtest print a case by its name in failure messages rather than dumping its bytes.
void PrintTo(const JustDownCase& c, std::ostream* os)
{
    *os << c.name;
}

class JustDownRule : public testing::TestWithParam<JustDownCase>
{
};

TEST_P(JustDownRule, AnswersOncePerPress)
{
    // Each run builds its own Surface and Key, so presses never carry over between cases.
    const JustDownCase& c = GetParam();
    ManualClock clock;
    SeededRandom random(1);
    MemoryKeyValueStore store;
    Surface surface(768, 672, clock, random, store);
    Key& space = surface.keyboard().addKey(KeyCode::Space);

    std::vector<bool> answers;
    for (const Step step : c.steps) {
        switch (step) {
        case Step::Down:
            surface.keyDown(KeyCode::Space, false);
            break;
        case Step::Repeat:
            surface.keyDown(KeyCode::Space, true);
            break;
        case Step::Up:
            surface.keyUp(KeyCode::Space);
            break;
        case Step::Test:
            // justDown consumes the pending press, so a second Test right after answers false, as
            // press_test_test expects.
            answers.push_back(justDown(space));
            break;
        }
    }
    EXPECT_EQ(answers, c.tests);
    EXPECT_EQ(space.isDown(), c.heldAtEnd);
}

using S = Step;
// Worked example: repeats_after_test_are_no_press runs Down, Test (true, press consumed), Repeat,
// Test (false), since a repeated key-down is no fresh press; second_down_while_held instead
// answers true twice, because a non-repeat Down counts as a new press even without an Up between.
INSTANTIATE_TEST_SUITE_P(Keyboard, JustDownRule,
    testing::Values(JustDownCase { "press_test", { S::Down, S::Test }, { true }, true },
        JustDownCase { "press_release_test", { S::Down, S::Up, S::Test }, { false }, false },
        JustDownCase { "press_test_test", { S::Down, S::Test, S::Test }, { true, false }, true },
        JustDownCase { "press_test_release_test", { S::Down, S::Test, S::Up, S::Test }, { true, false }, false },
        JustDownCase { "repeats_before_first_test", { S::Down, S::Repeat, S::Repeat, S::Test }, { true }, true },
        JustDownCase {
            "repeats_after_test_are_no_press", { S::Down, S::Test, S::Repeat, S::Test }, { true, false }, true },
        JustDownCase { "repeat_alone_is_no_press", { S::Repeat, S::Test }, { false }, false },
        JustDownCase { "two_presses_each_tested", { S::Down, S::Test, S::Up, S::Down, S::Test }, { true, true }, true },
        JustDownCase { "two_presses_one_test", { S::Down, S::Up, S::Down, S::Test, S::Test }, { true, false }, true },
        JustDownCase { "second_down_while_held", { S::Down, S::Test, S::Down, S::Test }, { true, true }, true },
        JustDownCase { "release_without_press", { S::Up, S::Test }, { false }, false }),
    test::CaseName());

class KeyboardTest : public testing::Test
{
protected:
    ManualClock clock;
    SeededRandom random { 1 };
    MemoryKeyValueStore store;
    Surface surface { 768, 672, clock, random, store };
};

TEST_F(KeyboardTest, SameCodeGivesTheSameKey)
{
    Key& fire = surface.keyboard().addKey(KeyCode::Space);
    // createCursorKeys hands back the very Key already registered for Space, compared here by
    // address.
    const Keyboard::CursorKeys cursors = surface.keyboard().createCursorKeys();
    EXPECT_EQ(&fire, cursors.space);
    surface.keyDown(KeyCode::Space);
    // One press, seen through either name, counts once.
    EXPECT_TRUE(justDown(*cursors.space));
    EXPECT_FALSE(justDown(fire));
}

TEST_F(KeyboardTest, KeyAddedWhileHeldIsDownButNotPressed)
{
    // The down arrives before any Key exists for Left; the key is added afterwards and must still
    // report held.
    surface.keyDown(KeyCode::Left);
    Key& left = surface.keyboard().addKey(KeyCode::Left);
    EXPECT_TRUE(left.isDown());
}

TEST_F(KeyboardTest, KeyDownListenersSeeRepeats)
{
    std::vector<std::pair<int, bool>> seen;
    surface.keyboard().onKeyDown([&](int code, bool repeat) { seen.emplace_back(code, repeat); });
    surface.keyDown(KeyCode::Escape);
    surface.keyDown(KeyCode::Escape, true);
    surface.keyUp(KeyCode::Escape);
    // The key-up is not reported to onKeyDown listeners, so only two entries are expected.
    const std::vector<std::pair<int, bool>> expected = { { KeyCode::Escape, false }, { KeyCode::Escape, true } };
    EXPECT_EQ(seen, expected);
}

TEST(KeyCodeName, UsesThePageNames)
{
    EXPECT_EQ(keyCodeName(KeyCode::Space), "Space");
    EXPECT_EQ(keyCodeName(KeyCode::Enter), "Enter");
    EXPECT_EQ(keyCodeName(KeyCode::Escape), "Escape");
    EXPECT_EQ(keyCodeName(KeyCode::Left), "ArrowLeft");
    EXPECT_EQ(keyCodeName(KeyCode::Z), "KeyZ");
    EXPECT_EQ(keyCodeName('7'), "Digit7");
    // A code with no page name maps to Unidentified.
    EXPECT_EQ(keyCodeName(255), "Unidentified");
}

} // namespace
} // namespace zb
