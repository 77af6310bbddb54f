/*
 * Replays scripted pad input through PadKeys and checks three results: the key events it sends to
 * the surface, the keys it reports as held, and the buttons a diverted sink hears. One
 * parameterized test walks each PadCase's steps in order. Press, Stick and Unplug call PadKeys
 * directly. StartMeans changes what the start-code callback returns, and Divert installs or clears
 * a ButtonSink. Two plain tests pin the press and release thresholds of stickDirection and the pad
 * count.
 */
#include "platform/pad/pad_keys.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace zb {
namespace {

// What a pad does, one step of a case.
struct Press
{
    PadId pad;
    PadButton button;
    bool down;
};
// The cases use x and y from -1 to 1; negative x steers left and negative y is up, as
// stick_up_and_down shows with y = -1 sending Up.
struct Stick
{
    PadId pad;
    double x, y;
};
struct Unplug
{
    PadId pad;
};
// The callback reads code when Start goes down, so a key chosen then is the one later released,
// even if StartMeans changes in between.
struct StartMeans // the key Start stands for from now on
{
    int code;
};
struct Divert // the pads go to a host's sink from now on (or, false, to the game again)
{
    bool on;
};
using PadStep = std::variant<Press, Stick, Unplug, StartMeans, Divert>;

// A key event as the surface would receive it: +code for a key-down, -code for a release.
using Sent = std::vector<int>;

// sent lists events in the order PadKeys emits them, while heldAtEnd follows the fixed probe order
// of the test body rather than press order.
struct PadCase
{
    std::string name;
    std::vector<PadStep> steps;
    Sent sent;
    std::vector<int> heldAtEnd;
    std::vector<std::string> diverted = {}; // what the host's sink heard: "+Start" down, "-Start" up
};

// The enum's underlying value indexes kNames directly, so the array order must stay in step with
// PadButton's declaration order.
std::string buttonName(PadButton button)
{
    static const char* const kNames[]
        = { "South", "West", "Start", "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "East", "Back" };
    return kNames[static_cast<int>(button)];
}

// GoogleTest calls this to print a parameter in failure output, so a failing case shows its name
// instead of raw bytes.
void PrintTo(const PadCase& c, std::ostream* os)
{
    *os << c.name;
}

class PadKeysMapping : public testing::TestWithParam<PadCase>
{
};

TEST_P(PadKeysMapping, SendsTheKeysTheGameKnows)
{
    const PadCase& c = GetParam();
    Sent sent;
    std::vector<std::string> diverted;
    // The callback captures startCode by reference, so each StartMeans step changes the key Start
    // stands for from that step on.
    int startCode = KeyCode::Enter;
    PadKeys keys(
        [&sent](const KeyEvent& event) {
            // Each pad press must reach the surface as a single down event, never as an
            // auto-repeat.
            EXPECT_FALSE(event.repeat);
            sent.push_back(event.down ? event.code : -event.code);
        },
        [&startCode] { return startCode; });
    for (const PadStep& step : c.steps) {
        if (const auto* press = std::get_if<Press>(&step))
            keys.button(press->pad, press->button, press->down);
        else if (const auto* stick = std::get_if<Stick>(&step))
            keys.stick(stick->pad, stick->x, stick->y);
        else if (const auto* unplug = std::get_if<Unplug>(&step))
            keys.unplug(unplug->pad);
        else if (const auto* divert = std::get_if<Divert>(&step))
            keys.divert(divert->on ? PadKeys::ButtonSink([&diverted](PadButton button, bool down) {
                diverted.push_back((down ? "+" : "-") + buttonName(button));
            })
                                   : PadKeys::ButtonSink());
        else
            startCode = std::get<StartMeans>(step).code;
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(diverted, c.diverted);
    std::vector<int> held;
    // Only these eight codes are probed, so heldAtEnd lists them in this order, and a held key
    // outside the list goes unseen.
    for (const int code : { KeyCode::Enter, KeyCode::Escape, KeyCode::Space, KeyCode::Left, KeyCode::Up, KeyCode::Right,
             KeyCode::Down, KeyCode::Z })
        if (keys.holds(code))
            held.push_back(code);
    EXPECT_EQ(held, c.heldAtEnd);
}

using B = PadButton;
// Short aliases keep each table row on one or two lines.
constexpr int Left = KeyCode::Left, Right = KeyCode::Right, Up = KeyCode::Up, Down = KeyCode::Down,
              Space = KeyCode::Space, Z = KeyCode::Z, Enter = KeyCode::Enter, Escape = KeyCode::Escape;

// Worked case, stick_lets_go_only_below_the_release_travel: 0.9 presses Right, 0.36 keeps it held,
// 0.34 releases it, and 0.44 stays below the 0.45 press travel, so nothing more is sent.
INSTANTIATE_TEST_SUITE_P(PadKeys, PadKeysMapping,
    testing::Values(
        PadCase { "dpad_steers",
            { Press { 1, B::DpadLeft, true }, Press { 1, B::DpadLeft, false }, Press { 1, B::DpadRight, true } },
            { Left, -Left, Right }, { Right } },
        PadCase { "dpad_up_and_down_are_the_arrow_keys",
            { Press { 1, B::DpadUp, true }, Press { 1, B::DpadDown, true } }, { Up, Down }, { Up, Down } },
        PadCase { "south_is_space_west_is_z",
            { Press { 1, B::South, true }, Press { 1, B::West, true }, Press { 1, B::South, false } },
            { Space, Z, -Space }, { Z } },
        PadCase { "a_button_already_down_is_not_pressed_again",
            { Press { 1, B::South, true }, Press { 1, B::South, true } }, { Space }, { Space } },
        PadCase {
            "stick_inside_the_dead_zone_holds_nothing", { Stick { 1, -0.44, 0.44 }, Stick { 1, 0.3, -0.3 } }, {}, {} },
        PadCase {
            "stick_past_the_dead_zone_steers", { Stick { 1, -0.45, 0 }, Stick { 1, 0, 0 } }, { Left, -Left }, {} },
        PadCase { "stick_lets_go_only_below_the_release_travel",
            { Stick { 1, 0.9, 0 }, Stick { 1, 0.36, 0 }, Stick { 1, 0.34, 0 }, Stick { 1, 0.44, 0 } },
            { Right, -Right }, {} },
        PadCase { "stick_swung_across_releases_before_it_presses", { Stick { 1, -1, 0 }, Stick { 1, 1, 0 } },
            { Left, -Left, Right }, { Right } },
        PadCase { "stick_up_and_down", { Stick { 1, 0, -1 }, Stick { 1, 0, 1 } }, { Up, -Up, Down }, { Down } },
        PadCase { "dpad_and_stick_of_one_pad_hold_one_key",
            { Press { 1, B::DpadLeft, true }, Stick { 1, -1, 0 }, Press { 1, B::DpadLeft, false }, Stick { 1, 0, 0 } },
            { Left, -Left }, {} },
        PadCase { "start_is_the_key_named_when_it_goes_down",
            { StartMeans { Escape }, Press { 1, B::Start, true }, StartMeans { Enter }, Press { 1, B::Start, false },
                Press { 1, B::Start, true } },
            { Escape, -Escape, Enter }, { Enter } },
        PadCase { "a_second_pad_pressing_a_held_key_is_a_fresh_press",
            { Press { 1, B::South, true }, Press { 2, B::South, true } }, { Space, Space }, { Space } },
        PadCase { "a_key_two_pads_hold_goes_up_with_the_last_one",
            { Press { 1, B::DpadLeft, true }, Stick { 2, -1, 0 }, Press { 1, B::DpadLeft, false }, Stick { 2, 0, 0 } },
            { Left, Left, -Left }, {} },
        PadCase { "unplugging_lets_go_of_everything_the_pad_held",
            { Press { 1, B::DpadLeft, true }, Press { 1, B::West, true }, Unplug { 1 } }, { Left, Z, -Left, -Z }, {} },
        PadCase { "unplugging_one_pad_keeps_what_another_holds",
            { Press { 1, B::DpadRight, true }, Press { 2, B::DpadRight, true }, Unplug { 2 } }, { Right, Right },
            { Right } },
        PadCase { "unplugging_an_unknown_pad_does_nothing", { Unplug { 7 } }, {}, {} },
        PadCase { "a_pad_plugged_in_again_starts_with_nothing_held",
            { Press { 1, B::South, true }, Unplug { 1 }, Press { 1, B::West, true } }, { Space, -Space, Z }, { Z } },
        PadCase { "east_and_back_play_nothing",
            { Press { 1, B::East, true }, Press { 1, B::Back, true }, Press { 1, B::East, false } }, {}, {} },
        PadCase { "diverted_pads_let_go_of_their_keys_and_send_the_host_their_buttons",
            { Press { 1, B::South, true }, Stick { 2, -1, 0 }, Divert { true }, Press { 1, B::Start, true },
                Press { 1, B::South, false }, Press { 2, B::West, true } },
            { Space, Left, -Space, -Left }, {}, { "+Start", "-South", "+West" } },
        PadCase { "a_diverted_stick_is_the_dpad",
            { Divert { true }, Stick { 1, 1, 0 }, Stick { 1, -1, 0.5 }, Stick { 1, 0, 0 } }, {}, {},
            { "+DpadRight", "-DpadRight", "+DpadLeft", "+DpadDown", "-DpadLeft", "-DpadDown" } },
        PadCase { "given_back_the_pads_play_again",
            { Divert { true }, Press { 1, B::DpadLeft, true }, Divert { false }, Press { 1, B::DpadLeft, false },
                Press { 1, B::South, true } },
            { Space }, { Space }, { "+DpadLeft" } },
        PadCase { "start_pressed_while_diverted_stands_for_no_key_afterwards",
            { Divert { true }, Press { 1, B::Start, true }, Divert { false }, Press { 1, B::South, true } }, { Space },
            { Space }, { "+Start" } }),
    test::CaseName());

// held is the direction currently held (-1, 0 or 1), and travel is the axis value.
TEST(StickDirection, FollowsTheDeadZoneWithAGapBetweenPressAndRelease)
{
    struct Row
    {
        int held;
        double travel;
        int expected;
    };
    // From rest, the stick needs |travel| of at least 0.45 to press. A held direction stays held
    // down to 0.35 and lets go at 0.349. Swinging past the press travel on the other side, as in
    // -1 held at 0.5, moves straight to the new direction.
    for (const Row& row :
        std::initializer_list<Row> { { 0, 0.0, 0 }, { 0, 0.449, 0 }, { 0, 0.45, 1 }, { 0, -0.45, -1 }, { 0, 1.0, 1 },
            { 1, 0.35, 1 }, { 1, 0.349, 0 }, { -1, -0.35, -1 }, { -1, -0.2, 0 }, { -1, 0.5, 1 }, { 1, -1.0, -1 } })
        EXPECT_EQ(stickDirection(row.held, row.travel), row.expected) << row.held << " at " << row.travel;
}

// A pad counts once it sends any input, even a stick at rest, and unplugging it removes it from
// the count.
TEST(PadKeys, CountsThePadsItHasHeard)
{
    PadKeys keys([](const KeyEvent&) {}, [] { return KeyCode::Enter; });
    keys.button(3, PadButton::South, true);
    keys.stick(5, 0, 0);
    EXPECT_EQ(keys.padCount(), 2u);
    keys.unplug(3);
    EXPECT_EQ(keys.padCount(), 1u);
}

} // namespace
} // namespace zb
