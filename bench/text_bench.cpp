// The cost of the game's heads-up texts on the offscreen GL context: a frame in which every one of them changes
// (each is laid out, rasterised and uploaded again), next to a frame in which none changes, the rasteriser alone,
// and the measuring that game code does every frame. Frames are reported as a fraction of a 60 Hz frame (16.7 ms):
// of_60Hz_frame for the whole frame, text_of_60Hz_frame for what the texts add to an empty frame (clearing and
// finishing the frame cost the same with or without them, and llvmpipe's clear is not the texts' doing).

#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/text/font_sources.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_rasterizer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <epoxy/gl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zb;

constexpr double kFrameSeconds = 1.0 / 60.0;

// The committed font from the source tree, so the benchmark does not depend on the embedded asset table.
FontSource benchFontSource()
{
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
    return firstFontSource(
        { fontFileSource({ { "Hyperspace", root / "assets/fonts/hyperspace.ttf" } }), systemFontSource() });
}

struct Gl
{
    std::unique_ptr<OffscreenContext> context;
    Renderer renderer;
};

Gl& gl()
{
    static Gl* instance = [] {
        setDefaultFontSource(benchFontSource());
        auto* made = new Gl;
        std::string error;
        made->context = OffscreenContext::create(&error);
        if (!made->context || !made->renderer.init(&error)) {
            std::fprintf(stderr, "text_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return made;
    }();
    return *instance;
}

// The game's heads-up display at its busiest: score, ships, wave, the centre group with challenge results, pause,
// extra ship, power-up, demo label and the five statistics lines.
struct Hud
{
    std::deque<TextObject> texts;
    std::vector<const TextObject*> order;

    Hud()
    {
        const auto add = [&](float x, float y, float ox, float oy, float size, Color color, float stroke = 0.0f) {
            TextObject& text = texts.emplace_back();
            text.fontFamily = "Hyperspace";
            text.x = x;
            text.y = y;
            text.originX = ox;
            text.originY = oy;
            text.fontSizePx = size;
            text.color = color;
            text.strokeColor = color;
            text.strokeThickness = stroke;
            order.push_back(&text);
        };
        add(20, 8, 0, 0, 36, 0x88DDFF);
        add(748, 8, 1, 0, 36, 0x88DDFF);
        add(420, 8, 0.5f, 0, 30, 0x88DDFF);
        add(384, 266, 0.5f, 0.5f, 56, 0x88DDFF);
        add(384, 316, 0.5f, 0.5f, 30, 0x88DDFF);
        add(384, 356, 0.5f, 0.5f, 40, 0xFFEE77);
        add(384, 406, 0.5f, 0.5f, 36, 0x77FF99);
        add(384, 456, 0.5f, 0.5f, 60, 0xFF88FF);
        add(384, 288, 0.5f, 0.5f, 48, 0x88DDFF, 1.0f);
        add(384, 396, 0.5f, 0.5f, 42, 0xFFDD44);
        add(384, 52, 0.5f, 0, 24, 0xFF88FF);
        add(753, 657, 1, 1, 24, 0x667799);
        for (int i = 0; i < 5; ++i)
            add(384, 356.0f + 38.0f * static_cast<float>(i), 0.5f, 0.5f, 28, 0xAADDFF);
        setTexts(0);
    }

    // Every text different from the frame before.
    void setTexts(long frame)
    {
        const std::string n = std::to_string(frame);
        const char* lines[]
            = { "SCORE ", "SHIPS \u25C6\u25C6\u25C6", "WAVE ", "CHALLENGING STAGE ", "PRESS FIRE ", "HITS  40 / ",
                  "BONUS  ", "PERFECT! ", "PAUSED ", "EXTRA SHIP ", "RAPID FIRE ", "DEMO ", "WAVES CLEARED      ",
                  "ENEMIES DESTROYED   ", "ACCURACY            ", "SHOTS FIRED         ", "PRESS FIRE " };
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i].text = std::string(lines[i]) + n;
    }
};

void drawAndFinish(const Hud& hud)
{
    gl().renderer.drawFrame({}, hud.order, 0x000000);
    glFinish();
}

// An empty frame: cleared, drawn with no layers and no texts, finished.
double emptyFrameSeconds()
{
    constexpr int kRepeats = 60;
    const std::vector<const TextObject*> none;
    gl().renderer.drawFrame({}, none, 0x000000);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        gl().renderer.drawFrame({}, none, 0x000000);
        glFinish();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRepeats;
}

void reportFraction(benchmark::State& state, std::chrono::steady_clock::time_point start, double emptyFrame = 0.0)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    state.counters["of_60Hz_frame"] = seconds / kFrameSeconds;
    if (emptyFrame > 0.0)
        state.counters["text_of_60Hz_frame"] = (seconds - emptyFrame) / kFrameSeconds;
}

