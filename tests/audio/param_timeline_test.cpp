#include "platform/audio/param_timeline.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

struct TimelineCase
{
    std::string name;
    double defaultValue;
    std::vector<AutomationEvent> events;
    double time; // s
    double expected;
};

constexpr auto Set = AutomationKind::Set;
constexpr auto Lin = AutomationKind::Linear;
constexpr auto Exp = AutomationKind::Exponential;

class TimelineValue : public testing::TestWithParam<TimelineCase>
{
};

TEST_P(TimelineValue, MatchesTheValueWorkedOutByHand)
{
    const TimelineCase& c = GetParam();
    ParamTimeline timeline(c.defaultValue);
    for (const AutomationEvent& e : c.events)
        ASSERT_TRUE(timeline.insert(e));
    EXPECT_NEAR(timeline.valueAt(c.time), c.expected, 1e-9);

    // The block renderer, which steps ramps incrementally, agrees with the direct evaluation.
    const double rate = 48000;
    const auto frame = static_cast<std::int64_t>(std::llround(c.time * rate));
    float block[1];
    timeline.fill(frame, 1, rate, block);
    EXPECT_NEAR(block[0], timeline.valueAt(double(frame) / rate), 1e-6 + 1e-5 * std::abs(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Automation, TimelineValue,
    testing::Values(
        // p * (v / p)^(1/2) = 0.18 * sqrt(0.001 / 0.18)
        TimelineCase { "exponential_midpoint", 1, { { Set, 0, 0.18 }, { Exp, 0.1, 0.001 } }, 0.05,
            0.18 * std::sqrt(0.001 / 0.18) },
        TimelineCase { "exponential_frequency_midpoint", 440, { { Set, 0, 1200 }, { Exp, 0.08, 200 } }, 0.04,
            std::sqrt(1200.0 * 200.0) },
        TimelineCase { "linear_midpoint", 1, { { Set, 0, 0.22 }, { Lin, 0.12, 0 } }, 0.06, 0.11 },
        TimelineCase { "linear_three_quarters", 0, { { Set, 1, 0 }, { Lin, 3, 8 } }, 2.5, 6 },
        TimelineCase { "held_after_a_ramp", 1, { { Set, 0, 0.3 }, { Lin, 1, 0.8 } }, 5, 0.8 },
        TimelineCase { "held_after_a_set", 1, { { Set, 0, 660 }, { Set, 0.05, 880 } }, 0.11, 880 },
        TimelineCase { "before_the_first_event", 0.7, { { Set, 1, 0.2 } }, 0.5, 0.7 },
        TimelineCase { "set_then_held_until_the_next_set", 0, { { Set, 0, 0.04 }, { Set, 0.5, 0.08 } }, 0.4, 0.04 },
        // A later event at the same time goes after the first.
        TimelineCase { "same_time_later_wins", 0, { { Set, 0.5, 1 }, { Set, 0.5, 2 } }, 0.5, 2 },
        // A ramp starts at the previous event, here a set halfway through: 0.08 * (0.001 / 0.08)^(0.4 / 0.8).
        TimelineCase { "ramp_from_the_latest_set", 0,
            { { Set, 0, 0.04 }, { Set, 0.5, 0.08 }, { Set, 1.2, 0.08 }, { Exp, 2, 0.001 } }, 1.6,
            0.08 * std::sqrt(0.001 / 0.08) },
        // Linear to the same value holds it; the exponential fall starts at its end.
        TimelineCase { "held_plateau_then_fall", 1, { { Set, 0, 0.2 }, { Lin, 0.05, 0.2 }, { Exp, 0.3, 0.001 } }, 0.175,
            0.2 * std::sqrt(0.001 / 0.2) },
        // An exponential ramp from zero cannot move: it holds zero, then the end value takes over.
        TimelineCase { "exponential_from_zero_holds", 1, { { Set, 0, 0 }, { Exp, 1, 0.5 } }, 0.5, 0 },
        TimelineCase { "exponential_from_zero_reaches_its_end", 1, { { Set, 0, 0 }, { Exp, 1, 0.5 } }, 1, 0.5 },
        // Events inserted out of order are kept sorted by time.
        TimelineCase { "inserted_out_of_order", 0, { { Lin, 1, 1 }, { Set, 0, 0 } }, 0.25, 0.25 }),
    test::CaseName {});

TEST(ParamTimeline, RefusesEventsBeyondItsCapacity)
{
    ParamTimeline timeline(0);
    for (std::size_t i = 0; i < ParamTimeline::CAPACITY; ++i)
        ASSERT_TRUE(timeline.insert({ Set, double(i), double(i) }));
    EXPECT_FALSE(timeline.insert({ Set, 100, 100 }));
    EXPECT_EQ(timeline.valueAt(1000), double(ParamTimeline::CAPACITY - 1));
}

TEST(ParamTimeline, BlockFillFollowsAnExponentialRampAcrossManyBlocks)
{
    // 0.4 s of 128-frame blocks, each ramp step a multiplication: the error must not build up.
    ParamTimeline timeline(0);
    timeline.insert({ Set, 0, 400 });
    timeline.insert({ Exp, 0.5, 25 });
    const double rate = 48000;
    float block[128];
    double worst = 0;
    for (std::int64_t first = 0; first < 24000; first += 128) {
        timeline.fill(first, 128, rate, block);
        for (int k = 0; k < 128 && first + k < 24000; ++k) {
            const double exact = 400 * std::pow(25.0 / 400.0, double(first + k) / rate / 0.5);
            worst = std::max(worst, std::abs(block[k] - exact) / exact);
        }
    }
    EXPECT_LT(worst, 1e-5);
}

TEST(ParamTimeline, FrameOfAnEventIsTheFirstFrameNotBeforeIt)
{
    EXPECT_EQ(frameAtOrAfter(0.0, 48000), 0);
    EXPECT_EQ(frameAtOrAfter(0.08, 48000), 3840); // 0.08 * 48000 lands just off 3840 in binary
    EXPECT_EQ(frameAtOrAfter(1.0 / 48000 * 0.5, 48000), 1);
    EXPECT_EQ(frameAtOrAfter(10.0 + 0.126, 48000), 486048);
}

} // namespace
} // namespace zb
