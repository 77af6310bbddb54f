#include "tests/host/overlay/overlay_fixture.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <epoxy/gl.h>

namespace zb::test {
namespace {

constexpr int kW = Renderer::kFrameWidth;
constexpr int kH = Renderer::kFrameHeight;
constexpr double kRefresh = 1.0 / 60.0; // s

// Off centre on both axes, so a trail read back mirrored or shifted would miss it.
constexpr Spot kLitSpot { 250.0f, 180.0f, 12.0f, 12.0f };
constexpr int kSpotX = 256; // px, the spot's middle at the game's own size
constexpr int kSpotY = 186; // px

// Runs first, before any test makes a context: a process with no GL context stands for a machine without
// shader support.
TEST(OverlayWithoutGl, LogsWebGlNotSupportedAndGivesNoOverlay)
{
    MemoryKeyValueStore store;
    testing::internal::CaptureStderr();
    const std::unique_ptr<GlShaderOverlay> overlay = createShaderOverlay(store);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(overlay);
    EXPECT_NE(log.find("WebGL not supported"), std::string::npos) << log;
}

struct TubeCase
{
    std::string name;
    std::string mode;
    int width, height; // px
};

class TubeFace : public OverlayTest, public testing::WithParamInterface<TubeCase>
{
};

// A white game frame makes every pixel the tube shows bright, so every black one is masked.
TEST_P(TubeFace, IsOpaqueBlackOutsideTheRoundedFaceAndTheCurvedPicture)
{
    const TubeCase& c = GetParam();
    start(c.mode);
    drawGame({ { 0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH) } });
    const Image out = show(c.width, c.height, 10.0);

    const auto opaqueBlack = [](Rgba pixel) { return pixel.sum() == 0 && pixel.a == 255; };
    for (const auto& [x, y] : { std::pair { 0, 0 }, { c.width - 1, 0 }, { 0, c.height - 1 },
             { c.width - 1, c.height - 1 }, { c.width / 40, c.height / 40 } })
        EXPECT_TRUE(opaqueBlack(out.at(x, y))) << "corner pixel " << x << ", " << y << ": " << out.at(x, y);

    // The curvature pushes the picture's edge 1.8 % in from each side along the centre lines.
    const int midY = c.height / 2;
    const int blackColumns = static_cast<int>(std::floor(0.018 * c.width));
    for (int x = 0; x < blackColumns; ++x) {
        EXPECT_TRUE(opaqueBlack(out.at(x, midY))) << "x " << x << ": " << out.at(x, midY);
        EXPECT_TRUE(opaqueBlack(out.at(c.width - 1 - x, midY))) << "x " << c.width - 1 - x;
    }
    const int midX = c.width / 2;
    for (int y = 0; y < static_cast<int>(std::floor(0.018 * c.height)); ++y) {
        EXPECT_TRUE(opaqueBlack(out.at(midX, y))) << "y " << y;
        EXPECT_TRUE(opaqueBlack(out.at(midX, c.height - 1 - y))) << "y " << c.height - 1 - y;
    }

