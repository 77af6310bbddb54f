// The host frame without GL, as the soak and a headless run without a picture use it: one time for the surface's
// clock, its timers and the game; the stored display mode reaching the game when the overlay would; the keys a host
// hands over and lets go of.

#include "game/core/display_mode.h"
#include "game/effects/overlay/shader_overlay.h"
#include "host/host_frame.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "tests/support/frame_parts.h"

#include <gtest/gtest.h>
#include <vector>

namespace zb {
namespace {

struct Pacing
{
    const char* name;
    std::vector<double> elapsedMs; // one entry a frame
};

class TimeEntersOnce : public testing::TestWithParam<Pacing>
{
};

// Display-paced (uneven) and fixed-step hosts alike: after each advance the surface's clock has moved by exactly the
// elapsed time, and a surface timer fires in the frame whose time first reaches it, never in a frame before.
TEST_P(TimeEntersOnce, TheClockAndTheTimersFollowTheElapsedTime)
{
    FrameParts parts;
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    double firedAtMs = -1.0;
    frame.surface().after(50.0, [&] { firedAtMs = frame.clock().nowMs(); });
    double sumMs = 0.0;
    for (const double elapsed : GetParam().elapsedMs) {
        frame.advance(elapsed);
        sumMs += elapsed;
        EXPECT_EQ(frame.surface().clock().nowMs(), sumMs);
        EXPECT_EQ(firedAtMs >= 0.0, sumMs >= 50.0) << "at " << sumMs << " ms";
    }
    EXPECT_EQ(frame.frames(), static_cast<int>(GetParam().elapsedMs.size()));
}

INSTANTIATE_TEST_SUITE_P(HostFrame, TimeEntersOnce,
    testing::Values(Pacing { "fixed60Hz", { 16.5, 16.5, 16.5, 16.5 } },
        Pacing { "uneven", { 0.0, 7.0, 40.0, 2.0, 33.0 } }, Pacing { "oneLongFrame", { 0.0, 120.0 } }),
    [](const testing::TestParamInfo<Pacing>& param) { return param.param.name; });

TEST(HostFrame, WithoutGlTheStoredModeReachesTheGameAfter100Ms)
{
    FrameParts parts;
    parts.store.set(ShaderOverlay::kStoreKey, "crt");
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    const auto published = [&] { return frame.surface().registry().pointer<DisplayModeSource>(kShaderOverlayKey); };
    frame.advance(99.0);
    EXPECT_EQ(published(), nullptr);
    frame.advance(1.0);
    ASSERT_NE(published(), nullptr);
    EXPECT_TRUE(isCrtMode(published()));
    EXPECT_EQ(&frame.displayMode(), published()) << "hosts switch the mode the game reads";
}

TEST(HostFrame, ReleasingTheKeysLetsGoOfEveryHeldGameKey)
{
    FrameParts parts;
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    frame.advance(16.0);
    for (const int code : kGameKeys)
        frame.key(code, true);
    frame.releaseKeys();
    for (const int code : kGameKeys)
        EXPECT_FALSE(frame.surface().keyboard().addKey(code).isDown()) << "key " << code;
    EXPECT_TRUE(isGameKey(KeyCode::Left));
    EXPECT_FALSE(isGameKey(KeyCode::M)) << "M goes to the page on its own, never as a game key";
}

TEST(HostFrame, StartingAtAWaveOpensTheGameThereAtTheNextFrame)
{
    FrameParts parts;
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    frame.startGame(7);
    frame.advance(16.0);
    const std::string state = frame.dumpState();
    EXPECT_NE(state.find("\"scene\":\"GameScene\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"wave\":7"), std::string::npos) << state;
    EXPECT_NE(state.find("\"frame\":1"), std::string::npos) << state;
}

} // namespace
} // namespace zb
