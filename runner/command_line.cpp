/*
 * Turns the program's arguments into a CommandLine or a single error message, and supplies the
 * usage text shown with that message. parseCommandLine walks the arguments once. It matches each
 * option, takes its value from the next argument through valueOf, checks that value with the
 * helpers above, and notes which options need --headless. After the walk it checks the
 * combinations: headless-only options in a window, anything a replay supplies itself, --fullscreen
 * when headless, and a window screenshot without --frames. Then it fills the defaults for frames
 * and scene. The first problem found returns at once, so only one error is ever reported.
 */
#include "runner/command_line.h"

#include "host/scores_client.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace zb {
namespace {

// Parses all of text as a T with std::from_chars and succeeds only when there is no error and
// every character was consumed. For example, "42" gives 42, while "", "12x", "+5" and out-of-range
// values all fail.
template <typename T> bool parseNumber(std::string_view text, T& out)
{
    // An empty text makes from_chars report invalid_argument, so an empty value fails here.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// True for a bare argument ending in ".zbreplay", in any letter case, with at least one character
// before the extension. "run.ZBREPLAY" passes; ".zbreplay" and "-x.zbreplay" do not.
bool isReplayFileName(std::string_view arg)
{
    constexpr std::string_view kExtension = ".zbreplay";
    // The size test rejects a name that is only the extension and also makes arg[0] safe to read.
    // The '-' test keeps a mistyped option from being taken for a file.
    if (arg.size() <= kExtension.size() || arg[0] == '-')
        return false;
    const std::string_view end = arg.substr(arg.size() - kExtension.size());
    // Each character is lowered and compared with the lowercase extension. The cast to unsigned
    // char avoids passing a negative char to tolower.
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != kExtension[i])
            return false;
    return true;
}

} // namespace

std::string usageText()
{
    // The limits in this text are written out by hand (wave 1 to 1000000, the 16.667 default, the
    // 64 MiB input cap), so changing kMaxStartWave or the CommandLine defaults means editing this
    // text as well.
    return "usage: zenoblast [--fullscreen] [--ships] [--store DIR] [--wave N] [--seed N] [--quality auto|full|light]\n"
           "                 [--record FILE.zbreplay] [--scores-server URL] [--version] [--help]\n"
           "                 [[--replay] FILE.zbreplay]\n"
           "       zenoblast --headless [--scene title|game|demo|ships] [--wave N] [--seed N] [--frames N] [--dt MS]\n"
           "                 [--input FILE] [--screenshot FILE.png] [--dump-state FILE.json] [--audio-out FILE.wav]\n"
           "                 [--store DIR] [--quality auto|full|light] [--record FILE.zbreplay]\n"
           "                 [--scores-server URL]\n"
           "       zenoblast --headless --replay FILE.zbreplay [--dump-state FILE.json] [--screenshot FILE.png]\n"
           "\n"
           "  --fullscreen        start in full screen\n"
           "  --ships             start with the ship viewer\n"
           "  --store DIR         keep the high score, display mode, sound and preferences in DIR\n"
           "                      (default $XDG_CONFIG_HOME/zenoblast)\n"
           "  --quality LEVEL     the vector display: full, light (half size, for slow machines) or auto (default:\n"
           "                      full until frames keep coming late)\n"
           "  --headless          run without a window at a fixed frame time\n"
           "  --scene NAME        headless: the scene to start (title, game, demo, ships)\n"
           "  --wave N            the game starts at wave N (1 to 1000000)\n"
           "  --seed N            seed of the random source, for a reproducible run\n"
           "  --frames N          display refreshes to run, then quit (headless default 1)\n"
           "  --dt MS             headless: milliseconds per refresh (default 16.667)\n"
           "  --input FILE        headless: key events, one per line: FRAME down|up KEY\n"
           "                      (KEY: Left Right Up Down Space Enter Escape Shift Pause, a letter or a digit);\n"
           "                      FRAME stall MS makes that frame come MS ms late; a file longer than 64 MiB is\n"
           "                      refused\n"
           "  --screenshot FILE   the last displayed frame as PNG (in a window: with --frames)\n"
           "  --dump-state FILE   the state after the last frame as JSON\n"
           "  --audio-out FILE    headless: everything the game played as a 48 kHz WAV file\n"
           "  --record FILE       write the replay of the game played (the last one, if several were)\n"
           "  --replay FILE       in the window: play a replay at its recorded pace (P pause, Right faster, Left\n"
           "                      slower, Q leave); a file named alone plays the same way. Headless: play it with\n"
           "                      its recorded frame times and check it; prints the final score and frame; exit\n"
           "                      status 3 (with the second) when it plays out differently from its recording, 2\n"
           "                      when the file is not a replay this program plays\n"
           "  --scores-server URL a scores server (http://HOST[:PORT]): each game takes a ticket from it, a game\n"
           "                      that made the table is sent with its initials, and the title shows the world's\n"
           "                      table; in the window this run only, over the Preferences' address\n"
           "\n"
           "keys: Left/Right steer, Space or Z fire and start, Enter start, P or Escape pause (Escape leaves full\n"
           "screen there), Q leave a paused game, M sound on/off, Ctrl+1/Ctrl+2 vector/CRT, F11 full screen,\n"
           "Ctrl+, preferences (key bindings, volumes, quality, reduce flashing), Ctrl+Q quit. Gamepads: d-pad or\n"
           "left stick steer, A and X fire, Start starts, pauses and resumes.\n"
           "\n"
           "files, one value a file in the store folder (--store DIR, default $XDG_CONFIG_HOME/zenoblast):\n"
           "  zenoblast-highscore        the best score\n"
           "  zenoblast-scores           the ten best games with initials, wave and date (JSON)\n"
           "  zenoblast-display-mode     vector or crt\n"
           "  zenoblast-sound            sound on or off (M)\n"
           "  zenoblast-volume           master volume, 0 to 100; zenoblast-effects-volume and\n"
           "                             zenoblast-music-volume the same for effects and music\n"
           "  zenoblast-keys             the key bindings for left, right, fire and pause\n"
           "  zenoblast-quality          auto, full or light; zenoblast-auto-quality is light once the\n"
           "                             automatic level had to turn light on this machine\n"
           "  zenoblast-reduce-flashing  on or off\n"
           "  zenoblast-scores-server    the scores server's address (Preferences), empty for none\n"
           "  zenoblast-pending-score-N  a game's score the scores server has not taken yet, tried again\n"
           "  NAME.unreadable            a value that could not be read, kept aside, never overwritten\n"
           "replays (DIR/replays with --store, default $XDG_DATA_HOME/zenoblast/replays):\n"
           "  last.zbreplay              the game played last\n"
           "  best-DATE-SCORE.zbreplay   the ten best games by score\n";
}

