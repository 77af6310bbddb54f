// The cost of one display overlay frame in each mode on the offscreen GL context (Mesa llvmpipe on the CI
// machines), as a multiple of a plain copy of the game frame to an output of the same size. The copy and the overlay
// frame are timed alternately in one loop, so both see the same machine load. Each pass is also timed on its own
// (a finish after each), as x_<pass> in copies; that run is separate, so the sum of the passes carries the extra
// finishes.

#include "game/core/glow.h"
#include "host/overlay/gl_shader_overlay.h"
#include "platform/gfx/mesh_layer.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/renderer.h"
#include "platform/store/key_value_store.h"
#include "tests/support/reference_overlay.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <epoxy/gl.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zb;

struct Gl
{
    std::unique_ptr<OffscreenContext> context;
    Renderer renderer;
    MemoryKeyValueStore store;
    std::unique_ptr<GlShaderOverlay> overlay;
};

Gl& gl()
{
    static Gl* instance = [] {
        auto* made = new Gl;
        std::string error;
        made->context = OffscreenContext::create(&error);
        if (!made->context || !made->renderer.init(&error)) {
            std::fprintf(stderr, "overlay_bench: %s\n", error.c_str());
            std::exit(1);
        }
        made->overlay = createShaderOverlay(made->store);
        if (!made->overlay) {
            std::fprintf(stderr, "overlay_bench: the overlay did not build\n");
            std::exit(1);
        }
        return made;
    }();
    return *instance;
}

// A wave in formation: 60 ships of 33 glow strokes each, so bloom, grading and trails have real lines to work on.
void drawWave()
{
    MeshLayer lines;
    lines.setBlendMode(BlendMode::Additive);
    for (int i = 0; i < 2000; ++i) {
        const int ship = i / 33;
        const double cx = 60.0 + (ship % 10) * 65.0, cy = 80.0 + (ship / 10) * 90.0;
        const double a = i * 0.7, r = 8.0 + (i % 5) * 3.0;
        drawGlowLine(lines, cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(a + 1.9),
            cy + r * std::sin(a + 1.9), 0x40C0FF + static_cast<Color>(i % 64));
    }
    const std::vector<const MeshLayer*> layers { &lines };
    gl().renderer.drawFrame(layers, 0x000000);
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// range(0) x range(1): the output size. The reported time is the overlay frame's; x_copy is its cost over the copy.
void runOverlay(benchmark::State& state, const char* mode, OverlayQuality quality)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Gl& g = gl();
    const std::unique_ptr<OffscreenTarget> output = OffscreenTarget::create(width, height);
    g.overlay->setShader(mode);
    g.overlay->setQuality(quality);
    drawWave();
    double now = 1.0; // s
    g.overlay->render(g.renderer.frameTexture(), width, height, now, output->framebuffer()); // buffers made
    glFinish();

    double copySeconds = 0.0, overlaySeconds = 0.0;
    for (auto _ : state) {
        const auto copyStart = std::chrono::steady_clock::now();
        g.renderer.present(output->framebuffer(), 0, 0, width, height);
        glFinish();
        copySeconds += since(copyStart);

        now += 1.0 / 60.0;
        const auto overlayStart = std::chrono::steady_clock::now();
        g.overlay->render(g.renderer.frameTexture(), width, height, now, output->framebuffer());
        glFinish();
        const double frame = since(overlayStart);
        overlaySeconds += frame;
        state.SetIterationTime(frame);
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copySeconds / frames * 1e3;
    state.counters["x_copy"] = overlaySeconds / copySeconds;

    // The passes one by one, over as many frames again, each set against a copy timed beside it.
    std::map<std::string, double> passSeconds;
    auto mark = std::chrono::steady_clock::now();
    g.overlay->setPassObserver([&](const char* pass) {
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        passSeconds[pass] += std::chrono::duration<double>(end - mark).count();
        mark = end;
    });
    copySeconds = 0.0;
    for (int i = 0; i < state.iterations(); ++i) {
        const auto copyStart = std::chrono::steady_clock::now();
        g.renderer.present(output->framebuffer(), 0, 0, width, height);
        glFinish();
        copySeconds += since(copyStart);
        now += 1.0 / 60.0;
        mark = std::chrono::steady_clock::now();
        g.overlay->render(g.renderer.frameTexture(), width, height, now, output->framebuffer());
    }
    g.overlay->setPassObserver(nullptr);
    for (const auto& [pass, seconds] : passSeconds) {
        std::string name = "x_" + pass;
        std::replace(name.begin(), name.end(), ' ', '_');
        state.counters[name] = seconds / copySeconds;
    }
    g.overlay->setQuality(OverlayQuality::Automatic);
}

void BM_OverlayVector(benchmark::State& state)
{
    runOverlay(state, "vector", OverlayQuality::Full);
}

void BM_OverlayVectorLight(benchmark::State& state)
{
    runOverlay(state, "vector", OverlayQuality::Light);
}

void BM_OverlayCrt(benchmark::State& state)
{
    runOverlay(state, "crt", OverlayQuality::Full);
}

// The plain pipeline straight from the formulas, every pass clearing its target: what the overlay cost before its
// shortcuts, measured the same way.
void runReference(benchmark::State& state, bool crt)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Gl& g = gl();
    const std::unique_ptr<OffscreenTarget> output = OffscreenTarget::create(width, height);
    test::ReferenceOverlay reference;
    drawWave();
    double now = 1.0; // s
    reference.render(g.renderer.frameTexture(), crt, width, height, now, 0.68, output->framebuffer());
    glFinish();
    double copySeconds = 0.0, overlaySeconds = 0.0;
    for (auto _ : state) {
        const auto copyStart = std::chrono::steady_clock::now();
        g.renderer.present(output->framebuffer(), 0, 0, width, height);
        glFinish();
        copySeconds += since(copyStart);
        now += 1.0 / 60.0;
        const auto overlayStart = std::chrono::steady_clock::now();
        reference.render(g.renderer.frameTexture(), crt, width, height, now, 0.68, output->framebuffer());
        glFinish();
        const double frame = since(overlayStart);
        overlaySeconds += frame;
        state.SetIterationTime(frame);
    }
    state.counters["x_copy"] = overlaySeconds / copySeconds;
}

void BM_ReferenceVector(benchmark::State& state)
{
    runReference(state, false);
}

void BM_ReferenceCrt(benchmark::State& state)
{
    runReference(state, true);
}

// The window's game area, and full screen on a 1920 x 1080 display.
BENCHMARK(BM_ReferenceVector)->Args({ 768, 672 })->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceCrt)->Args({ 768, 672 })->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayVector)->Args({ 768, 672 })->Args({ 1234, 1080 })->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayVectorLight)
    ->Args({ 768, 672 })
    ->Args({ 1234, 1080 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayCrt)->Args({ 768, 672 })->Args({ 1234, 1080 })->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
