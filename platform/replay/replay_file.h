#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

inline constexpr std::string_view kReplayExtension = ".zbreplay";
inline constexpr std::string_view kReplayMagic = "ZBREPLAY";
inline constexpr int kReplayFormatVersion = 1;
// Far beyond any game (ten hours at 144 Hz weigh a few MB): a larger file is refused unread, and so is a body that
// inflates past its own limit, so a hostile file cannot make the reader allocate without bound.
inline constexpr std::size_t kMaxReplayFileBytes = 16u << 20;
inline constexpr std::size_t kMaxReplayBodyBytes = 64u << 20;

// One input as it reached the game, in the order it came: a key event after the first-in-line filter (code in the
// page's key codes, after the player's key bindings; pads arrive here as keys too) or the host's pause for lost
// focus.
struct ReplayEvent
{
    enum class Kind : std::uint8_t { Key, FocusPause };
    Kind kind = Kind::Key;
    int code = 0; // KeyCode; 0 for FocusPause
    bool down = false;
    bool repeat = false;

    bool operator==(const ReplayEvent&) const = default;
};

// One display refresh of the game.
struct ReplayFrame
{
    std::uint32_t dtUs = 0; // the frame time the game was given, in whole microseconds
    std::vector<ReplayEvent> events; // what arrived since the previous frame, in order
    std::optional<double> touchX; // the touch steering target during the frame (logical px), none without a finger
    bool crt = false; // the display mode the game read: CRT, else vector

    bool operator==(const ReplayFrame&) const = default;
};

// The game's state hash after frame `frame` (the first frame at or past each whole second of game time).
struct ReplayCheck
{
    std::uint32_t frame = 0;
    std::uint64_t hash = 0;

    bool operator==(const ReplayCheck&) const = default;
};

struct ReplayHeader
{
    int formatVersion = kReplayFormatVersion;
    int simulationVersion = 0; // the rules the game was played under; see game/core/simulation_version.h
    std::uint64_t seed = 0; // the run's seed, as --seed takes it
    std::array<std::uint64_t, 4> randomState {}; // the random source at the game's start (xoshiro256** words)
    int startWave = 1;
    std::int64_t date = 0; // when the game ended, seconds since 1970 (UTC)
    std::int64_t finalScore = 0;
    int finalWave = 0;
    std::uint32_t frameCount = 0;
    std::uint64_t finalHash = 0; // the state hash after the last frame
    std::string platform; // what it was played on, e.g. "linux-x86_64"; at most 64 bytes
    std::vector<int> heldKeys; // key codes already held when the game started

    bool operator==(const ReplayHeader&) const = default;
};

struct Replay
{
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
    std::vector<ReplayCheck> checks; // frames strictly increasing, each below frameCount

    bool operator==(const Replay&) const = default;
};

// The file: the magic, the format and simulation versions uncompressed (so another version is named, not taken for
// damage), then everything else as one Brotli stream. Frames repeat almost exactly (the same time, no input), so
// each is written as the changes from the one before: a flags byte, then only what changed.
std::vector<std::uint8_t> encodeReplay(const Replay& replay);

struct ReplayReadResult
{
    std::optional<Replay> replay; // none when the bytes are not a whole replay of this format
    std::string error; // why, for a person: "not a replay file", "truncated", ...
};

// Never trusts the bytes: any input gives a replay or an error, within kMaxReplayBodyBytes of memory. The simulation
// version is read, not judged: whether it can be played is the game's call.
ReplayReadResult decodeReplay(std::span<const std::uint8_t> bytes);

// The whole file, refused above kMaxReplayFileBytes. False with the reason in *error.
bool readReplayFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error);

} // namespace zb
