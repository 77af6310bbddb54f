// One title-screen frame past 3 s (stars, the turning hexagon, seven orbiting models, the fighter and its thrust,
// the texts and the logo's fade and tint): the update with its redraw into the scene's layers, and the same drawn
// on the offscreen GL context with the logo picture, each beside the same measure of a game frame. Reported as a
// fraction of a 60 Hz frame (16.7 ms) and as a multiple of the game frame.
//
// A key now and then keeps the title from starting its demo.

#include "game/front/title_scene.h"
#include "game/play/game_scene.h"
#include "platform/assets/assets.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"
#include "tests/support/game_scene_test_api.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <epoxy/gl.h>
#include <memory>

namespace {

using namespace zb;

constexpr double kFrameMs = 1000.0 / 60.0;

struct RunningSurface
{
    ManualClock clock;
    SeededRandom random { 1 };
    MemoryKeyValueStore store;
    Surface surface { 768, 672, clock, random, store };
    GameScene* game = nullptr;
    long frameCount = 0;

    // The title with a best score to show, or a game of wave 1 with its formation in place.
    explicit RunningSurface(bool title)
    {
        surface.textures().setAssetReader(
            [](std::string_view path, std::string* error) { return loadAsset(path, error); });
        store.set("zenoblast-highscore", "123450");
        if (title)
            surface.addScene(std::make_unique<TitleScene>());
        game = static_cast<GameScene*>(&surface.addScene(std::make_unique<GameScene>()));
        if (!title)
            surface.startScene("GameScene");
        for (int i = 0; i < (title ? 200 : 900); ++i)
            frame();
    }

    void frame()
    {
        const long f = frameCount++;
        if (f % 60 == 0)
            surface.keyDown(KeyCode::Z); // resets the title's idle count; fires in the game
        if (f % 60 == 5)
            surface.keyUp(KeyCode::Z);
        if (surface.currentScene() == game) {
            Player& player = GameSceneTestApi(*game).player;
            player.lives = std::max(player.lives, 2);
        }
        clock.advance(kFrameMs);
        surface.refresh(kFrameMs);
    }
};

double secondsPerFrame(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
}

// The game frame measured the same way as the title frame it is compared with, over 300 frames.
double gameFrameSeconds(Renderer* renderer)
{
    RunningSurface run(false);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kFrames = 300;
    for (int i = 0; i < kFrames; ++i) {
        run.frame();
        if (renderer) {
            renderer->drawFrame(run.surface.displayList(), run.surface.textures(), 0x000000);
            glFinish();
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

void BM_TitleFrame(benchmark::State& state)
{
    RunningSurface run(true);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        run.frame();
    const double seconds = secondsPerFrame(state, start);
    std::size_t vertices = 0;
    for (const MeshLayer* layer : run.surface.layersInDrawOrder())
        vertices += layer->vertices().size();
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["of_60Hz_frame"] = seconds / (kFrameMs / 1000);
    state.counters["of_game_frame"] = seconds / gameFrameSeconds(nullptr);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

void BM_TitleFrameDrawn(benchmark::State& state)
{
    std::string error;
    const std::unique_ptr<OffscreenContext> context = OffscreenContext::create(&error);
    Renderer renderer;
    if (!context || !renderer.init(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunningSurface run(true);
    const auto draw = [&] {
        renderer.drawFrame(run.surface.displayList(), run.surface.textures(), 0x000000);
        glFinish();
    };
    run.frame();
    draw(); // decodes the logo, halves it and uploads it once, as the first title frame does
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        run.frame();
        draw();
    }
    const double seconds = secondsPerFrame(state, start);
    state.counters["of_60Hz_frame"] = seconds / (kFrameMs / 1000);
    state.counters["of_game_frame"] = seconds / gameFrameSeconds(&renderer);
    state.counters["uploads"] = static_cast<double>(renderer.imageRenderer().uploads());
}
BENCHMARK(BM_TitleFrameDrawn)->Unit(benchmark::kMillisecond);

// What the first title frame with the logo costs once: decoding the picture, halving it twice and uploading it.
void BM_LogoFirstDraw(benchmark::State& state)
{
    std::string error;
    const std::unique_ptr<OffscreenContext> context = OffscreenContext::create(&error);
    if (!context) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        Renderer renderer;
        renderer.init(&error);
        Textures textures;
        textures.setAssetReader([](std::string_view path, std::string* e) { return loadAsset(path, e); });
        textures.load("logo", "logo.png");
        ImageObject logo;
        logo.textureKey = "logo";
        logo.scale = 500.0f / 2752.0f;
        const DisplayItem item { .image = &logo };
        renderer.drawFrame({ &item, 1 }, textures, 0x000000);
        glFinish();
    }
}
BENCHMARK(BM_LogoFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
