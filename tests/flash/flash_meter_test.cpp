#include "tests/support/case_name.h"
#include "tools/flash_meter/flash_meter.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

// A small picture with a field of a quarter of its width and height, so a whole field is cheap to cover.
constexpr int W = 200;
constexpr int H = 160;
constexpr FlashMeterOptions SMALL { .fieldWidth = 100, .fieldHeight = 80, .step = 4 };

// A grey level (sRGB) painted over a rectangle of a black frame.
struct Patch
{
    int x, y, w, h;
    int level;
};

std::vector<std::uint8_t> frameWith(const Patch& patch, int background = 0)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(W) * H * 4, static_cast<std::uint8_t>(background));
    for (int y = patch.y; y < patch.y + patch.h; ++y)
        for (int x = patch.x; x < patch.x + patch.w; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(static_cast<std::size_t>(y) * W + x) * 4 + c] = static_cast<std::uint8_t>(patch.level);
    return pixels;
}

// The sRGB level whose relative luminance (grey) is nearest to l.
int levelFor(double l)
{
    int best = 0;
    for (int v = 0; v < 256; ++v)
        if (std::abs(FlashMeter::relativeLuminance(v, v, v) - l)
            < std::abs(FlashMeter::relativeLuminance(best, best, best) - l))
            best = v;
    return best;
}

struct FlashCase
{
    std::string name;
    Patch patch; // its size; its level alternates between `low` and `high`
    int low, high; // sRGB grey levels
    int framesPerHalf; // frames at each level, 60 frames a second
    int backgroundLevel;
    int expected; // flashes in the worst second of three

    friend void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }
};

class FlashMeterCases : public testing::TestWithParam<FlashCase>
{
};

TEST_P(FlashMeterCases, CountsFlashesInTheWorstSecond)
{
    const FlashCase& c = GetParam();
    FlashMeter meter(W, H, SMALL);
    Patch low = c.patch;
    low.level = c.low;
    Patch high = c.patch;
    high.level = c.high;
    const std::vector<std::uint8_t> dark = frameWith(low, c.backgroundLevel);
    const std::vector<std::uint8_t> bright = frameWith(high, c.backgroundLevel);
    for (int frame = 0; frame < 180; ++frame)
        meter.addFrame((frame / c.framesPerHalf) % 2 == 0 ? dark : bright);
    EXPECT_EQ(meter.maxFlashesPerSecond(), c.expected);
}

const int white = 255;
INSTANTIATE_TEST_SUITE_P(Cases, FlashMeterCases,
    testing::Values(
        // A whole field black to white and back five times a second.
        FlashCase { "WholeFieldAtFiveHertz", { 0, 0, 100, 80, 0 }, 0, white, 6, 0, 5 },
        FlashCase { "WholeFieldAtTwoHertz", { 0, 0, 100, 80, 0 }, 0, white, 15, 0, 2 },
        // A quarter of a field is enough (anywhere, not on the field grid), a little less is not.
        FlashCase { "AQuarterOfAField", { 37, 41, 50, 40, 0 }, 0, white, 6, 0, 5 },
        FlashCase { "LessThanAQuarter", { 37, 41, 50, 39, 0 }, 0, white, 6, 0, 0 },
        // Small changes and changes between bright states are not flashes.
        FlashCase { "ChangeBelowATenth", { 0, 0, 200, 160, 0 }, levelFor(0.02), levelFor(0.11), 6, 0, 0 },
        FlashCase { "ChangeOfATenth", { 0, 0, 200, 160, 0 }, levelFor(0.02), levelFor(0.13), 6, 0, 5 },
        FlashCase { "DarkerStateAboveFourFifths", { 0, 0, 200, 160, 0 }, levelFor(0.82), white, 6, 0, 0 },
        FlashCase { "DarkerStateBelowFourFifths", { 0, 0, 200, 160, 0 }, levelFor(0.75), white, 6, 0, 5 },
        // A patch that steps between two dark greys on a white page flashes as much as one on black.
        FlashCase { "DarkPatchOnWhite", { 0, 0, 100, 80, 0 }, 0, levelFor(0.3), 10, white, 3 }),
    test::CaseName());

TEST(FlashMeter, ASlowFadeCountsOnceItHasGoneFarEnough)
{
    // Up and down over 20 frames each, in steps of well under a tenth: three changes in a second, as a hard
    // step at that rate would give.
    FlashMeter meter(W, H, SMALL);
    for (int frame = 0; frame < 120; ++frame) {
        const double phase = (frame % 40) / 20.0; // 0..2
        const double l = phase < 1 ? phase : 2 - phase;
        meter.addFrame(frameWith({ 0, 0, W, H, levelFor(0.6 * l) }));
    }
    EXPECT_EQ(meter.maxFlashesPerSecond(), 1);
    EXPECT_FALSE(meter.changeFrames().empty());
}

TEST(FlashMeter, APictureDrawnEveryOtherFrameStillFlashes)
{
    // A flash drawn at 30 Hz whose pixels change over two frames, less than a quarter of the field in each.
    FlashMeter meter(W, H, SMALL);
    for (int frame = 0; frame < 120; ++frame) {
        const int cycle = frame % 12; // one flash every 12 frames: 5 a second
        std::vector<std::uint8_t> pixels = frameWith({ 0, 0, 0, 0, 0 });
        Patch top { 0, 0, 100, 15, white };
        Patch bottom { 0, 15, 100, 15, white };
        for (const Patch& p : { top, bottom }) {
            const bool lit = &p == &top ? (cycle >= 1 && cycle < 7) : (cycle >= 2 && cycle < 8);
            if (!lit)
                continue;
            for (int y = p.y; y < p.y + p.h; ++y)
                for (int x = p.x; x < p.x + p.w; ++x)
                    for (int c = 0; c < 3; ++c)
                        pixels[(static_cast<std::size_t>(y) * W + x) * 4 + c] = white;
        }
        meter.addFrame(pixels);
    }
    EXPECT_EQ(meter.maxFlashesPerSecond(), 5);
}

TEST(FlashMeter, LuminanceFollowsTheSrgbCurve)
{
    EXPECT_DOUBLE_EQ(FlashMeter::relativeLuminance(0, 0, 0), 0);
    EXPECT_NEAR(FlashMeter::relativeLuminance(255, 255, 255), 1, 1e-6);
    EXPECT_NEAR(FlashMeter::relativeLuminance(128, 128, 128), 0.2158, 1e-3);
    EXPECT_NEAR(FlashMeter::relativeLuminance(0, 255, 0), 0.7152, 1e-6);
}

} // namespace
} // namespace zb
