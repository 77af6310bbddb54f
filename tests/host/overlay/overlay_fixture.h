#pragma once

#include "host/overlay/gl_shader_overlay.h"
#include "platform/gfx/mesh_layer.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/png_writer.h"
#include "platform/render/renderer.h"
#include "platform/store/key_value_store.h"
#include "tests/render/render_fixture.h"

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

// An overlay output read back from the GPU, of the size it was drawn at.
using Image = Frame;

// A filled rectangle of the game frame, in game pixels.
struct Spot
{
    float x, y, w, h;
    Color color = 0xFFFFFF;
};

// The render tests' EGL surfaceless context and renderer, and a fresh overlay per test on a memory store.
class OverlayTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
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
        for (const Spot& spot : spots)
            fillRect(layer, spot.x, spot.y, spot.w, spot.h, spot.color);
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

    MemoryKeyValueStore m_store;
    int m_shown = 0; // outputs read back so far in this test
    std::unique_ptr<GlShaderOverlay> m_overlay;
    std::map<std::pair<int, int>, std::unique_ptr<OffscreenTarget>> m_targets;
};

} // namespace zb::test
