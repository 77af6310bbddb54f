#pragma once

#include "host/overlay/gl_shader_overlay.h"
#include "platform/gfx/mesh_layer.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/png_writer.h"
#include "platform/render/renderer.h"
#include "platform/store/key_value_store.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zb::test {

struct Rgba
{
    int r, g, b, a;

    int sum() const { return r + g + b; }
};

inline std::ostream& operator<<(std::ostream& out, Rgba c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// An output read back from the GPU, top row first.
struct Image
{
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;

    Rgba at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
        return { pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3] };
    }
};

// A filled rectangle of the game frame, in game pixels.
struct Spot
{
    float x, y, w, h;
    Color color = 0xFFFFFF;
};

// One EGL surfaceless context and renderer per test program, a fresh overlay per test on a memory store. When
// EGL cannot be had every test fails with the reason: a machine without Mesa must not pass by skipping.
class OverlayTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_context = OffscreenContext::create(&s_error);
        if (!s_context)
            return;
        s_renderer = std::make_unique<Renderer>();
        if (!s_renderer->init(&s_error))
            s_renderer.reset();
    }

    static void TearDownTestSuite()
    {
        s_renderer.reset(); // GL objects go while the context is still current
        s_context.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_context) << "no EGL offscreen context: " << s_error;
        ASSERT_TRUE(s_renderer) << "renderer init failed: " << s_error;
        start("vector");
    }

    void TearDown() override
    {
        m_overlay.reset();
        m_targets.clear();
    }

    // A new overlay starting in `mode` (stored before creation, as a previous run would have left it).
    void start(const std::string& mode)
    {
        m_overlay.reset();
        m_store.set(ShaderOverlay::kStoreKey, mode);
        m_overlay = createShaderOverlay(m_store);
        ASSERT_TRUE(m_overlay) << "the overlay did not build";
    }

    GlShaderOverlay& overlay() { return *m_overlay; }

    // The game draws a frame of filled rectangles on black; none draws a black frame.
    static void drawGame(std::initializer_list<Spot> spots)
    {
        MeshLayer layer;
        for (const Spot& spot : spots) {
            layer.fillStyle(spot.color);
            layer.beginPath();
            layer.moveTo(spot.x, spot.y);
            layer.lineTo(spot.x + spot.w, spot.y);
            layer.lineTo(spot.x + spot.w, spot.y + spot.h);
            layer.lineTo(spot.x, spot.y + spot.h);
            layer.closePath();
            layer.fillPath();
        }
        const std::vector<const MeshLayer*> layers { &layer };
        s_renderer->drawFrame(layers, 0x000000);
    }

    // One overlay frame of width x height at nowSec into an offscreen target of that size, read back.
    Image show(int width, int height, double nowSec)
    {
        OffscreenTarget& target = targetOf(width, height);
        EXPECT_TRUE(m_overlay->render(s_renderer->frameTexture(), width, height, nowSec, target.framebuffer()));
        Image image { target.readPixels(), width, height };
        dump(image);
        return image;
    }

    // ZB_OVERLAY_DUMP=DIR keeps every output of a test as DIR/<test>-<n>.png, to look at when a test fails.
    void dump(const Image& image)
    {
        const char* dir = std::getenv("ZB_OVERLAY_DUMP");
        if (!dir)
            return;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        for (char& ch : name)
            if (ch == '/')
                ch = '_';
        writePng(std::string(dir) + "/" + name + "-" + std::to_string(m_shown++) + ".png", image.width, image.height,
            image.pixels);
    }

    OffscreenTarget& targetOf(int width, int height)
    {
        std::unique_ptr<OffscreenTarget>& target = m_targets[{ width, height }];
        if (!target)
            target = OffscreenTarget::create(width, height);
        return *target;
    }

    static inline std::unique_ptr<OffscreenContext> s_context;
    static inline std::unique_ptr<Renderer> s_renderer;
    static inline std::string s_error;

    MemoryKeyValueStore m_store;
    int m_shown = 0; // outputs read back so far in this test
    std::unique_ptr<GlShaderOverlay> m_overlay;
    std::map<std::pair<int, int>, std::unique_ptr<OffscreenTarget>> m_targets;
};

} // namespace zb::test
