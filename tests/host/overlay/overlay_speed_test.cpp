// The overlay's shortcuts for speed: the full level must draw what the formulas give (held against the plain
// reference pipeline), the light level the same display a little softer, and the automatic choice must turn light
// only when frames keep coming late.

#include "tests/host/overlay/overlay_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/reference_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zb::test {
namespace {

constexpr int kW = Renderer::kFrameWidth;
constexpr int kH = Renderer::kFrameHeight;
constexpr double kRefresh = 1.0 / 60.0; // s

class SpeedTest : public OverlayTest
{
protected:
    // Every branch of the colour grading (grey, green, cyan, other hues, dim), each clear of the thresholds between
    // branches (where the last bit of a sum may pick either side), lit out to the corners where the
    // defocus and the fringes are widest, and bright enough to bloom.
    static void drawBusyGame(float shift)
    {
        drawGame({
            { 40.0f + shift, 30.0f, 300.0f, 3.0f, 0xFFFFFF },
            { 10.0f, 10.0f + shift, 60.0f, 40.0f, 0x808080 },
            { 700.0f - shift, 620.0f, 60.0f, 45.0f, 0x20FF40 },
            { 380.0f, 330.0f + shift, 20.0f, 20.0f, 0x30D0E0 },
            { 150.0f, 500.0f, 200.0f, 2.0f, 0xFF4080 },
            { 600.0f, 80.0f + shift, 2.0f, 200.0f, 0x3060FF },
            { 5.0f + shift, 600.0f, 80.0f, 60.0f, 0xFFC020 },
            { 300.0f, 200.0f, 150.0f, 150.0f, 0x050505 },
            { 720.0f, 5.0f, 45.0f, 50.0f, 0x00FF00 },
            { 200.0f + shift, 400.0f, 1.0f, 1.0f, 0xFFFFFF },
        });
    }
};

struct ReferenceCase
{
    std::string name;
    std::string mode;
    int width, height; // px
};

class AgainstReference : public SpeedTest, public testing::WithParamInterface<ReferenceCase>
{
};

// Three frames of a moving picture, so the trails of the first two are in the last. Rounding in the bilinear
// weights (the blur's paired taps) may move a channel by a level or two; the grain and noise hashes are the same
// expressions, so they agree too.
TEST_P(AgainstReference, DrawsWhatTheFormulasGive)
{
    const ReferenceCase& c = GetParam();
    start(c.mode);
    overlay().setQuality(OverlayQuality::Full);
    ReferenceOverlay reference;
    ASSERT_TRUE(reference.built());
    std::unique_ptr<OffscreenTarget> referenceTarget = OffscreenTarget::create(c.width, c.height);
    const double t0 = 40.0;
    Image fast, plain;
    for (int frame = 0; frame < 3; ++frame) {
        drawBusyGame(static_cast<float>(frame * 7));
        const double now = t0 + frame * kRefresh;
        fast = show(c.width, c.height, now);
        reference.render(s_renderer->frameTexture(), c.mode == "crt", c.width, c.height, now,
            overlay().lastPhosphorDecay(), referenceTarget->framebuffer());
        plain = Image { referenceTarget->readPixels(), c.width, c.height };
    }
    dump(plain);
    int worst = 0;
    long off = 0; // channels more than 2 levels apart
    for (std::size_t i = 0; i < fast.pixels.size(); ++i) {
        const int d = std::abs(fast.pixels[i] - plain.pixels[i]);
        worst = std::max(worst, d);
        off += d > 2;
    }
    EXPECT_EQ(off, 0) << "worst difference " << worst;
}

INSTANTIATE_TEST_SUITE_P(Overlay, AgainstReference,
    testing::Values(ReferenceCase { "vector_window", "vector", kW, kH },
        ReferenceCase { "vector_small", "vector", 400, 300 }, ReferenceCase { "crt_window", "crt", kW, kH },
        ReferenceCase { "crt_small", "crt", 400, 300 }),
    CaseName());

// A light picture is half the size each way, scaled up on the way to the screen.
class LightLevel : public SpeedTest
{
protected:
    // Level of the green channel along a column through (x, y0..y1) of an output of the game's size.
    static std::vector<int> column(const Image& image, int x, int y0, int y1)
    {
        std::vector<int> out;
        for (int y = y0; y <= y1; ++y)
            out.push_back(image.at(x, y).g);
        return out;
    }
};

// The glow across a bright horizontal line (game rows 330 and 331), from the line out to where the bloom has faded:
// at the light level every row beyond the line's own two and their neighbours stays within 12 levels (of 255) of
// the full level's; the line itself is spread over twice the rows, so its light summed over the ten middle rows
// stays within 15 %, and its core stays bright.
TEST_F(LightLevel, BloomAroundABrightLineMatchesTheFullLevel)
{
    const Spot line { 200.0f, 330.0f, 360.0f, 2.0f, 0xFFFFFF };
    constexpr int kTop = 300, kBottom = 362; // rows looked at
    std::vector<int> profile[2];
    for (const OverlayQuality quality : { OverlayQuality::Full, OverlayQuality::Light }) {
        start("vector");
        overlay().setQuality(quality);
        drawGame({ line });
        const Image out = show(kW, kH, 5.0);
        profile[quality == OverlayQuality::Light] = column(out, 384, kTop, kBottom);
    }
    EXPECT_TRUE(overlay().lightActive());
    EXPECT_EQ(overlay().historySize().width, kW / 2);
    int middle[2] = { 0, 0 };
    for (int row = kTop; row <= kBottom; ++row) {
        const int full = profile[0][row - kTop], light = profile[1][row - kTop];
        if (row < 329 || row > 332) {
            EXPECT_NEAR(light, full, 12) << "row " << row;
        }
        if (row >= 326 && row <= 335) {
            middle[0] += full;
            middle[1] += light;
        }
    }
    EXPECT_NEAR(middle[1], middle[0], 0.15 * middle[0]);
    EXPECT_GT(*std::max_element(profile[1].begin(), profile[1].end()), 180) << "the line's core";
}

// A point moving right by 24 game pixels a frame for six frames leaves a trail whose fading steps along the path
// are the same at both levels within 16 levels.
TEST_F(LightLevel, TrailOfAMovingPointMatchesTheFullLevel)
{
    std::vector<int> trail[2];
    for (const OverlayQuality quality : { OverlayQuality::Full, OverlayQuality::Light }) {
        start("vector");
        overlay().setQuality(quality);
        Image out;
        for (int frame = 0; frame < 6; ++frame) {
            drawGame({ { 250.0f + 24.0f * static_cast<float>(frame), 300.0f, 6.0f, 6.0f, 0xFFFFFF } });
            out = show(kW, kH, 9.0 + frame * kRefresh);
        }
        for (int frame = 0; frame < 6; ++frame)
            trail[quality == OverlayQuality::Light].push_back(out.at(253 + 24 * frame, 303).g);
    }
    for (std::size_t i = 0; i < trail[0].size(); ++i)
        EXPECT_NEAR(trail[1][i], trail[0][i], 16) << "the point's place " << 5 - i << " frames ago";
    EXPECT_LT(trail[1][0], trail[1][3]) << "older is fainter";
}

struct PaceCase
{
    std::string name;
    OverlayQuality setting;
    double slowStep; // s, the step of every third frame...
    double step; // s, ...and of the others
    bool light; // after 90 frames
    int lightBy = 90; // ...from this frame on at the latest
    int stalledFirst = 0; // frames 0.1 s apart before the pattern
};

class AutomaticQuality : public OverlayTest, public testing::WithParamInterface<PaceCase>
{
};

// Small outputs, so ninety frames are quick; only the steps between frames matter.
TEST_P(AutomaticQuality, TurnsLightOnlyWhenFramesKeepComingLate)
{
    const PaceCase& c = GetParam();
    overlay().setQuality(c.setting);
    drawGame({});
    double now = 3.0;
    testing::internal::CaptureStdout();
    int firstLight = -1;
    for (int frame = 0; frame < 90; ++frame) {
        now += frame < c.stalledFirst ? 0.1 : (frame - c.stalledFirst) % 3 == 0 ? c.slowStep : c.step;
        show(64, 56, now);
        if (firstLight < 0 && overlay().lightActive())
            firstLight = frame;
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(overlay().lightActive(), c.light);
    if (c.light) {
        EXPECT_LE(firstLight, c.lightBy);
    }
    EXPECT_EQ(overlay().historySize().width, c.light ? 32 : 64);
    const bool logged = log.find("light quality") != std::string::npos;
    EXPECT_EQ(logged, c.light && c.setting == OverlayQuality::Automatic) << log;
    EXPECT_EQ(log.find("light quality"), log.rfind("light quality")) << "said once: " << log;
}

INSTANTIATE_TEST_SUITE_P(Overlay, AutomaticQuality,
    testing::Values(PaceCase { "keeping_up", OverlayQuality::Automatic, 1.0 / 60.0, 1.0 / 60.0, false },
        PaceCase { "one_stall", OverlayQuality::Automatic, 0.5, 1.0 / 60.0, false },
        PaceCase { "every_third_late", OverlayQuality::Automatic, 0.05, 1.0 / 60.0, false },
        PaceCase { "all_late", OverlayQuality::Automatic, 0.027, 0.027, true },
        PaceCase { "all_far_too_slow", OverlayQuality::Automatic, 0.04, 0.04, true, 16 },
        PaceCase { "at_30_hz", OverlayQuality::Automatic, 1.0 / 30.0, 1.0 / 30.0, true, 16 },
        PaceCase { "slow_start_then_keeping_up", OverlayQuality::Automatic, 1.0 / 60.0, 1.0 / 60.0, false, 90, 13 },
        // A software rasteriser on a big screen: two frames a second, light after the settling 1.5 s and a second.
        PaceCase { "at_2_fps", OverlayQuality::Automatic, 0.5, 0.5, true, 5 },
        PaceCase { "at_8_fps", OverlayQuality::Automatic, 0.125, 0.125, true, 20 },
        // A long stall now and then, on a machine that keeps up between them, never adds up.
        PaceCase { "two_second_stall_every_third", OverlayQuality::Automatic, 2.0, 1.0 / 60.0, false },
        PaceCase { "full_held", OverlayQuality::Full, 0.05, 0.05, false },
        PaceCase { "light_held", OverlayQuality::Light, 1.0 / 60.0, 1.0 / 60.0, true }),
    CaseName());

// Warming draws into the target but leaves no trail and does not start the clock.
TEST_F(SpeedTest, AWarmingFrameLeavesNoTrace)
{
    drawGame({ { 250.0f, 180.0f, 12.0f, 12.0f } });
    OffscreenTarget& target = targetOf(kW, kH);
    ASSERT_TRUE(overlay().warm(s_renderer->frameTexture(), kW, kH, target.framebuffer(), { 0, 0, kW, kH }));
    drawGame({});
    const Image out = show(kW, kH, 12.0);
    EXPECT_DOUBLE_EQ(overlay().lastPhosphorDecay(), 0.68) << "the first frame counts as one 60 Hz refresh";
    EXPECT_LT(out.at(256, 186).g, 12) << "no trail of the warming frame: " << out.at(256, 186);
}

} // namespace
} // namespace zb::test
