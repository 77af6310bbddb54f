#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zb {

class GameScene;
class Surface;

// What a scores client says of its server: `scoresServer` in the dump, null without one.
struct ScoresServerDump
{
    bool answered = false; // the server has answered a request (any status)
    int pending = 0; // submissions kept for another try
};

// What the host adds to the dump about replays and the scores server.
struct ReplayDumpInfo
{
    struct Playing
    {
        std::string_view source; // "best", "file" or "recording"
        int frame = 0; // frames of it run so far
        int frames = 0; // frames it holds
        std::uint64_t hash = 0; // the game's state hash now: two builds that played alike agree on it
        std::optional<int> parted; // the first second whose recorded hash differed, if one did
    };
    std::optional<Playing> playing; // `replay`: null unless a replay is playing
    bool bestReplayKept = false; // the title's `bestReplay`
    std::optional<ScoresServerDump> scoresServer; // `scoresServer`, at the top level
};

// The state after a run as one JSON object: scene, frame, the game's own state while the game scene runs (with
// `replay`), the title's (with `bestReplay`), and every key and value of the store.
std::string dumpState(Surface& surface, int frame, const ReplayDumpInfo& replays = {});

// A 64-bit hash (FNV-1a's step, over little-endian 8-byte words) of the game's state as the dump writes it: what a
// replay checks each second. Two runs that hash alike after a frame agree on every field the dump holds.
std::uint64_t gameStateHash(const GameScene& scene);

} // namespace zb
