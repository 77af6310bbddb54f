// Recording and playing back through the host frame without GL: a game started from the title at a display's
// uneven pace, steered by touch, in the CRT mode, paused by a focus loss, plays back on a fresh frame to every
// recorded hash; and each kind of recorded input is shown to matter by playing the replay back without it.

#include "game/core/registry_keys.h"
#include "game/effects/overlay/shader_overlay.h"
#include "host/host_frame.h"
#include "host/state_dump.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "tests/support/case_name.h"
#include "tests/support/frame_parts.h"
#include "tests/support/game_part.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace zb {
namespace {

// A display that is neither steady nor a whole number of microseconds a frame.
constexpr double kPace[] = { 16.6667, 6.9444, 33.3, 16.7, 8.33335 };

// The recording also ran the title's frames: only the game's part of the dumps is compared.
std::string gamePart(const std::string& dump)
{
    return gamePartOfDump(dump);
}

struct Recorded
{
    Replay replay;
    std::string finalGame; // the game's part of the state dump at the end
};

const Recorded& recorded()
{
    static const Recorded result = [] {
        FrameParts parts(3);
        parts.store.set(ShaderOverlay::kStoreKey, "crt");
        HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
        std::optional<Replay> replay;
        frame.onReplayRecorded = [&replay](Replay&& r) { replay = std::move(r); };
        frame.setRecording(true);
        Registry& registry = frame.surface().registry();
        for (int i = 0; i < 40; ++i)
            frame.advance(kPace[i % 5]);
        frame.key(KeyCode::Left, true);
        frame.key(KeyCode::Enter, true);
        for (int i = 0; i < 1400; ++i) {
            if (i == 3)
                frame.key(KeyCode::Enter, false);
            if (i == 60)
                frame.key(KeyCode::Left, false);
            if (i == 200)
                frame.key(KeyCode::Space, true);
            if (i == 300)
                registry.set(kTouchXKey, 150.0);
            if (i == 500)
                registry.set(kTouchXKey, 640.5);
            if (i == 650)
                registry.set(kTouchXKey, std::optional<double>());
            if (i == 900)
                frame.pauseForFocusLoss();
            if (i == 960) {
                frame.key(KeyCode::P, true);
                frame.key(KeyCode::P, false); // both between two frames: the game must still see the press
            }
            frame.advance(kPace[i % 5]);
        }
        const std::string dump = frame.dumpState();
        frame.finishRecording();
        return Recorded { *replay, gamePart(dump) };
    }();
    return result;
}

// Plays on a fresh frame whose random source starts elsewhere; answers the first second that parted.
std::optional<int> play(Replay replay, std::string* finalGame = nullptr)
{
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    frame.setGameDrawing(false);
    std::string error;
    EXPECT_TRUE(frame.startReplay(std::move(replay), ReplaySource::Recording, &error)) << error;
    std::optional<int> parted;
    for (ReplayStepResult step = frame.replayStep(); step.ran; step = frame.replayStep())
        if (!parted)
            parted = step.mismatchSecond;
    if (finalGame)
        *finalGame = gamePart(frame.dumpState());
    return parted;
}

TEST(ReplayRecording, AGameFromTheTitlePlaysBackToEveryRecordedHash)
{
    const Replay& replay = recorded().replay;
    // From the frame the game started (the one after the title saw Enter), not the title's.
    ASSERT_EQ(replay.frames.size(), 1399u);
    EXPECT_GT(replay.checks.size(), 15u);
    EXPECT_EQ(replay.header.heldKeys, (std::vector<int> { KeyCode::Enter, KeyCode::Left }));
    std::string finalGame;
    EXPECT_EQ(play(replay, &finalGame), std::nullopt);
    EXPECT_EQ(finalGame, recorded().finalGame);
    EXPECT_NE(finalGame.find("\"paused\":false"), std::string::npos);
}

TEST(ReplayRecording, ADemoIsNotRecordedAndAGameLeftForTheTitleIs)
{
    FrameParts parts(5);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::vector<Replay> kept;
    frame.onReplayRecorded = [&kept](Replay&& r) { kept.push_back(std::move(r)); };
    frame.setRecording(true);
    frame.startGame(3, true);
    for (int i = 0; i < 300; ++i)
        frame.advance(16.667);
    EXPECT_FALSE(frame.recording());
    frame.startGame(3); // the demo ends in a real game, as a start key does
    for (int i = 0; i < 200; ++i)
        frame.advance(16.667);
    EXPECT_TRUE(frame.recording());
    frame.surface().startScene("TitleScene");
    for (int i = 0; i < 10; ++i)
        frame.advance(16.667);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].header.startWave, 3);
    EXPECT_EQ(kept[0].frames.size(), 200u); // its last frame is the one before the title started
    EXPECT_EQ(play(kept[0]), std::nullopt);
}

struct Tamper
{
    const char* name;
    std::function<void(Replay&)> change;
};

class ReplayWithoutAnInput : public testing::TestWithParam<Tamper>
{
};

TEST_P(ReplayWithoutAnInput, PartsFromItsRecording)
{
    Replay replay = recorded().replay;
    GetParam().change(replay);
    EXPECT_NE(play(replay), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(HostFrame, ReplayWithoutAnInput,
    testing::Values(Tamper { "touch",
                        [](Replay& r) {
                            for (ReplayFrame& f : r.frames)
                                f.touchX.reset();
                        } },
        Tamper { "displayMode",
            [](Replay& r) {
                for (ReplayFrame& f : r.frames)
                    f.crt = false;
            } },
        Tamper { "focusPause",
            [](Replay& r) {
                for (ReplayFrame& f : r.frames)
                    std::erase_if(
                        f.events, [](const ReplayEvent& e) { return e.kind == ReplayEvent::Kind::FocusPause; });
            } },
        Tamper { "heldKeys", [](Replay& r) { r.header.heldKeys.clear(); } },
        Tamper { "randomState", [](Replay& r) { r.header.randomState[0] ^= 1; } },
        Tamper { "oneMicrosecond", [](Replay& r) { r.frames[100].dtUs += 1; } }),
    test::CaseName {});

} // namespace
} // namespace zb