// On success it returns the options with an empty error; otherwise it returns no options and one
// message. A repeated option overwrites the earlier value, so "--wave 3 --wave 5" leaves 5.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> args)
{
    CommandLine cl;
    // Records the headless-only options met so far (--scene, --dt, --input, --audio-out), so that
    // the check after the loop can name the first of them.
    std::vector<std::string_view> headlessOnly;
    auto fail = [](std::string message) { return ParsedCommandLine { std::nullopt, std::move(message) }; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument as this option's value and advances i past it, so the loop does
        // not read it again as an option. It returns false when the option is the last argument.
        // Any next word counts as a value, so "--store --headless" takes "--headless" as the
        // directory.
        auto valueOf = [&](std::string_view& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string_view value;
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--fullscreen") {
            cl.fullscreen = true;
        } else if (arg == "--ships") {
            cl.ships = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--store") {
            // An empty argument (for example "") is refused, just like a missing one.
            if (!valueOf(value) || value.empty())
                return fail("--store needs a directory");
            cl.storeDir = value;
        } else if (arg == "--scores-server") {
            // why receives parseScoresServerUrl's reason, which goes after the address in the
            // message.
            std::string why;
            if (!valueOf(value))
                return fail("--scores-server needs an address, http://HOST or http://HOST:PORT");
            const std::optional<std::string> url = parseScoresServerUrl(value, &why);
            if (!url)
                return fail("--scores-server " + std::string(value) + ": " + why);
            // Keeps the form parseScoresServerUrl returns, not the text as typed.
            cl.scoresServer = *url;
        } else if (arg == "--quality") {
            // Only these three exact words pass. The quality is stored as text and turned into a
            // level later, by whoever reads cl.quality.
            if (!valueOf(value) || (value != "auto" && value != "full" && value != "light"))
                return fail("--quality needs one of auto, full, light");
            cl.quality = value;
        } else if (arg == "--scene") {
            if (!valueOf(value) || (value != "title" && value != "game" && value != "demo" && value != "ships"))
                return fail("--scene needs one of title, game, demo, ships");
            cl.scene = value;
            // --scene is headless-only; in a window the scene comes only from --ships or the
            // default below.
            headlessOnly.push_back(arg);
        } else if (arg == "--wave") {
            // Parses straight into cl.wave. "0", "-2" and "1000001" fail because of the range
            // test. waveGiven is set separately because the default of 1 cannot show whether
            // --wave was typed.
            if (!valueOf(value) || !parseNumber(value, cl.wave) || cl.wave < 1 || cl.wave > kMaxStartWave)
                return fail("--wave needs a whole number from 1 to " + std::to_string(kMaxStartWave));
            cl.waveGiven = true;
        } else if (arg == "--seed") {
            // from_chars refuses a minus sign for an unsigned type, so "-1" fails instead of
            // wrapping around. A value above 2^64-1 fails as out of range.
            std::uint64_t seed = 0;
            if (!valueOf(value) || !parseNumber(value, seed))
                return fail("--seed needs a whole number of 0 or more");
            cl.seed = seed;
        } else if (arg == "--frames") {
            // 0 frames is allowed. A headless run with 0 frames still presents once for a
            // screenshot and writes its other outputs.
            int frames = 0;
            if (!valueOf(value) || !parseNumber(value, frames) || frames < 0)
                return fail("--frames needs a whole number of 0 or more");
            cl.frames = frames;
        } else if (arg == "--dt") {
            // The negated test also refuses NaN, which from_chars can read from "nan", and the
            // 10000 cap refuses "inf". Both "0" and "-5" fail.
            if (!valueOf(value) || !parseNumber(value, cl.dtMs) || !(cl.dtMs > 0) || cl.dtMs > 10000)
                return fail("--dt needs milliseconds above 0 and at most 10000");
            headlessOnly.push_back(arg);
        } else if (arg == "--replay" || arg == "--record") {
            // --replay and --record share one check, and the conditional assignment picks the
            // member by name.
            if (!valueOf(value) || value.empty())
                return fail(std::string(arg) + " needs a file name");
            (arg == "--replay" ? cl.replayFile : cl.recordFile) = value;
        } else if (arg == "--input" || arg == "--screenshot" || arg == "--dump-state" || arg == "--audio-out") {
            if (!valueOf(value) || value.empty())
                return fail(std::string(arg) + " needs a file name");
            // Picks the field for the option by name. Only --input and --audio-out are then
            // recorded as headless-only, because --screenshot and --dump-state also work in a
            // window.
            std::string& target = arg == "--input" ? cl.inputFile
                : arg == "--screenshot"            ? cl.screenshot
                : arg == "--dump-state"            ? cl.dumpState
                                                   : cl.audioOut;
            target = value;
            if (arg != "--dump-state" && arg != "--screenshot")
                headlessOnly.push_back(arg);
        } else if (isReplayFileName(arg) && cl.replayFile.empty()) {
            // A file manager opens a replay with the file alone (a stray word is still a mistake).
            cl.replayFile = arg;
        } else {
            // This catches any other word, including a second bare replay name, a .zbreplay name
            // after --replay was given, and an unknown option.
            return fail("unknown argument: " + std::string(arg));
        }
    }
    // Checked after the loop, so option order does not matter: "--scene game --headless" is
    // accepted.
    if (!cl.headless && !headlessOnly.empty())
        return fail(std::string(headlessOnly.front()) + " needs --headless");
    // With a replay, every option it supplies is refused. --frames counts only when headless,
    // because in a window it sets how long the window stays open.
    if (!cl.replayFile.empty()) {
        // A replay brings its own start, seed, frame times, input and length.
        for (const auto& [given, name] :
            { std::pair { !cl.scene.empty(), "--scene" }, { cl.waveGiven, "--wave" }, { cl.seed.has_value(), "--seed" },
                // A window's --frames is how long it stays open (for a screenshot), not the replay's length.
                { cl.headless && cl.frames.has_value(), "--frames" }, { !cl.inputFile.empty(), "--input" },
                { !cl.recordFile.empty(), "--record" }, { !cl.audioOut.empty(), "--audio-out" } })
            if (given)
                return fail(std::string(name) + " cannot go with --replay: the replay gives it");
        // dtMs always holds a value (16.667 by default), so its value cannot show whether --dt was
        // given. The arguments are scanned again instead, and even "--dt 16.667" is refused.
        for (const std::string_view arg : args)
            if (arg == "--dt")
                return fail("--dt cannot go with --replay: the replay gives it");
    }
    // Checked after the loop, so "--fullscreen --headless" in either order fails here.
    if (cl.headless && cl.fullscreen)
        return fail("--fullscreen needs a window; it cannot go with --headless");
    // A window screenshot is taken from the last frame, so the window must be told how many frames
    // to run.
    if (!cl.headless && !cl.screenshot.empty() && !cl.frames)
        return fail("--screenshot in a window needs --frames: the picture is the last frame");
    // A headless run gets 1 frame by default. In a window, frames stays empty, which the header
    // describes as running until the window is closed.
    if (cl.headless && !cl.frames)
        cl.frames = 1;
    // A --scene given explicitly wins over --ships; otherwise --ships selects "ships" and
    // everything else starts on "title".
    if (cl.scene.empty())
        cl.scene = cl.ships ? "ships" : "title";
    return { cl, {} };
}

} // namespace zb
