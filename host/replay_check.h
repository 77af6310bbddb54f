#pragma once

#include "platform/replay/replay_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace zb {

class HostFrame;

// What checking a replay found. `outcome` says how far it got: the bytes were not a game this program can play, the
// host could not set up what was asked of it (GL for a picture), or the game was played to the end and its state
// hashes either all matched or parted from the recording at `mismatchSecond`.
struct ReplayVerdict
{
    enum class Outcome { Matched, Parted, Unplayable, HostFailed };
    Outcome outcome = Outcome::Unplayable;
    std::string error; // why it is Unplayable or HostFailed, for a person
    ReplayHeader header; // as recorded (seed, random state, recorded score): meaningful unless Unplayable
    std::int64_t score = 0; // as played back
    int wave = 0; // as played back
    std::uint32_t frames = 0; // frames played
    std::uint64_t gameTimeUs = 0; // the frame times recorded, summed: the game time the player's clock gave
    std::optional<int> mismatchSecond; // the first second whose state hash differed

    bool ok() const { return outcome == Outcome::Matched; }
};

struct ReplayCheckOptions
{
    // A replay with more frames is refused before it is played: what a caller that plays replays from strangers
    // sets, so the time a check takes is bounded as well as its memory. 0: no limit.
    std::uint32_t maxFrames = 0;
    // Draw the game as it plays (for a picture); off, the game runs without drawing, which is most of its cost.
    bool drawn = false;
    // Called with the frame before the game starts (set GL up here); false, with the reason, gives HostFailed.
    std::function<bool(HostFrame&, std::string*)> prepare;
    // Called after each played frame, with its index and the total, and once when all are played.
    std::function<void(HostFrame&, std::uint32_t frame, std::uint32_t frames)> afterFrame;
    std::function<void(HostFrame&)> finished;
};

// Plays the replay in `bytes` as it was recorded, on a frame of its own (its own store, silent audio, no GL unless
// `prepare` makes it), and compares every recorded state hash. Any bytes give a verdict, never a crash; memory stays
// within the replay reader's bound plus one game.
ReplayVerdict checkReplay(std::span<const std::uint8_t> bytes, const ReplayCheckOptions& options = {});

} // namespace zb
