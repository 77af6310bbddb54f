#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zb {

// The game counts waves up to this; a later start is refused rather than quietly lowered.
inline constexpr int kMaxStartWave = 1000000;

// What the command line asked for. Defaults are the ones a player gets with no arguments.
struct CommandLine
{
    bool headless = false;
    bool fullscreen = false;
    bool ships = false; // the ship viewer starts first
    bool version = false;
    bool help = false;
    std::string scene; // headless: "title", "game", "demo" or "ships"; empty: title, or ships with --ships
    int wave = 1; // the game starts at this wave
    bool waveGiven = false; // --wave was on the command line: the window starts a game straight away
    std::optional<std::uint64_t> seed; // none: seeded from the operating system
    std::optional<int> frames; // display refreshes to run, then stop (headless default: 1; window: until closed)
    double dtMs = 16.667; // ms per headless refresh
    std::string inputFile; // headless key events
    std::string screenshot; // PNG of the last presented frame
    std::string dumpState; // JSON of the state after the last frame (in a window: when it closes)
    std::string audioOut; // WAV of everything played
    std::string replayFile; // headless: the replay to play and check
    std::string recordFile; // the replay of the game played (the last one, when several were)
    std::string storeDir; // empty: the per-user default
    std::string scoresServer; // "http://host:port" as parseScoresServerUrl gives it; empty: none given
    std::string quality = "auto"; // the vector display's cost: "auto", "full" or "light"
};

struct ParsedCommandLine
{
    std::optional<CommandLine> options; // none when the arguments are bad
    std::string error; // why, for the usage message
};

// args excludes the program name. Options that only make sense headless are refused without --headless; --frames,
// --dump-state and --screenshot also work in a window, so tests can drive the real window and see what it showed.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> args);

std::string usageText();

} // namespace zb
