// The cost of drawing a busy game frame on the offscreen GL context (Mesa llvmpipe on the CI machines), reported
// as a multiple of a plain full-frame copy on the same context, since absolute times say little across machines.

#include "game/core/glow.h"
#include "platform/gfx/mesh_layer.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <epoxy/gl.h>
#include <memory>
#include <vector>

namespace {

using namespace zb;

struct Gl
{
    std::unique_ptr<OffscreenContext> context;
    Renderer renderer;
    GLuint targetTexture = 0;
    GLuint target = 0; // a window-sized framebuffer for the copy
};

Gl& gl()
{
    static Gl* instance = [] {
        auto* made = new Gl;
        std::string error;
        made->context = OffscreenContext::create(&error);
        if (!made->context || !made->renderer.init(&error)) {
            std::fprintf(stderr, "render_bench: %s\n", error.c_str());
            std::exit(1);
        }
        glGenTextures(1, &made->targetTexture);
        glBindTexture(GL_TEXTURE_2D, made->targetTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Renderer::kFrameWidth, Renderer::kFrameHeight, 0, GL_RGBA,
            GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &made->target);
        glBindFramebuffer(GL_FRAMEBUFFER, made->target);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->targetTexture, 0);
        return made;
    }();
    return *instance;
}

// A busy wave: 2,000 glow strokes of ship-sized lines over the whole field, a black disc under each of 60 ships
// and 150 star dots, on the layers a game scene uses.
struct BusyScene
{
    MeshLayer stars;
    MeshLayer discs;
    MeshLayer lines;
    std::vector<const MeshLayer*> order { &stars, &discs, &lines };

    BusyScene()
    {
        stars.setBlendMode(BlendMode::Additive);
        discs.setBlendMode(BlendMode::Normal);
        discs.setDepth(1);
        lines.setBlendMode(BlendMode::Additive);
        lines.setDepth(2);
        for (int i = 0; i < 150; ++i) {
            const float x = static_cast<float>((i * 137) % 768), y = static_cast<float>((i * 71) % 672);
            stars.fillStyle(0xFFFFFF, 0.6f);
            stars.beginPath();
            stars.moveTo(x, y);
            stars.lineTo(x + 2.0f, y);
            stars.lineTo(x + 2.0f, y + 2.0f);
            stars.lineTo(x, y + 2.0f);
            stars.closePath();
            stars.fillPath();
        }
        for (int i = 0; i < 2000; ++i) {
            const int ship = i / 33;
            const double cx = 60.0 + (ship % 10) * 65.0, cy = 80.0 + (ship / 10) * 90.0;
            const double a = i * 0.7, r = 8.0 + (i % 5) * 3.0;
            drawGlowLine(lines, cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(a + 1.9),
                cy + r * std::sin(a + 1.9), 0x40C0FF + static_cast<Color>(i % 64));
            if (i % 33 == 0)
                fillBlackDisc(discs, cx, cy, 24.0);
        }
    }
};

// Each repeat finishes on its own: a software rasteriser given many queued copies of the same picture skips part
// of the work, which would make the copy look cheaper than one copy a frame is.
double secondsPer(int repeats, auto&& work)
{
    double total = 0.0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        glFinish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return total / repeats;
}

void copyFrame()
{
    gl().renderer.present(gl().target, 0, 0, Renderer::kFrameWidth, Renderer::kFrameHeight);
}

void BM_FullFrameCopy(benchmark::State& state)
{
    for (auto _ : state) {
        copyFrame();
        glFinish();
    }
}
BENCHMARK(BM_FullFrameCopy)->Unit(benchmark::kMillisecond);

void BM_BusyFrame(benchmark::State& state)
{
    const BusyScene scene;
    const auto drawBusy = [&] { gl().renderer.drawFrame(scene.order, 0x000000); };
    drawBusy(); // warm: buffers grown, programs resident
    glFinish();
    const double copy = secondsPer(50, copyFrame);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drawBusy();
        glFinish();
    }
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(
        scene.lines.vertices().size() + scene.discs.vertices().size() + scene.stars.vertices().size());
    state.counters["x_full_frame_copy"] = frame / copy;
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
