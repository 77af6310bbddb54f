#include "host/host_frame.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/settings/player_settings.h"
#include "platform/store/key_value_store.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace zb {
namespace {

// One start of a window-like host on `store`, its frames `frameMs` apart; answers whether the display drew its
// light level at the end (and, before that, at its first frame with the overlay).
struct StartResult
{
    bool lightAtFirstOverlayFrame = false;
    bool lightAtEnd = false;
};

StartResult start(KeyValueStore& store, double frameMs, int frames)
{
    StartResult result;
    std::string error;
    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(&error);
    if (!context) {
        ADD_FAILURE() << "no GL: " << error;
        return result;
    }
    SeededRandom random { 1 };
    AudioGraph audio;
    NullAudioOutput output;
    std::unique_ptr<OffscreenTarget> target
        = OffscreenTarget::create(Renderer::kFrameWidth, Renderer::kFrameHeight, &error);
    HostFrame frame(random, store, audio, output);
    frame.remembersAutomaticLight = true;
    const OverlayViewport area { 0, 0, Renderer::kFrameWidth, Renderer::kFrameHeight };
    if (!target || !frame.initGl(true, OverlayQuality::Automatic, &error)) {
        ADD_FAILURE() << "no renderer: " << error;
        return result;
    }
    frame.prepare(target->framebuffer(), Renderer::kFrameWidth, Renderer::kFrameHeight, area);
    bool seenOverlay = false;
    for (int step = 0; step < frames; ++step) {
        frame.advance(frameMs);
        frame.present(target->framebuffer(), Renderer::kFrameWidth, Renderer::kFrameHeight, area);
        if (frame.overlay() && !seenOverlay) {
            seenOverlay = true;
            result.lightAtFirstOverlayFrame = frame.lightDisplay();
        }
    }
    EXPECT_TRUE(seenOverlay) << "the overlay was never made";
    result.lightAtEnd = frame.lightDisplay();
    return result;
}

TEST(AutomaticQuality, OnceItTurnedLightOnAMachineTheNextStartThereBeginsLight)
{
    MemoryKeyValueStore store;
    // Frames far too slow for the full level: it turns light, and the store says so.
    const StartResult slow = start(store, 40.0, 60);
    EXPECT_FALSE(slow.lightAtFirstOverlayFrame);
    EXPECT_TRUE(slow.lightAtEnd);
    EXPECT_EQ(store.get(AUTO_QUALITY_KEY), "light");

    // The next start on the same store is light from its first frame, however fast its frames come.
    const StartResult next = start(store, 1000.0 / 60.0, 30);
    EXPECT_TRUE(next.lightAtFirstOverlayFrame);
    EXPECT_TRUE(next.lightAtEnd);
}

TEST(AutomaticQuality, FramesOnTimeKeepTheFullLevelAndStoreNothing)
{
    MemoryKeyValueStore store;
    const StartResult fast = start(store, 1000.0 / 60.0, 60);
    EXPECT_FALSE(fast.lightAtEnd);
    EXPECT_FALSE(store.get(AUTO_QUALITY_KEY).has_value());
}

} // namespace
} // namespace zb
