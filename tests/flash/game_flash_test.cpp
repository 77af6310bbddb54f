#include "game/effects/overlay/shader_overlay.h"
#include "game/play/game_scene.h"
#include "host/host_frame.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/settings/player_settings.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/keyboard.h"
#include "tests/support/game_scene_test_api.h"
#include "tools/flash_meter/flash_meter.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zb {
namespace {

// The frames a player sees of a seeded game, through the display overlay, measured for general flashes. The game is
// one that flashes all it can: a late wave, the fire key tapped all the time and the fighter standing still, so
// enemies burst and damaged ones glitch while the fighter is lost (with this seed at least twice in the measured
// stretch, in either display mode).
struct FlashRun
{
    int maxFlashesPerSecond = 0; // general flashes, in the worst second
    int deaths = 0; // fighters lost while measured
    int kills = 0; // enemies and saucers destroyed while measured
};

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr std::uint64_t kSeed = 7;
constexpr int kWave = 14;
// The formation flies in for the first seconds, when little bursts: those frames run without being drawn.
constexpr int kUnmeasuredFrames = 60 * 5;
constexpr int kMeasuredFrames = 60 * 10;

FlashRun runGame(std::string_view displayMode, bool reduceFlashing)
{
    FlashRun run;
    std::string error;
    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(&error);
    if (!context) {
        ADD_FAILURE() << "no GL: " << error;
        return run;
    }
    SeededRandom random { kSeed };
    MemoryKeyValueStore store;
    store.set(ShaderOverlay::kStoreKey, displayMode);
    PlayerSettings settings;
    settings.reduceFlashing = reduceFlashing;
    settings.save(store);
    AudioGraph audio;
    NullAudioOutput output;
    std::unique_ptr<OffscreenTarget> target
        = OffscreenTarget::create(Renderer::kFrameWidth, Renderer::kFrameHeight, &error);
    HostFrame frame(random, store, audio, output);
    const OverlayViewport area { 0, 0, Renderer::kFrameWidth, Renderer::kFrameHeight };
    if (!target || !frame.initGl(true, OverlayQuality::Full, &error)) {
        ADD_FAILURE() << "no renderer: " << error;
        return run;
    }
    frame.prepare(target->framebuffer(), Renderer::kFrameWidth, Renderer::kFrameHeight, area);
    frame.startGame(kWave);

    FlashMeter meter(Renderer::kFrameWidth, Renderer::kFrameHeight);
    bool wasAlive = true;
    int hitsBefore = 0;
    for (int step = 0; step < kUnmeasuredFrames + kMeasuredFrames; ++step) {
        // Fire is taken on the press: tap it, four frames down and four up.
        if (step >= 10 && step % 4 == 2)
            frame.key(KeyCode::Space, step % 8 == 2);
        frame.advance(kFrameMs);
        Scene* scene = frame.surface().currentScene();
        GameScene* game = scene && scene->key() == GameScene::KEY ? static_cast<GameScene*>(scene) : nullptr;
        const bool measured = step >= kUnmeasuredFrames;
        if (game) {
            const GameScene::Snapshot state = game->snapshot();
            if (measured && wasAlive && !state.player.alive)
                ++run.deaths;
            wasAlive = state.player.alive;
            const int hits = GameSceneTestApi(*game)._stats.shotsHit;
            if (measured)
                run.kills += hits - hitsBefore;
            hitsBefore = hits;
        }
        if (!measured)
            continue;
        frame.present(target->framebuffer(), Renderer::kFrameWidth, Renderer::kFrameHeight, area);
        meter.addFrame(target->readPixels());
    }
    run.maxFlashesPerSecond = meter.maxFlashesPerSecond();
    return run;
}

void report(std::string_view mode, bool reduceFlashing, const FlashRun& run)
{
    std::printf("[FLASH] %s display, reduce flashing %s: at most %d general flashes in a second of %d frames; %d "
                "fighters lost, %d enemies destroyed\n",
        std::string(mode).c_str(), reduceFlashing ? "on" : "off", run.maxFlashesPerSecond, kMeasuredFrames, run.deaths,
        run.kills);
}

class GameFlashes : public testing::TestWithParam<std::string_view>
{
};

TEST_P(GameFlashes, WithReduceFlashingNoSecondHoldsMoreThanThreeGeneralFlashes)
{
    const FlashRun on = runGame(GetParam(), true);
    report(GetParam(), true, on);
    EXPECT_GE(on.deaths, 2) << "the run must show the fighter's explosions";
    EXPECT_GE(on.kills, 2) << "and enemies bursting";
    EXPECT_LE(on.maxFlashesPerSecond, 3);
}

// The figures without the option, for the record: not held to anything, since they are the game's own look, and
// as long again to render, so run by hand (--gtest_also_run_disabled_tests).
TEST_P(GameFlashes, DISABLED_ReportWithoutReduceFlashing)
{
    report(GetParam(), false, runGame(GetParam(), false));
}

INSTANTIATE_TEST_SUITE_P(Displays, GameFlashes, testing::Values("vector", "crt"),
    [](const testing::TestParamInfo<std::string_view>& param) { return std::string(param.param); });

} // namespace
} // namespace zb