    // Just inside, the picture is there.
    const int inside = static_cast<int>(std::ceil(0.03 * c.width));
    EXPECT_GT(out.at(inside, midY).sum(), 300) << out.at(inside, midY);
    EXPECT_GT(out.at(c.width - 1 - inside, midY).sum(), 300);
    EXPECT_GT(out.at(midX, midY).sum(), 600);
    for (int x = 0; x < c.width; x += 7)
        ASSERT_EQ(out.at(x, midY).a, 255) << "opaque everywhere";
}

INSTANTIATE_TEST_SUITE_P(Overlay, TubeFace,
    testing::Values(TubeCase { "vector_window", "vector", kW, kH },
        TubeCase { "vector_full_screen", "vector", 1234, 1080 }, TubeCase { "vector_small", "vector", 400, 300 },
        TubeCase { "crt_window", "crt", kW, kH }, TubeCase { "crt_full_screen", "crt", 1234, 1080 },
        TubeCase { "crt_small", "crt", 400, 300 }),
    CaseName());

// The lit spot's level in the green channel, where the black frame's own glow is faint.
int spotLevel(const Image& out)
{
    return out.at(kSpotX, kSpotY).g;
}

TEST_F(OverlayTest, ASpotTheGameStopsDrawingFadesBy068PerRefresh)
{
    drawGame({ kLitSpot });
    const double t0 = 100.0;
    int level = spotLevel(show(kW, kH, t0));
    EXPECT_DOUBLE_EQ(overlay().lastPhosphorDecay(), 0.68) << "the first frame counts as one 60 Hz refresh";
    ASSERT_EQ(level, 255);

    drawGame({});
    for (int frame = 1; frame <= 4; ++frame) {
        const int next = spotLevel(show(kW, kH, t0 + frame * kRefresh));
        EXPECT_NEAR(next, level * 0.68, 1.5) << "frame " << frame;
        level = next;
    }
    // At 120 Hz the same fade takes two frames.
    const double t1 = t0 + 4 * kRefresh;
    for (int frame = 1; frame <= 2; ++frame) {
        const int next = spotLevel(show(kW, kH, t1 + frame * kRefresh / 2.0));
        EXPECT_NEAR(next, level * std::sqrt(0.68), 1.5) << "half frame " << frame;
        level = next;
    }
}

TEST_F(OverlayTest, AStallFadesTheTrailAsOneTenthOfASecond)
{
    drawGame({ kLitSpot });
    show(kW, kH, 50.0);
    const int lit = spotLevel(show(kW, kH, 50.0 + kRefresh));
    ASSERT_EQ(lit, 255);
    drawGame({});
    const int after = spotLevel(show(kW, kH, 52.0 + kRefresh));
    EXPECT_NEAR(overlay().lastPhosphorDecay(), 0.0989, 1e-4);
    EXPECT_NEAR(after, 255 * 0.0989, 1.5);
}

// The CRT draws no trails and leaves the history alone: back in vector mode the trail goes on fading from where
// the last vector frame left it.
TEST_F(OverlayTest, TrailsOutlastACrtInterlude)
{
    drawGame({ kLitSpot });
    show(kW, kH, 30.0);
    ASSERT_EQ(spotLevel(show(kW, kH, 30.0 + kRefresh)), 255);
    overlay().setShader("crt");
    drawGame({});
    show(kW, kH, 30.0 + 2 * kRefresh);
    overlay().setShader("vector");
    EXPECT_NEAR(spotLevel(show(kW, kH, 30.0 + 3 * kRefresh)), 255 * 0.68, 1.5);
}

TEST_F(OverlayTest, AZeroSizedOutputIsSkippedWithoutCountingAsAFrame)
{
    drawGame({ kLitSpot });
    show(kW, kH, 20.0);
    OffscreenTarget& target = targetOf(kW, kH);
    EXPECT_FALSE(overlay().render(s_renderer->frameTexture(), 0, kH, 20.5, target.framebuffer()));
    EXPECT_FALSE(overlay().render(s_renderer->frameTexture(), kW, 0, 20.6, target.framebuffer()));
    show(kW, kH, 20.0 + kRefresh);
    EXPECT_NEAR(overlay().lastPhosphorDecay(), 0.68, 1e-6) << "the step runs from the last drawn frame";
}

struct ResizeCase
{
    std::string name;
    int width, height; // px, of the frame after the lit one
    bool trailKept;
};

class Resize : public OverlayTest, public testing::WithParamInterface<ResizeCase>
{
};

TEST_P(Resize, ANewOutputSizeClearsTheTrails)
{
    const ResizeCase& c = GetParam();
    drawGame({ kLitSpot });
    show(kW, kH, 1.0);
    drawGame({});
    const Image out = show(c.width, c.height, 1.0 + kRefresh);
    EXPECT_EQ(overlay().historySize().width, c.width);
    EXPECT_EQ(overlay().historySize().height, c.height);
    // The spot's place in the new output, scaled with it.
    const int x = kSpotX * c.width / kW;
    const int y = kSpotY * c.height / kH;
    if (c.trailKept)
        EXPECT_NEAR(out.at(x, y).g, 173, 1.5) << "255 x 0.68";
    else
        EXPECT_LT(out.at(x, y).g, 12) << "only the glass's own glow: " << out.at(x, y);
}

INSTANTIATE_TEST_SUITE_P(Overlay, Resize,
    testing::Values(ResizeCase { "same_size", kW, kH, true }, ResizeCase { "one_pixel_wider", kW + 1, kH, false },
        ResizeCase { "full_screen", 1234, 1080, false }),
    CaseName());

TEST_F(OverlayTest, AOnePixelOutputHasOnePixelBloomBuffers)
{
    drawGame({ { 0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH) } });
    const Image out = show(1, 1, 3.0);
    EXPECT_EQ(overlay().bloomSize().width, 1);
    EXPECT_EQ(overlay().bloomSize().height, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(out.at(0, 0).sum(), 600) << "the single pixel is the middle of the picture";
}

struct PlacementCase
{
    std::string name;
    std::string mode;
    int width, height; // px, the output's logical size
};

class Placement : public OverlayTest, public testing::WithParamInterface<PlacementCase>
{
};

// A window's framebuffer with other drawing around the game area, and a viewport that may be larger than the
// logical size (a high-density screen): the overlay stays inside the viewport and draws upright.
TEST_P(Placement, DrawsUprightInsideItsViewportOnly)
{
    const PlacementCase& c = GetParam();
    start(c.mode);
    // A block in the top-left quarter of the game frame only.
    drawGame({ { 150.0f, 120.0f, 90.0f, 90.0f } });

    OffscreenTarget& window = targetOf(800, 720);
    glBindFramebuffer(GL_FRAMEBUFFER, window.framebuffer());
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const OverlayViewport area { 20, 30, kW, kH }; // from the bottom left
    ASSERT_TRUE(overlay().render(s_renderer->frameTexture(), c.width, c.height, 7.0, window.framebuffer(), area));
    const Image out { window.readPixels(), 800, 720 };

    const int top = 720 - area.y - area.height; // the area's top row, counted from the top
    const Rgba marker = out.at(5, 5);
    EXPECT_NEAR(marker.b, 191, 1) << "outside the area stays untouched: " << marker;
    EXPECT_NEAR(out.at(area.x - 1, top + 300).b, 191, 1);
    EXPECT_NEAR(out.at(area.x + kW, top + 300).b, 191, 1);
    EXPECT_NEAR(out.at(400, top - 1).b, 191, 1);
    EXPECT_NEAR(out.at(400, top + kH).b, 191, 1);
    EXPECT_EQ(out.at(area.x, top).sum(), 0) << "the tube's corner";

    const Rgba block = out.at(area.x + 195, top + 165);
    const Rgba mirrored = out.at(area.x + 195, top + kH - 165);
    EXPECT_GT(block.sum(), 500) << block;
    EXPECT_LT(mirrored.sum(), 150) << mirrored;
}

INSTANTIATE_TEST_SUITE_P(Overlay, Placement,
    testing::Values(PlacementCase { "vector", "vector", kW, kH },
        PlacementCase { "vector_scaled", "vector", kW / 2, kH / 2 }, PlacementCase { "crt", "crt", kW, kH },
        PlacementCase { "crt_scaled", "crt", kW / 2, kH / 2 }),
    CaseName());

} // namespace
} // namespace zb::test