void BM_HudFrameEveryTextChanges(benchmark::State& state)
{
    Hud hud;
    long frame = 0;
    drawAndFinish(hud); // glyph images of the letters made once, as the first frames of a game do
    const double empty = emptyFrameSeconds();
    const std::size_t before = gl().renderer.textRenderer().rasterizations();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        hud.setTexts(++frame);
        drawAndFinish(hud);
    }
    reportFraction(state, start, empty);
    state.counters["texts"] = static_cast<double>(hud.texts.size());
    state.counters["rasterized_per_frame"] = static_cast<double>(gl().renderer.textRenderer().rasterizations() - before)
        / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HudFrameEveryTextChanges)->Unit(benchmark::kMillisecond);

// The worst case: every text at a size never seen before, so every glyph is rasterised by stb_truetype anew.
void BM_HudFrameEveryTextChangesAtNewSizes(benchmark::State& state)
{
    Hud hud;
    long frame = 0;
    std::vector<float> sizes;
    for (const TextObject& text : hud.texts)
        sizes.push_back(text.fontSizePx);
    const double empty = emptyFrameSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++frame;
        hud.setTexts(frame);
        for (std::size_t i = 0; i < sizes.size(); ++i)
            hud.texts[i].fontSizePx = sizes[i] + static_cast<float>(frame % 1000) * 0.001f;
        drawAndFinish(hud);
    }
    reportFraction(state, start, empty);
}
BENCHMARK(BM_HudFrameEveryTextChangesAtNewSizes)->Unit(benchmark::kMillisecond);

void BM_HudFrameNothingChanges(benchmark::State& state)
{
    Hud hud;
    drawAndFinish(hud);
    const double empty = emptyFrameSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        drawAndFinish(hud);
    reportFraction(state, start, empty);
}
BENCHMARK(BM_HudFrameNothingChanges)->Unit(benchmark::kMillisecond);

// Layout and rasterising on the CPU alone, without the upload and the draw.
void BM_RasterizeEveryHudText(benchmark::State& state)
{
    Hud hud;
    FontSet fonts(benchFontSource());
    TextRasterizer rasterizer(fonts);
    TextBitmap bitmap;
    long frame = 0;
    for (const TextObject* text : hud.order)
        rasterizer.rasterize(*text, bitmap);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        hud.setTexts(++frame);
        for (const TextObject* text : hud.order)
            rasterizer.rasterize(*text, bitmap);
        benchmark::DoNotOptimize(bitmap.pixels.data());
    }
    reportFraction(state, start);
}
BENCHMARK(BM_RasterizeEveryHudText)->Unit(benchmark::kMicrosecond);

// What the risk multiplier's drawing asks every frame: the score text's width.
void BM_MeasureScoreText(benchmark::State& state)
{
    FontSet fonts(benchFontSource());
    TextObject score;
    score.fontFamily = "Hyperspace";
    score.fontSizePx = 36.0f;
    score.text = "SCORE 1234560";
    measureText(fonts, score); // loads the face
    for (auto _ : state)
        benchmark::DoNotOptimize(measureText(fonts, score).width);
}
BENCHMARK(BM_MeasureScoreText);

} // namespace

BENCHMARK_MAIN();
