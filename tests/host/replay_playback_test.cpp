// Paced playback through the host frame: recorded frames run when the display's time (times the speed) reaches
// them, whatever the two rates; a display hiccup is not raced through; pause, speed and leaving, by call and by key;
// the player's keys never reach the replay's game, which ends in its recorded state; the player's display mode comes
// back afterwards. Nor do the pads: they control the playback as the keys do; nor does a recorded M turn the
// player's sound.

#include "game/core/display_mode.h"
#include "game/core/registry_keys.h"
#include "game/effects/overlay/shader_overlay.h"
#include "game/host/startup.h"
#include "game/play/score_table.h"
#include "game/play/scoring.h"
#include "host/host_frame.h"
#include "host/state_dump.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "tests/support/case_name.h"
#include "tests/support/frame_parts.h"
#include "tests/support/game_part.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace zb {
namespace {

// Every comparison of a played-back game with its recording goes through this, so both sides are
// cut from their dumps the same way.
std::string gamePart(const std::string& dump)
{
    return gamePartOfDumpWithoutHud(dump);
}

// A replay together with the game part of the state dump taken when recording stopped: the state
// playback must end in.
struct Recorded
{
    Replay replay;
    std::string finalGame;
};

// A few seconds of a real game at a steady pace, steered and firing, in the given display mode; with `pads`, fired
// and steered with a pad instead of the keys.
Recorded record(double paceMs, double seconds, bool crt = false, bool pads = false)
{
    // Recordings use seed 11 and players seed 99, so a matching end state cannot come from the
    // player's own random source.
    FrameParts parts(11);
    if (crt)
        parts.store.set(ShaderOverlay::kStoreKey, "crt");
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::optional<Replay> replay;
    frame.onReplayRecorded = [&replay](Replay&& r) { replay = std::move(r); };
    frame.setRecording(true);
    frame.startGame(1);
    // For example, 6 s at 6.944 ms gives lround(864.06) = 864 frames.
    const int frames = static_cast<int>(std::lround(seconds * 1000 / paceMs));
    for (int i = 0; i < frames; ++i) {
        const double t = i * paceMs;
        if (pads) {
            // Pad 0 mirrors the key pattern: South is down for the first 350 ms of every 700 ms,
            // and the stick points left for 0 to 800 ms of every 2 s, stays centred until 1100 ms,
            // then points right.
            frame.game().pads().button(0, PadButton::South, std::fmod(t, 700) < 350);
            const double x = std::fmod(t, 2000) < 800 ? -1 : (std::fmod(t, 2000) >= 1100 ? 1 : 0);
            frame.game().pads().stick(0, x, 0);
        } else {
            frame.key(KeyCode::Space, std::fmod(t, 700) < 350);
            frame.key(KeyCode::Left, std::fmod(t, 2000) < 800);
            frame.key(KeyCode::Right, std::fmod(t, 2000) >= 1100);
        }
        frame.advance(paceMs);
    }
    // The dump comes before finishRecording, so it shows the game at its last recorded frame.
    const std::string dump = frame.dumpState();
    frame.finishRecording();
    return { *replay, gamePart(dump) };
}

// Recorded once, at a 144 Hz pace for 6 s, and reused by most tests below.
const Recorded& at144Hz()
{
    static const Recorded recorded = record(6.944, 6);
    return recorded;
}

// Sums the steps of the first `frames` frames and converts microseconds to milliseconds; `frames`
// must not exceed the replay's frame count.
double gameTimeMs(const Replay& replay, int frames)
{
    std::uint64_t us = 0;
    for (int i = 0; i < frames; ++i)
        us += replay.frames[static_cast<std::size_t>(i)].dtUs;
    return static_cast<double>(us) / 1000.0;
}

struct Pace
{
    const char* name;
    double recordedMs; // the recording's frame time
    double displayMs; // the display's refresh interval
    int speed;
};

class PacedPlayback : public testing::TestWithParam<Pace>
{
};

// After every display refresh the game time played is the display time times the speed, less than one recorded
// frame behind it and never ahead; the whole replay takes its recorded time divided by the speed.
TEST_P(PacedPlayback, RecordedFramesRunWhenTheirTimeHasCome)
{
    const Pace& pace = GetParam();
    // The 144 Hz pace reuses the shared recording; the other paces record 3 s of their own.
    const Recorded recorded = pace.recordedMs == 6.944 ? at144Hz() : record(pace.recordedMs, 3);
    const Replay& replay = recorded.replay;
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    ASSERT_TRUE(frame.startReplay(replay, ReplaySource::File, &error)) << error;
    frame.setReplaySpeed(pace.speed);
    // The recorded frame time rounded up to whole microseconds, the unit its steps are kept in; it
    // is the most playback may lag behind.
    const double frameMs = std::ceil(pace.recordedMs * 1000) / 1000;
    double displayMs = 0;
    int refreshes = 0;
    while (!frame.replayEnded()) {
        const ReplayStepResult step = frame.advanceReplay(pace.displayMs);
        EXPECT_EQ(step.mismatchSecond, std::nullopt);
        displayMs += pace.displayMs;
        ++refreshes;
        const double played = gameTimeMs(replay, frame.replayFrame());
        // The 1e-6 absorbs rounding in the summed display time.
        ASSERT_LE(played, displayMs * pace.speed + 1e-6) << "refresh " << refreshes;
        if (!frame.replayEnded()) {
            // The lower bound is skipped once the replay has ended, because the display time then
            // runs past the last frame.
            ASSERT_GT(played, displayMs * pace.speed - frameMs - 1e-6) << "refresh " << refreshes;
        }
        // A step counts as having run exactly when it ran at least one frame.
        EXPECT_EQ(step.ran, step.framesRun > 0);
    }
    const double recordedMs = gameTimeMs(replay, static_cast<int>(replay.frames.size()));
    // The whole replay lasts its recorded time divided by the speed, give or take one refresh. At
    // 4x on 60 Hz, each refresh covers about 66.7 ms of the roughly 6000 ms recorded, which comes
    // to about 90 refreshes.
    EXPECT_NEAR(displayMs * pace.speed, recordedMs, pace.displayMs * pace.speed);
    EXPECT_TRUE(gamePart(frame.dumpState()) == recorded.finalGame);
}

INSTANTIATE_TEST_SUITE_P(HostFrame, PacedPlayback,
    testing::Values(Pace { "rec144HzOn60Hz", 6.944, 16.667, 1 }, Pace { "rec144HzOn60HzAt4x", 6.944, 16.667, 4 },
        Pace { "rec60HzOn144Hz", 16.667, 6.944, 1 }, Pace { "rec30HzOn60HzAt2x", 33.333, 16.667, 2 },
        Pace { "rec60HzOn60Hz", 16.667, 16.667, 1 }),
    test::CaseName {});

TEST(ReplayPlayback, ALongDisplayHiccupIsNotRacedThrough)
{
    const Replay& replay = at144Hz().replay;
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    ASSERT_TRUE(frame.startReplay(replay, ReplaySource::File, &error)) << error;
    // The first refresh starts playback, so the hiccup is measured from a running replay.
    frame.advanceReplay(16.667);
    const int before = frame.replayFrame();
    frame.setReplaySpeed(2);
    // At 2x, a 3000 ms refresh would owe 6000 ms of game time, but only kReplayCatchUpMs of
    // display time is caught up, times the speed.
    const ReplayStepResult step = frame.advanceReplay(3000);
    const double caughtUp = gameTimeMs(replay, frame.replayFrame()) - gameTimeMs(replay, before);
    // What was owed before the hiccup (under one recorded frame) comes on top.
    EXPECT_LE(caughtUp, HostFrame::kReplayCatchUpMs * 2 + 6.944);
    EXPECT_GT(caughtUp, HostFrame::kReplayCatchUpMs * 2 - 6.944);
    // framesRun counts the frames of this one step.
    EXPECT_EQ(step.framesRun, frame.replayFrame() - before);
}

TEST(ReplayPlayback, WhilePausedNothingMovesAndTheSpeedsAreTheOnesOffered)
{
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    ASSERT_TRUE(frame.startReplay(at144Hz().replay, ReplaySource::File, &error)) << error;
    for (int i = 0; i < 30; ++i)
        frame.advanceReplay(16.667);
    frame.setReplayPaused(true);
    const int at = frame.replayFrame();
    // The frame, the clock and the whole dump are taken while paused; thirty paused refreshes must
    // change none of them.
    const double clockMs = frame.clock().nowMs();
    const std::string dump = frame.dumpState();
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(frame.advanceReplay(16.667).ran);
    EXPECT_EQ(frame.replayFrame(), at);
    EXPECT_EQ(frame.clock().nowMs(), clockMs);
    EXPECT_EQ(frame.dumpState(), dump);
    frame.setReplayPaused(false);
    // Unpausing lets the very next refresh run frames again.
    EXPECT_TRUE(frame.advanceReplay(16.667).ran);

    frame.setReplaySpeed(4);
    EXPECT_EQ(frame.replaySpeed(), 4);
    // Speed 3 is not offered, so the speed stays at 4.
    frame.setReplaySpeed(3);
    EXPECT_EQ(frame.replaySpeed(), 4) << "only the offered speeds";
}

// The keys during playback, in order, and what the replay is doing after each.
struct KeyCase
{
    const char* name;
    std::vector<int> keys;
    bool attract;
    bool playing;
    bool paused;
    int speed;
};

class ReplayKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(ReplayKeys, ControlThePlaybackAndNeverReachTheGame)
{
    const KeyCase& c = GetParam();
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    // A Best replay; the case decides whether it plays as the attract mode.
    ASSERT_TRUE(frame.startReplay(at144Hz().replay, ReplaySource::Best, &error, c.attract)) << error;
    for (int i = 0; i < 20; ++i)
        frame.advanceReplay(16.667);
    // Each key is pressed, followed by one playback refresh, then released, so every key in the
    // list counts as a separate press.
    for (const int code : c.keys) {
        frame.key(code, true);
        frame.advanceReplay(16.667);
        frame.key(code, false);
    }
    EXPECT_EQ(frame.playingReplay(), c.playing);
    EXPECT_EQ(frame.replayPaused(), c.paused);
    EXPECT_EQ(frame.replaySpeed(), c.speed);
    // A replay that was left shows the title after one ordinary frame.
    if (!c.playing) {
        frame.advance(16.667);
        EXPECT_EQ(frame.surface().currentScene()->key(), "TitleScene");
        return;
    }
    // Whatever was pressed, the game plays out as recorded.
    frame.setReplayPaused(false);
    // Playing on to the end with no mismatch, and ending in the recorded state, shows that none of
    // the keys reached the replay's game.
    while (!frame.replayEnded())
        EXPECT_EQ(frame.advanceReplay(16.667).mismatchSecond, std::nullopt);
    EXPECT_TRUE(gamePart(frame.dumpState()) == at144Hz().finalGame);
}

// Right steps the speed 1, 2, 4 and back to 1, while Left steps it down. Escape pauses, and Escape
// again leaves. In the attract mode any key leaves.
INSTANTIATE_TEST_SUITE_P(HostFrame, ReplayKeys,
    testing::Values(KeyCase { "pPauses", { KeyCode::P }, false, true, true, 1 },
        KeyCase { "pTwiceResumes", { KeyCode::P, KeyCode::P }, false, true, false, 1 },
        KeyCase { "firePauses", { KeyCode::Space }, false, true, true, 1 },
        KeyCase { "theOtherFireKeyToo", { KeyCode::Z }, false, true, true, 1 },
        KeyCase { "escapePauses", { KeyCode::Escape }, false, true, true, 1 },
        KeyCase { "escapeFromThePauseLeaves", { KeyCode::Escape, KeyCode::Escape }, false, false, false, 1 },
        KeyCase { "qLeaves", { KeyCode::Q }, false, false, false, 1 },
        KeyCase { "rightIsFaster", { KeyCode::Right }, false, true, false, 2 },
        KeyCase { "rightTwiceIs4x", { KeyCode::Right, KeyCode::Right }, false, true, false, 4 },
        KeyCase { "rightThriceIs1xAgain", { KeyCode::Right, KeyCode::Right, KeyCode::Right }, false, true, false, 1 },
        KeyCase { "leftIsSlower", { KeyCode::Right, KeyCode::Right, KeyCode::Left }, false, true, false, 2 },
        KeyCase { "gameKeysDoNothingElse", { KeyCode::Up, KeyCode::Down, KeyCode::Shift, KeyCode::Enter }, false, true,
            false, 1 },
        KeyCase { "inTheAttractModeAnyKeyLeaves", { KeyCode::Z }, true, false, false, 1 }),
    test::CaseName {});

// A pad during playback: its buttons (or its stick, as the d-pad) in order, and what the replay is doing after.
struct PadCase
{
    const char* name;
    std::vector<PadButton> buttons;
    bool stickRight; // the stick is pushed right and back before the buttons
    bool attract;
    bool playing;
    bool paused;
    int speed;
};

class ReplayPads : public testing::TestWithParam<PadCase>
{
};

// The replay was played with a pad; the player's pad, pressing whatever it likes, only controls the playback.
TEST_P(ReplayPads, ControlThePlaybackAndNeverReachTheGame)
{
    // Recorded with pad 0 at 60 Hz for 4 s; the player below uses pad 3.
    static const Recorded withPads = record(16.667, 4, false, true);
    const PadCase& c = GetParam();
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    ASSERT_TRUE(frame.startReplay(withPads.replay, ReplaySource::Best, &error, c.attract)) << error;
    // These are the pads of the game that plays the replay, so the player's presses go where the
    // recorded pad input would.
    PadKeys& pads = frame.game().pads();
    for (int i = 0; i < 20; ++i)
        frame.advanceReplay(16.667);
    if (c.stickRight) {
        // The stick pushed right for one refresh and then centred acts as one d-pad Right press.
        pads.stick(3, 1, 0);
        frame.advanceReplay(16.667);
        pads.stick(3, 0, 0);
    }
    for (const PadButton button : c.buttons) {
        pads.button(3, button, true);
        frame.advanceReplay(16.667);
        pads.button(3, button, false);
    }
    EXPECT_EQ(frame.playingReplay(), c.playing);
    EXPECT_EQ(frame.replayPaused(), c.paused);
    EXPECT_EQ(frame.replaySpeed(), c.speed);
    if (!c.playing) {
        frame.advance(16.667);
        // After leaving, pad 3's West shows up as the Z key down, so the pads reach the game
        // again.
        EXPECT_EQ(frame.surface().currentScene()->key(), "TitleScene");
        // The pads play again.
        pads.button(3, PadButton::West, true);
        EXPECT_TRUE(frame.surface().keyboard().addKey(KeyCode::Z).isDown());
        return;
    }
    // Unpausing lets the rest of the replay run to its end.
    frame.setReplayPaused(false);
    // Held through the rest of the replay, a fire button still changes nothing.
    pads.button(3, PadButton::West, true);
    while (!frame.replayEnded())
        EXPECT_EQ(frame.advanceReplay(16.667).mismatchSecond, std::nullopt);
    EXPECT_TRUE(gamePart(frame.dumpState()) == withPads.finalGame);
}

// A host hands its pads over in the input poll (the window's SDL, the page's Gamepad API), which a paused replay
// must still run: otherwise a pad that paused a replay can neither resume nor leave it.
TEST(ReplayPadPoll, APausedReplayStillReadsThePads)
{
    static const Recorded withPads = record(16.667, 4, false, true);
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::vector<std::pair<PadButton, bool>> polled;
    // Pad changes reach the game only when the poll runs. The list is cleared once applied, so
    // each change is applied a single time.
    frame.game().setInputPoll([&] {
        for (const auto& [button, down] : polled)
            frame.game().pads().button(3, button, down);
        polled.clear();
    });
    std::string error;
    ASSERT_TRUE(frame.startReplay(withPads.replay, ReplaySource::File, &error)) << error;
    // A press takes two refreshes: down in one poll, up in the next.
    const auto press = [&](PadButton button) {
        polled = { { button, true } };
        frame.advanceReplay(16.667);
        polled = { { button, false } };
        frame.advanceReplay(16.667);
    };
    for (int i = 0; i < 10; ++i)
        frame.advanceReplay(16.667);
    press(PadButton::Start);
    ASSERT_TRUE(frame.replayPaused());
    // The second Start resumes; the third pauses again, and East is then pressed while paused.
    press(PadButton::Start);
    EXPECT_FALSE(frame.replayPaused()) << "Start resumes";
    press(PadButton::Start);
    press(PadButton::East);
    EXPECT_FALSE(frame.playingReplay()) << "B leaves a paused replay";
}

// As with the keys, Start pauses and a second Start resumes. South pauses too. D-pad or stick
// Right speeds up and d-pad Left slows down. East and Back leave, while other buttons do nothing.
// In the attract mode any button leaves.
INSTANTIATE_TEST_SUITE_P(HostFrame, ReplayPads,
    testing::Values(PadCase { "startPauses", { PadButton::Start }, false, false, true, true, 1 },
        PadCase { "startTwiceResumes", { PadButton::Start, PadButton::Start }, false, false, true, false, 1 },
        PadCase { "aPauses", { PadButton::South }, false, false, true, true, 1 },
        PadCase { "dpadRightIsFaster", { PadButton::DpadRight }, false, false, true, false, 2 },
        PadCase { "stickRightIsFaster", {}, true, false, true, false, 2 },
        PadCase { "dpadLeftIsSlower", { PadButton::DpadRight, PadButton::DpadRight, PadButton::DpadLeft }, false, false,
            true, false, 2 },
        PadCase { "bLeaves", { PadButton::East }, false, false, false, false, 1 },
        PadCase { "backLeaves", { PadButton::Back }, false, false, false, false, 1 },
        PadCase { "otherButtonsDoNothing", { PadButton::West, PadButton::DpadUp, PadButton::DpadDown }, false, false,
            true, false, 1 },
        PadCase { "inTheAttractModeAnyButtonLeaves", { PadButton::West }, false, true, false, false, 1 }),
    test::CaseName {});

// M is the player's sound key: one pressed while the game was recorded reaches the replay's game as recorded, but
// the player's sound setting stays as the player left it; the player's own M still turns it.
TEST(ReplayPlayback, ARecordedSoundKeyLeavesThePlayersSoundAlone)
{
    Replay replay;
    std::string finalGame;
    {
        FrameParts parts(11);
        HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
        frame.onReplayRecorded = [&replay](Replay&& r) { replay = std::move(r); };
        frame.setRecording(true);
        frame.startGame(1);
        for (int i = 0; i < 150; ++i) {
            // M is down only on frames 30 and 90, two single-frame presses, so the recorded game's
            // sound is turned twice.
            frame.key(KeyCode::M, i == 30 || i == 90);
            frame.key(KeyCode::Space, i % 40 < 20);
            frame.advance(16.667);
        }
        finalGame = gamePart(frame.dumpState());
        frame.finishRecording();
    }
    // Recording began with startGame, so each of the 150 advances is one recorded frame.
    ASSERT_EQ(replay.frames.size(), 150u);
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    ASSERT_TRUE(frame.startReplay(replay, ReplaySource::File, &error)) << error;
    // Playing to frame 60 passes the recorded M at frame 30.
    while (frame.replayFrame() < 60)
        ASSERT_EQ(frame.advanceReplay(16.667).mismatchSecond, std::nullopt);
    EXPECT_TRUE(frame.game().soundOn()) << "the recorded M turned the player's sound off";
    EXPECT_NE(parts.store.get(SOUND_KEY), "off");
    // The player's own M takes effect at once, with no refresh in between.
    frame.key(KeyCode::M, true);
    frame.key(KeyCode::M, false);
    EXPECT_FALSE(frame.game().soundOn());
    while (!frame.replayEnded())
        ASSERT_EQ(frame.advanceReplay(16.667).mismatchSecond, std::nullopt);
    EXPECT_FALSE(frame.game().soundOn()) << "the recorded second M turned the player's sound back on";
    // The player's setting is stored as "off" and stays so through the recorded second M.
    EXPECT_EQ(parts.store.get(SOUND_KEY), "off");
    EXPECT_TRUE(gamePart(frame.dumpState()) == finalGame);
}

TEST(ReplayPlayback, AfterTheLastFrameItHoldsAndThenTheTitleComes)
{
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    ASSERT_TRUE(frame.startReplay(at144Hz().replay, ReplaySource::File, &error)) << error;
    while (!frame.replayEnded())
        frame.advanceReplay(16.667);
    const std::string finalGame = gamePart(frame.dumpState());
    EXPECT_TRUE(finalGame == at144Hz().finalGame);
    double heldMs = 0;
    bool left = false;
    // The loop stops at twice the hold time, so a replay that never leaves cannot loop forever.
    while (!left && heldMs < HostFrame::kReplayEndHoldMs * 2) {
        left = frame.advanceReplay(16.667).left;
        heldMs += 16.667;
    }
    EXPECT_TRUE(left);
    // Leaving comes within one 60 Hz refresh of kReplayEndHoldMs after the last frame.
    EXPECT_NEAR(heldMs, HostFrame::kReplayEndHoldMs, 17);
    EXPECT_FALSE(frame.playingReplay());
    frame.advance(16.667);
    EXPECT_EQ(frame.surface().currentScene()->key(), "TitleScene");
}

TEST(ReplayPlayback, ThePlayersDisplayModeComesBackAfterACrtReplay)
{
    // A 2 s recording made with "crt" stored as the display mode.
    const Recorded crt = record(16.667, 2, true);
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    // The game's display mode is read from whatever the registry holds under kShaderOverlayKey.
    const auto gameReadsCrt
        = [&] { return isCrtMode(frame.surface().registry().pointer<DisplayModeSource>(kShaderOverlayKey)); };
    // The player's vector mode is set up by running frames before the replay starts.
    for (int i = 0; i < 10; ++i)
        frame.advance(16.667);
    ASSERT_FALSE(gameReadsCrt());
    std::string error;
    ASSERT_TRUE(frame.startReplay(crt.replay, ReplaySource::File, &error)) << error;
    for (int i = 0; i < 10; ++i)
        frame.advanceReplay(16.667);
    EXPECT_TRUE(gameReadsCrt());
    frame.leaveReplay();
    frame.advance(16.667);
    EXPECT_FALSE(gameReadsCrt());
    // The player's store never took on the replay's mode: it is either unset or "vector".
    EXPECT_EQ(parts.store.get(ShaderOverlay::kStoreKey).value_or("vector"), "vector");
}

// A game from a late wave to its game over, recorded with the player's store empty.
const Replay& gameOver()
{
    // Recorded once: it starts at wave 8 and draws nothing. Because recording arrives without a
    // call to finishRecording, the loop ends as soon as the callback fires, after at most 36000
    // frames (10 minutes at 60 Hz). If the game never ends, the replay comes back empty, which the
    // test checks for.
    static const Replay replay = [] {
        FrameParts parts(5);
        HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
        frame.setGameDrawing(false);
        std::optional<Replay> recorded;
        frame.onReplayRecorded = [&recorded](Replay&& r) { recorded = std::move(r); };
        frame.setRecording(true);
        frame.startGame(8);
        for (int i = 0; i < 60 * 600 && !recorded; ++i) {
            frame.key(KeyCode::Space, i % 20 < 10);
            frame.key(KeyCode::Left, i % 240 < 100);
            frame.key(KeyCode::Right, i % 240 >= 140);
            frame.advance(16.667);
        }
        return recorded.value_or(Replay {});
    }();
    return replay;
}

TEST(ReplayPlayback, WatchingAGameLeavesThePlayersRecordsAndKeepsTheirSettings)
{
    const Replay& replay = gameOver();
    ASSERT_FALSE(replay.frames.empty()) << "the game did not end";
    ASSERT_GT(replay.header.finalScore, 0) << replay.frames.size() << " frames, wave " << replay.header.finalWave;
    FrameParts parts(99);
    // The player's own best is 10; the replay's final score must not overwrite it.
    parts.store.set(HIGH_SCORE_KEY, "10");
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    frame.setGameDrawing(false);
    std::string error;
    ASSERT_TRUE(frame.startReplay(replay, ReplaySource::File, &error)) << error;
    // At 4x with 100 ms refreshes the replay is played out in far fewer steps.
    frame.setReplaySpeed(4);
    frame.key(KeyCode::M, true); // the sound, the player's own
    frame.key(KeyCode::M, false);
    while (!frame.replayEnded())
        ASSERT_EQ(frame.advanceReplay(100).mismatchSecond, std::nullopt);
    // The game itself saw its score become the best, as it did when it was recorded.
    EXPECT_EQ(frame.surface().store().get(HIGH_SCORE_KEY), std::to_string(replay.header.finalScore));
    frame.leaveReplay();
    frame.advance(16.667);
    EXPECT_EQ(parts.store.get(HIGH_SCORE_KEY), "10");
    EXPECT_EQ(parts.store.get(SCORE_TABLE_KEY), std::nullopt);
    // The player's M, pressed during the replay, is the one setting that is kept.
    EXPECT_EQ(parts.store.get(SOUND_KEY), "off");
    EXPECT_EQ(frame.surface().store().get(HIGH_SCORE_KEY), "10") << "what the replay wrote is forgotten";
}

// The label in the demo's place says what plays and how, at once even while paused (no frame runs then).
TEST(ReplayPlayback, TheLabelShowsTheReplayItsSpeedAndThePause)
{
    FrameParts parts(99);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    std::string error;
    ASSERT_TRUE(frame.startReplay(at144Hz().replay, ReplaySource::File, &error)) << error;
    const auto label = [&] {
        const std::string dump = frame.dumpState();
        // The label is cut from the dump's demoText field. The 12 is the length of the searched
        // text, and "?" means the field is missing.
        const std::size_t at = dump.find("\"demoText\":\"");
        return at == std::string::npos ? std::string("?") : dump.substr(at + 12, dump.find('"', at + 12) - at - 12);
    };
    frame.advanceReplay(16.667);
    EXPECT_EQ(label(), "REPLAY");
    // The label changes as soon as a key is pressed, with no refresh between, so it is right even
    // while paused.
    frame.key(KeyCode::Right, true);
    EXPECT_EQ(label(), "REPLAY  2X");
    frame.key(KeyCode::P, true);
    EXPECT_EQ(label(), "REPLAY  2X  PAUSED");
    frame.setReplayPaused(false);
    frame.setReplaySpeed(1);
    EXPECT_EQ(label(), "REPLAY");

    // A Best replay in the attract mode labels itself with BEST and the replay's final score.
    ASSERT_TRUE(frame.startReplay(at144Hz().replay, ReplaySource::Best, &error, true)) << error;
    frame.advanceReplay(16.667);
    EXPECT_EQ(label(), "REPLAY  BEST " + std::to_string(at144Hz().replay.header.finalScore));
    frame.leaveReplay();
    frame.advance(16.667);
    EXPECT_EQ(frame.replayLabel(), "");
}

// The title left alone: which attract-mode games it starts, in turn, with and without a best replay kept.
std::vector<std::string> attractGames(bool bestKept, int games)
{
    // Runs the title for up to three minutes at 60 Hz. Each entry into the game scene is recorded
    // as the replay's label or as "demo".
    FrameParts parts(7);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    frame.setGameDrawing(false);
    frame.setBestReplayKept(bestKept);
    frame.bestReplay = [] { return std::optional<Replay>(at144Hz().replay); };
    std::vector<std::string> started;
    bool inGame = false;
    for (int i = 0; i < 60 * 60 * 3 && static_cast<int>(started.size()) < games; ++i) {
        if (frame.playingReplay())
            frame.advanceReplay(16.667);
        else
            frame.advance(16.667);
        const bool game = frame.surface().currentScene()->key() == "GameScene";
        // Only the frame where the game scene begins counts, not the frames that follow it.
        if (game && !inGame)
            started.push_back(frame.playingReplay() ? frame.replayLabel() : "demo");
        inGame = game;
    }
    return started;
}

TEST(ReplayPlayback, TheAttractModeAlternatesTheDemoWithTheBestReplay)
{
    const std::string best = "REPLAY  BEST " + std::to_string(at144Hz().replay.header.finalScore);
    // With a best replay kept, the demo and that replay take turns; without one, only the demo
    // plays.
    EXPECT_EQ(attractGames(true, 4), (std::vector<std::string> { "demo", best, "demo", best }));
    EXPECT_EQ(attractGames(false, 3), (std::vector<std::string> { "demo", "demo", "demo" }));
}

TEST(ReplayPlayback, AnyKeyLeavesTheAttractModesReplayForTheTitleWithoutStartingAGame)
{
    FrameParts parts(7);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    frame.setBestReplayKept(true);
    frame.bestReplay = [] { return std::optional<Replay>(at144Hz().replay); };
    std::string error;
    // The registry's kAttractTurnsKey entry is set before the title runs. Frames then advance for
    // up to 12 s until a replay plays.
    frame.surface().registry().set(kAttractTurnsKey, 1.0);
    for (int i = 0; i < 60 * 12 && !frame.playingReplay(); ++i)
        frame.advance(16.667);
    ASSERT_TRUE(frame.playingReplay());
    for (int i = 0; i < 60; ++i)
        frame.advanceReplay(16.667);
    // Enter leaves at once. It is then held down for 30 frames before release, and the title is
    // still shown after that.
    frame.key(KeyCode::Enter, true);
    EXPECT_FALSE(frame.playingReplay());
    for (int i = 0; i < 30; ++i)
        frame.advance(16.667);
    frame.key(KeyCode::Enter, false);
    EXPECT_EQ(frame.surface().currentScene()->key(), "TitleScene");
}

TEST(ReplayPlayback, AReplayOfAnotherSimulationVersionIsRefused)
{
    FrameParts parts(7);
    HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
    Replay other = at144Hz().replay;
    // Only the version differs, and the refusal names it in the error.
    other.header.simulationVersion += 1;
    std::string error;
    EXPECT_FALSE(frame.startReplay(other, ReplaySource::File, &error));
    EXPECT_NE(error.find("simulation version"), std::string::npos) << error;
    EXPECT_FALSE(frame.playingReplay());
}

} // namespace
} // namespace zb
