#include "platform/surface/frame_pacer.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace zb::test {
namespace {

constexpr double k60Hz = 1000.0 / 60.0; // ms

struct RateCase
{
    std::string name;
    double workMs; // each frame's own time before it asks for the next
    double timerSlackMs; // how late the timer fires past the delay, rounded to whole ms first
    double expectedHz;
};

class PacerRate : public testing::TestWithParam<RateCase>
{
};

// A host loop on a simulated clock: the frame runs, asks the pacer for the delay, and a whole-millisecond timer
// fires after it (rounded, plus slack). Over 600 frames the rate is the refresh rate whenever the work fits.
TEST_P(PacerRate, HoldsTheRefreshRateWithAWholeMillisecondTimer)
{
    const RateCase& c = GetParam();
    FramePacer pacer(k60Hz);
    double now = 1000.0;
    const double first = now;
    for (int frame = 0; frame < 600; ++frame) {
        pacer.frameStarted(now);
        now += c.workMs;
        now += std::round(pacer.delayMs(now)) + c.timerSlackMs;
    }
    EXPECT_NEAR(600.0 / ((now - first) / 1000.0), c.expectedHz, 0.2);
}

INSTANTIATE_TEST_SUITE_P(FramePacer, PacerRate,
    testing::Values(RateCase { "idle", 0.0, 0.0, 60.0 }, RateCase { "busy", 12.0, 0.0, 60.0 },
        RateCase { "late_timer", 5.0, 0.9, 60.0 }, RateCase { "too_slow", 25.0, 0.0, 40.0 }),
    CaseName());

TEST(FramePacer, ALongStallStartsTheCountAgainInsteadOfRushing)
{
    FramePacer pacer(k60Hz);
    pacer.frameStarted(0.0);
    EXPECT_NEAR(pacer.delayMs(2.0), k60Hz - 2.0, 1e-9);
    pacer.frameStarted(500.0); // a dragged window
    EXPECT_NEAR(pacer.delayMs(501.0), k60Hz - 1.0, 1e-9) << "the next frame is one interval after this one";
    EXPECT_EQ(FramePacer(k60Hz).delayMs(0.0), 0.0) << "before any frame nothing waits";
}

struct SwapCase
{
    std::string name;
    double swapMs; // every swap's time
    int swaps;
    bool displayPaces;
};

class PacerSwaps : public testing::TestWithParam<SwapCase>
{
};

TEST_P(PacerSwaps, TrustsTheDisplayOnlyAfterSwapsKeepWaiting)
{
    const SwapCase& c = GetParam();
    FramePacer pacer(k60Hz);
    for (int i = 0; i < c.swaps; ++i)
        pacer.swapTook(c.swapMs);
    EXPECT_EQ(pacer.displayPaces(), c.displayPaces);
}

INSTANTIATE_TEST_SUITE_P(FramePacer, PacerSwaps,
    testing::Values(SwapCase { "swaps_return_at_once", 0.3, 100, false },
        SwapCase { "swaps_wait_for_vsync", 15.0, FramePacer::kPacedSwaps, true },
        SwapCase { "not_yet_enough", 15.0, FramePacer::kPacedSwaps - 1, false },
        SwapCase { "short_waits", 5.0, 100, false }),
    CaseName());

TEST(FramePacer, OneQuickSwapStopsTrustingTheDisplay)
{
    FramePacer pacer(k60Hz);
    for (int i = 0; i < FramePacer::kPacedSwaps; ++i)
        pacer.swapTook(16.0);
    ASSERT_TRUE(pacer.displayPaces());
    pacer.swapTook(0.5);
    EXPECT_FALSE(pacer.displayPaces());
}

} // namespace
} // namespace zb::test
