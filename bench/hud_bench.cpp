// The game's HUD in a frame in which every one of its seventeen texts changes: the game side alone (the HUD's
// operations and update, and measuring the score text for the risk multiplier), and the same with the texts laid
// out, rasterised, uploaded and drawn on the offscreen GL context. Reported as a fraction of a 60 Hz frame
// (16.7 ms): of_60Hz_frame for the whole, text_of_60Hz_frame for what the texts add to an empty frame.

#include "game/play/hud.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"
#include "platform/text/font_sources.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <epoxy/gl.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace zb;

constexpr double kFrameSeconds = 1.0 / 60.0;

class HudScene final : public Scene
{
public:
    HudScene()
        : Scene("HudScene")
    {
    }
    std::unique_ptr<Hud> hud;
    void create() override { hud = std::make_unique<Hud>(*this); }
};

// A surface running a scene that holds only the HUD, set in the committed font from the source tree.
struct HudOnSurface
{
    ManualClock clock;
    SeededRandom random { 1 };
    MemoryKeyValueStore store;
    Surface surface { 768, 672, clock, random, store };
    Hud* hud = nullptr;
    long frame = 0;
    GameStats stats;

    HudOnSurface()
    {
        const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
        setDefaultFontSource(firstFontSource(
            { fontFileSource({ { "Hyperspace", root / "assets/fonts/hyperspace.ttf" } }), systemFontSource() }));
        auto* scene = static_cast<HudScene*>(&surface.addScene(std::make_unique<HudScene>()));
        surface.refresh(0);
        hud = scene->hud.get();
    }

    // Every text gets a new value, through the HUD's own operations where they can give one.
    void changeEverything()
    {
        ++frame;
        const std::string n = std::to_string(frame);
        clock.advance(1000 * kFrameSeconds);
        hud->showChallengeResults(static_cast<int>(frame % 35), 34, 100 * frame, frame % 2 == 0);
        hud->centerMsg.text = "RESULTS " + n;
        hud->subMsg.text = "PRESS FIRE " + n;
        hud->perfectText.text = "PERFECT! " + n;
        hud->showPause(true);
        hud->pauseText.text += n;
        hud->showExtraLife();
        hud->extraLifeText.text += n;
        hud->showPowerUp("RAPID " + n + "s  SHIELD");
        hud->showDemoLabel(true);
        hud->update(kFrameSeconds, 1000 * frame, 1 + static_cast<int>(frame % 3), static_cast<int>(frame), false, false,
            &stats);
        hud->demoText.text += n;
        for (TextObject* line : hud->statTexts) {
            line->text = "SHOTS FIRED         " + n;
            line->alpha = 1;
        }
        benchmark::DoNotOptimize(hud->scoreTextWidth());
    }
};

void reportFraction(benchmark::State& state, std::chrono::steady_clock::time_point start, double emptyFrame = 0.0)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    state.counters["of_60Hz_frame"] = seconds / kFrameSeconds;
    if (emptyFrame > 0.0)
        state.counters["text_of_60Hz_frame"] = (seconds - emptyFrame) / kFrameSeconds;
}

void BM_HudEveryTextChangesGameSide(benchmark::State& state)
{
    HudOnSurface run;
    run.changeEverything(); // loads the faces
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        run.changeEverything();
    reportFraction(state, start);
}
BENCHMARK(BM_HudEveryTextChangesGameSide)->Unit(benchmark::kMicrosecond);

void BM_HudEveryTextChangesDrawn(benchmark::State& state)
{
    std::string error;
    const std::unique_ptr<OffscreenContext> context = OffscreenContext::create(&error);
    Renderer renderer;
    if (!context || !renderer.init(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    HudOnSurface run;
    const auto draw = [&] {
        const std::vector<const TextObject*> texts = run.surface.textsInDrawOrder();
        renderer.drawFrame({}, texts, 0x000000);
        glFinish();
    };
    run.changeEverything();
    draw(); // glyph images of the letters made once, as the first frames of a game do

    constexpr int kEmptyFrames = 60;
    const auto emptyStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kEmptyFrames; ++i) {
        renderer.drawFrame({}, 0x000000);
        glFinish();
    }
    const double empty
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - emptyStart).count() / kEmptyFrames;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        run.changeEverything();
        draw();
    }
    reportFraction(state, start, empty);
}
BENCHMARK(BM_HudEveryTextChangesDrawn)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
