#pragma once

#include "platform/gfx/mesh_layer.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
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

// A frame read back from the GPU, top row first (the game frame's size unless told).
struct Frame
{
    std::vector<std::uint8_t> pixels;
    int width = Renderer::kFrameWidth;
    int height = Renderer::kFrameHeight;

    Rgba at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
        return { pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3] };
    }
};

// Drivers differ in rounding; compare channels with a small tolerance, never exactly.
inline testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance)
{
    const auto off = [&](int a, int e) { return std::abs(a - e) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b)
        || off(actual.a, expected.a))
        return testing::AssertionFailure()
            << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a << "), expected ("
            << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ") within " << tolerance;
    return testing::AssertionSuccess();
}

inline MeshLayer makeLayer(BlendMode mode, int depth = 0)
{
    MeshLayer result;
    result.setBlendMode(mode);
    result.setDepth(depth);
    return result;
}

inline void fillRect(MeshLayer& target, float x, float y, float w, float h, Color color, float alpha = 1.0f)
{
    target.fillStyle(color, alpha);
    target.beginPath();
    target.moveTo(x, y);
    target.lineTo(x + w, y);
    target.lineTo(x + w, y + h);
    target.lineTo(x, y + h);
    target.closePath();
    target.fillPath();
}

inline void strokeLine(
    MeshLayer& target, float x1, float y1, float x2, float y2, float width, Color color, float alpha = 1.0f)
{
    target.lineStyle(width, color, alpha);
    target.beginPath();
    target.moveTo(x1, y1);
    target.lineTo(x2, y2);
    target.strokePath();
}

// One EGL surfaceless context and one initialised renderer per test program. When EGL cannot be had, every test
// fails with the reason: a machine without Mesa must not pass the render tests by skipping them.
class RenderTest : public testing::Test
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
        s_renderer.reset(); // its GL objects go while the context is still current
        s_context.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_context) << "no EGL offscreen context: " << s_error;
        ASSERT_TRUE(s_renderer) << "renderer init failed: " << s_error;
    }

    static Renderer& renderer() { return *s_renderer; }

    static Frame draw(std::initializer_list<const MeshLayer*> layers, Color clear = 0x000000)
    {
        const std::vector<const MeshLayer*> list(layers);
        s_renderer->drawFrame(list, clear);
        return { s_renderer->readPixels() };
    }

    static inline std::unique_ptr<OffscreenContext> s_context;
    static inline std::unique_ptr<Renderer> s_renderer;
    static inline std::string s_error;
};

} // namespace zb::test
