// The one replay check the headless runner and the scores server share: bytes in, a verdict out. A game started
// from a given seed (as a server's ticket gives it) records that seed and the random state it gives, and checks out;
// damaged, foreign and overlong replays are told apart.

#include "host/host_frame.h"
#include "host/replay_check.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "tests/support/frame_parts.h"

#include <gtest/gtest.h>
#include <optional>

namespace zb {
namespace {

// The seed handed to seedNextGame; the first test expects the replay header to carry it, and also
// the state a fresh SeededRandom built from it reports.
constexpr std::uint64_t kTicketSeed = 424242;

// A short game from the title (which draws from the random source before it), started from kTicketSeed.
const Replay& seededGame()
{
    // Built once, on first use, and shared by both tests; each damage case copies it before
    // changing anything.
    static const Replay replay = [] {
        FrameParts parts(5);
        HostFrame frame(parts.random, parts.store, parts.audio, parts.output);
        std::optional<Replay> recorded;
        // The replay only comes out through this callback, which finishRecording is expected to
        // call; the dereference at the end relies on that.
        frame.onReplayRecorded = [&recorded](Replay&& r) { recorded = std::move(r); };
        frame.setRecording(true);
        // Thirty title frames come before the seed is set, so the title has drawn from the random
        // source first.
        for (int i = 0; i < 30; ++i)
            frame.advance(16.667);
        frame.seedNextGame(kTicketSeed);
        frame.key(KeyCode::Enter, true);
        for (int i = 0; i < 900; ++i) {
            if (i == 2)
                frame.key(KeyCode::Enter, false);
            // A steering key is pressed 20 frames and released 20 frames later, Left and Right in
            // turn: i = 10 presses Left, 30 releases it, 50 presses Right and 70 releases it.
            if (i % 40 == 10)
                frame.key(i % 80 == 10 ? KeyCode::Left : KeyCode::Right, true);
            if (i % 40 == 30)
                frame.key(i % 80 == 30 ? KeyCode::Left : KeyCode::Right, false);
            frame.key(KeyCode::Space, i % 12 < 6);
            // One frame in three is 8.3 ms and the rest 16.667 ms, so the recorded steps are
            // uneven and the summed game time is a real check.
            frame.advance(i % 3 ? 16.667 : 8.3);
        }
        frame.finishRecording();
        return *recorded;
    }();
    return replay;
}

TEST(ReplayCheck, AGameStartedFromASeedNamesItAndChecksOut)
{
    const Replay& replay = seededGame();
    EXPECT_EQ(replay.header.seed, kTicketSeed);
    EXPECT_EQ(replay.header.randomState, SeededRandom(kTicketSeed).state());

    // The check works on encoded bytes, so this also goes through encodeReplay.
    const ReplayVerdict verdict = checkReplay(encodeReplay(replay));
    ASSERT_TRUE(verdict.ok()) << verdict.error;
    EXPECT_EQ(verdict.frames, replay.frames.size());
    EXPECT_EQ(verdict.score, replay.header.finalScore);
    EXPECT_GT(verdict.score, 0);
    EXPECT_EQ(verdict.wave, replay.header.finalWave);
    std::uint64_t recordedUs = 0;
    // Game time is the sum of each recorded frame's step in microseconds.
    for (const ReplayFrame& frame : replay.frames)
        recordedUs += frame.dtUs;
    EXPECT_EQ(verdict.gameTimeUs, recordedUs);
    EXPECT_EQ(verdict.header, replay.header);
}

struct Damage
{
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    std::uint32_t maxFrames; // 0: no limit
    ReplayVerdict::Outcome outcome;
};

TEST(ReplayCheck, TellsDamagedForeignAndOverlongReplaysApart)
{
    const Damage cases[] = {
        { "a steering key held longer",
            [] {
                Replay changed = seededGame();
                for (ReplayFrame& frame : changed.frames)
                    for (ReplayEvent& event : frame.events)
                        if (event.code == KeyCode::Left && !event.down) {
                            event.down = true; // the first release of Left never comes
                            return encodeReplay(changed);
                        }
                // No Left release found would give empty bytes, which check as Unplayable, and
                // this case would fail.
                return std::vector<std::uint8_t> {};
            },
            0, ReplayVerdict::Outcome::Parted },
        { "another simulation version",
            [] {
                Replay other = seededGame();
                // Only the version changes; every frame stays as recorded.
                other.header.simulationVersion += 1;
                return encodeReplay(other);
            },
            0, ReplayVerdict::Outcome::Unplayable },
        { "not a replay", [] { return std::vector<std::uint8_t>(300, 0x5a); }, 0, ReplayVerdict::Outcome::Unplayable },
        { "empty", [] { return std::vector<std::uint8_t> {}; }, 0, ReplayVerdict::Outcome::Unplayable },
        { "longer than the caller accepts", [] { return encodeReplay(seededGame()); }, 500,
            ReplayVerdict::Outcome::Unplayable },
        { "exactly as long as the caller accepts", [] { return encodeReplay(seededGame()); },
            static_cast<std::uint32_t>(seededGame().frames.size()), ReplayVerdict::Outcome::Matched },
    };
    // For each case, an error text comes only with Unplayable, and a mismatch second only with
    // Parted. The frame count is the limit's boundary: a limit equal to it still matches, while a
    // limit of 500 makes the replay Unplayable.
    for (const Damage& c : cases) {
        const std::vector<std::uint8_t> bytes = c.bytes();
        ReplayCheckOptions options;
        options.maxFrames = c.maxFrames;
        const ReplayVerdict verdict = checkReplay(bytes, options);
        EXPECT_EQ(verdict.outcome, c.outcome) << c.name << ": " << verdict.error;
        EXPECT_EQ(verdict.error.empty(), c.outcome != ReplayVerdict::Outcome::Unplayable) << c.name;
        EXPECT_EQ(verdict.mismatchSecond.has_value(), c.outcome == ReplayVerdict::Outcome::Parted) << c.name;
    }
}

} // namespace
} // namespace zb
