/*
 * Tests for the command-line parser and the input-script parser, plus checks that the hand-written
 * manual page, the --help text and the metainfo agree with the sources. Each command-line test
 * parses a list of arguments, given without the program name. It then reads the resulting
 * ParsedCommandLine: options is set on success, and on refusal options is empty and error is not.
 * The input-script tests feed script text and check the sorted events, or that the error names the
 * bad line and quotes only its start. The documentation tests read files under ZB_SOURCE_DIR,
 * strip roff's hyphen escapes, and search each text for every option and store key.
 */
#include "platform/surface/keyboard.h"
#include "runner/command_line.h"
#include "runner/input_script.h"
#include "tests/support/case_name.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zb {
namespace {

// Takes the arguments by value, so a test can pass a braced list of string literals straight
// through to parseCommandLine.
ParsedCommandLine parse(std::vector<std::string_view> args)
{
    return parseCommandLine(args);
}

TEST(CommandLine, NoArgumentsStartTheTitleInAWindow)
{
    // An empty list is valid and yields the defaults: a window, the title scene, wave 1, no seed
    // and no frame limit.
    const ParsedCommandLine p = parse({});
    ASSERT_TRUE(p.options);
    EXPECT_FALSE(p.options->headless);
    EXPECT_EQ(p.options->scene, "title");
    EXPECT_EQ(p.options->wave, 1);
    EXPECT_FALSE(p.options->seed);
    EXPECT_FALSE(p.options->frames);
    EXPECT_EQ(p.options->quality, "auto");
}

TEST(CommandLine, AWindowCanStopAfterSomeFramesAndDumpItsState)
{
    const ParsedCommandLine p = parse({ "--frames", "120", "--dump-state", "s.json" });
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->frames, 120);
    EXPECT_EQ(p.options->dumpState, "s.json");
    // Headless with no --frames runs a single frame, while a window with no --frames has no limit
    // at all (frames unset in the first test).
    EXPECT_EQ(parse({ "--headless" }).options->frames, 1);
}

TEST(CommandLine, EveryHeadlessOption)
{
    // Every headless option at once; --dt keeps its fraction, so 8.333 arrives as the double
    // 8.333.
    const ParsedCommandLine p = parse({ "--headless", "--scene", "game", "--wave", "5", "--seed", "42", "--frames",
        "900", "--dt", "8.333", "--input", "in.txt", "--screenshot", "a.png", "--dump-state", "s.json", "--audio-out",
        "a.wav", "--store", "/tmp/x", "--quality", "light" });
    ASSERT_TRUE(p.options) << p.error;
    const CommandLine& c = *p.options;
    EXPECT_EQ(c.scene, "game");
    EXPECT_EQ(c.wave, 5);
    EXPECT_EQ(c.seed, 42u);
    EXPECT_EQ(c.frames, 900);
    EXPECT_DOUBLE_EQ(c.dtMs, 8.333);
    EXPECT_EQ(c.inputFile, "in.txt");
    EXPECT_EQ(c.screenshot, "a.png");
    EXPECT_EQ(c.dumpState, "s.json");
    EXPECT_EQ(c.audioOut, "a.wav");
    EXPECT_EQ(c.storeDir, "/tmp/x");
    EXPECT_EQ(c.quality, "light");
}

TEST(CommandLine, AScoresServerIsTakenInTheWindowAndHeadlessAsRequestsUseIt)
{
    // The address is normalised: a trailing slash is dropped, and a host given without a port
    // gains :80. With no option at all, the address stays empty.
    EXPECT_EQ(parse({ "--scores-server", "http://127.0.0.1:8080/" }).options->scoresServer, "http://127.0.0.1:8080");
    EXPECT_EQ(parse({ "--headless", "--scores-server", "http://scores.example" }).options->scoresServer,
        "http://scores.example:80");
    EXPECT_EQ(parse({}).options->scoresServer, "");
}

TEST(CommandLine, ShipsPicksTheViewerSceneUnlessOneIsNamed)
{
    // --ships only chooses the scene when --scene is absent, whatever the order of the two options
    // on the line.
    EXPECT_EQ(parse({ "--ships" }).options->scene, "ships");
    EXPECT_EQ(parse({ "--headless", "--ships" }).options->scene, "ships");
    EXPECT_EQ(parse({ "--headless", "--ships", "--scene", "demo" }).options->scene, "demo");
}

// One refused command line; name becomes the instance name through test::CaseName, so a failure
// points at the case.
struct BadCase
{
    const char* name;
    std::vector<std::string_view> args;
};

class BadCommandLineTest : public testing::TestWithParam<BadCase>
{
};

TEST_P(BadCommandLineTest, IsRefusedWithAReason)
{
    // A refusal must carry a reason, so the test checks both the empty options and a non-empty
    // error.
    const ParsedCommandLine p = parseCommandLine(GetParam().args);
    EXPECT_FALSE(p.options);
    EXPECT_FALSE(p.error.empty());
}

// The cases cover range limits (wave 0, 1000001 and an overflowing wave; a negative seed or frame
// count; a zero or nan dt). They also cover headless-only options given to a window, replays
// combined with options that would change what they play, and scores servers with a path or https.
INSTANTIATE_TEST_SUITE_P(Arguments, BadCommandLineTest,
    testing::Values(BadCase { "unknown", { "--fast" } }, BadCase { "stray_word", { "game" } },
        BadCase { "scene_unknown", { "--headless", "--scene", "menu" } },
        BadCase { "scene_missing_value", { "--headless", "--scene" } }, BadCase { "wave_zero", { "--wave", "0" } },
        BadCase { "wave_text", { "--wave", "five" } }, BadCase { "wave_trailing", { "--wave", "5x" } },
        BadCase { "wave_past_the_last", { "--wave", "1000001" } },
        BadCase { "wave_overflow", { "--wave", "99999999999" } }, BadCase { "seed_negative", { "--seed", "-1" } },
        BadCase { "frames_negative", { "--headless", "--frames", "-3" } },
        BadCase { "dt_zero", { "--headless", "--dt", "0" } }, BadCase { "dt_nan", { "--headless", "--dt", "nan" } },
        BadCase { "headless_only_in_window", { "--dt", "10" } },
        BadCase { "window_screenshot_without_frames", { "--screenshot", "a.png" } },
        BadCase { "audio_out_in_window", { "--audio-out", "a.wav" } },
        BadCase { "fullscreen_headless", { "--headless", "--fullscreen" } },
        BadCase { "store_empty", { "--store", "" } }, BadCase { "quality_unknown", { "--quality", "fast" } },
        BadCase { "quality_missing_value", { "--quality" } },
        BadCase { "replay_in_window_with_a_wave", { "--replay", "a.zbreplay", "--wave", "3" } },
        BadCase { "two_replays", { "a.zbreplay", "b.zbreplay" } },
        BadCase { "a_file_of_another_kind", { "notes.txt" } },
        BadCase { "replay_missing_value", { "--headless", "--replay" } },
        BadCase { "replay_with_input", { "--headless", "--replay", "a.zbreplay", "--input", "keys.txt" } },
        BadCase { "replay_with_frames", { "--headless", "--replay", "a.zbreplay", "--frames", "10" } },
        BadCase { "replay_with_dt", { "--headless", "--replay", "a.zbreplay", "--dt", "6.944" } },
        BadCase { "replay_with_record", { "--headless", "--replay", "a.zbreplay", "--record", "b.zbreplay" } },
        BadCase { "record_empty", { "--record", "" } },
        BadCase { "scores_server_missing_value", { "--headless", "--scores-server" } },
        BadCase { "scores_server_with_a_path", { "--scores-server", "http://h:1/x" } },
        BadCase { "scores_server_https", { "--scores-server", "https://h" } }),
    test::CaseName {});

TEST(CommandLine, AWindowPlaysAReplayNamedWithOrWithoutTheOption)
{
    // A replay can be named with --replay or as a bare path, and the .ZBREPLAY case shows the
    // extension is matched without regard to case.
    for (const std::vector<std::string_view>& args : { std::vector<std::string_view> { "--replay", "/a/b.zbreplay" },
             std::vector<std::string_view> { "/a/b.zbreplay" }, std::vector<std::string_view> { "/a/b.ZBREPLAY" } }) {
        const ParsedCommandLine p = parse(args);
        ASSERT_TRUE(p.options) << p.error;
        EXPECT_FALSE(p.options->headless);
        // "/a/b.zbreplay" has 13 characters, so this size checks the whole path is kept in every
        // form.
        EXPECT_EQ(p.options->replayFile.size(), 13u);
    }
    // How long the window stays open, for a screenshot of the replay playing.
    const ParsedCommandLine p = parse({ "a.zbreplay", "--frames", "200", "--screenshot", "a.png" });
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->frames, 200);
}

TEST(CommandLine, TheLastStartingWaveIsTaken)
{
    // 1000000 is accepted as the last starting wave, while 1000001 is among the refused cases.
    const ParsedCommandLine p = parse({ "--wave", "1000000" });
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->wave, kMaxStartWave);
}

TEST(InputScript, SortsByFrameKeepingFileOrderWithinAFrame)
{
    std::string error;
    // Comment and blank lines are skipped. Lines come at frames 10, 2, 10, 2, 0, 0, and a stable
    // sort by frame gives 0 Z, 0 Enter, 2 Left down, 2 Left up, 10 Space down, 10 Space up.
    const auto script = parseInputScript("# warm-up\n10 down Space\n\n2 down Left\n10 up Space\n2 up Left\n"
                                         "0 down Z\n0 down Enter\n",
        &error);
    ASSERT_TRUE(script) << error;
    // Each tuple is (frame, key down, key code).
    const std::vector<std::tuple<int, bool, int>> expected = {
        { 0, true, KeyCode::Z },
        { 0, true, KeyCode::Enter },
        { 2, true, KeyCode::Left },
        { 2, false, KeyCode::Left },
        { 10, true, KeyCode::Space },
        { 10, false, KeyCode::Space },
    };
    ASSERT_EQ(script->events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script->events[i].frame, std::get<0>(expected[i]));
        EXPECT_EQ(script->events[i].down, std::get<1>(expected[i]));
        EXPECT_EQ(script->events[i].code, std::get<2>(expected[i]));
    }
}

TEST(InputScript, EveryKeyNameIsKnown)
{
    std::string error;
    const auto script
        = parseInputScript("0 down Left\n0 down Right\n0 down Up\n0 down Down\n0 down Space\n0 down Z\n0 down Enter\n"
                           "0 down Escape\n0 down Shift\n0 down M\n",
            &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->events.size(), 10u);
}

TEST(InputScript, PadLinesNameThePadTheButtonAndTheStick)
{
    std::string error;
    const auto script
        = parseInputScript("3 down PadA\n3 up Pad2X\n4 down PadStart\n4 down Pad8Left\n"
                           "4 up PadRight\n5 down PadUp\n5 down PadDown\n"
                           "6 stick Pad -1 0.5\n6 stick Pad3 0 -0.25\n7 unplug Pad2\n8 down PadB\n8 up Pad2Back\n",
            &error);
    ASSERT_TRUE(script) << error;
    struct Expected
    {
        ScriptedAction action;
        PadId pad;
        PadButton button;
        bool down;
        double x, y;
    };
    using A = ScriptedAction;
    using B = PadButton;
    // For stick and unplug events the button field is a filler value that the loop never compares.
    const std::vector<Expected> expected = {
        { A::PadButton, 1, B::South, true, 0, 0 },
        { A::PadButton, 2, B::West, false, 0, 0 },
        { A::PadButton, 1, B::Start, true, 0, 0 },
        { A::PadButton, 8, B::DpadLeft, true, 0, 0 },
        { A::PadButton, 1, B::DpadRight, false, 0, 0 },
        { A::PadButton, 1, B::DpadUp, true, 0, 0 },
        { A::PadButton, 1, B::DpadDown, true, 0, 0 },
        { A::PadStick, 1, B::South, false, -1, 0.5 },
        { A::PadStick, 3, B::South, false, 0, -0.25 },
        { A::PadUnplug, 2, B::South, false, 0, 0 },
        { A::PadButton, 1, B::East, true, 0, 0 },
        { A::PadButton, 2, B::Back, false, 0, 0 },
    };
    ASSERT_EQ(script->events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ScriptedEvent& event = script->events[i];
        const Expected& want = expected[i];
        EXPECT_EQ(event.action, want.action) << "event " << i;
        EXPECT_EQ(event.pad, want.pad) << "event " << i;
        // Only button events have a meaningful button and down state; x and y are compared for all
        // events and must be 0 outside stick lines.
        if (want.action == A::PadButton) {
            EXPECT_EQ(event.button, want.button) << "event " << i;
            EXPECT_EQ(event.down, want.down) << "event " << i;
        }
        EXPECT_EQ(event.x, want.x) << "event " << i;
        EXPECT_EQ(event.y, want.y) << "event " << i;
    }
}

TEST(InputScript, AStallLineGivesItsFrameATime)
{
    std::string error;
    // Stall lines are sorted by frame like the others, and stallMs keeps fractions (0.5). 3600000
    // is accepted; 3600001 is refused below.
    const auto script = parseInputScript("9 stall 5000\n2 stall 0.5\n4 stall 3600000\n", &error);
    ASSERT_TRUE(script) << error;
    const std::vector<std::pair<int, double>> expected = { { 2, 0.5 }, { 4, 3600000 }, { 9, 5000 } };
    ASSERT_EQ(script->events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script->events[i].action, ScriptedAction::Stall);
        EXPECT_EQ(script->events[i].frame, expected[i].first);
        EXPECT_EQ(script->events[i].stallMs, expected[i].second);
    }
}

TEST(InputScript, ABadLineIsNamed)
{
    for (const char* text : { "1 down Tab\n", "1 press Space\n", "x down Space\n", "-1 down Space\n",
             "1 down Space extra\n", "1 down\n", "1 down space\n", "1 down PadY\n", "1 down Pad9A\n", "1 down Pad0A\n",
             "1 down Pad\n", "1 stick Pad 0\n", "1 stick Pad 0 1.5\n", "1 stick Pad 0 nan\n", "1 stick PadA 0 0\n",
             "1 stick Pad 0 0 0\n", "1 unplug PadA\n", "1 unplug\n", "1 unplug Pad2 now\n", "1 stall\n", "1 stall 0\n",
             "1 stall -5\n", "1 stall inf\n", "1 stall 5s\n", "1 stall 3600001\n", "1 stall 100 200\n" }) {
        std::string error;
        EXPECT_FALSE(parseInputScript(std::string("0 down Z\n") + text, &error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(InputScript, AHugeBadLineIsQuotedOnlyByItsStart)
{
    // Lines of 61 characters and of 10 MiB must both yield an error under 200 characters that
    // quotes the line's start and marks the cut with "...".
    for (const std::size_t length : { std::size_t(61), std::size_t(10) << 20 }) {
        std::string error;
        EXPECT_FALSE(parseInputScript("1 down " + std::string(length, 'Q') + "\n", &error));
        EXPECT_NE(error.find("line 1"), std::string::npos);
        EXPECT_LT(error.size(), 200u) << length;
        EXPECT_NE(error.find("\"1 down QQQ"), std::string::npos) << error;
        EXPECT_NE(error.find("..."), std::string::npos);
    }
    std::string error;
    // A short bad line is quoted whole after "got".
    EXPECT_FALSE(parseInputScript("1 down Tab\n", &error));
    EXPECT_NE(error.find("got \"1 down Tab\""), std::string::npos) << error;
}

// Reads a whole file into a string; a file that cannot be opened gives an empty string, which is
// what the check after the page is read catches.
std::string readSource(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The manual page is written by hand: every option --help names, the gamepads and the input script's cap must be in
// it too.
TEST(CommandLine, TheManualPageNamesEveryOptionOfTheUsage)
{
    // ZB_SOURCE_DIR is supplied to the test at build time, so the page is read from the source
    // tree.
    std::string page = readSource(std::string(ZB_SOURCE_DIR) + "/packaging/linux/zenoblast.6");
    ASSERT_FALSE(page.empty()) << "no manual page";
    // roff escapes its hyphens.
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    const std::string usage = usageText();
    // Matches every long option in the usage, such as --dump-state; each match must appear in the
    // page.
    const std::regex option("--[a-z][a-z-]*");
    int options = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it) {
        ++options;
        EXPECT_NE(page.find(it->str()), std::string::npos) << it->str() << " is missing from the manual page";
    }
    // A floor on the matches, so a regex that found nothing cannot pass the test vacuously.
    EXPECT_GE(options, 16);
    for (const char* section : { ".SH KEYS", ".SH GAMEPADS", ".SH FILES" })
        EXPECT_NE(page.find(section), std::string::npos) << section;
    // A refused script is the first a user hears of the cap: both say the figure the reader uses.
    const std::string cap = std::to_string(kMaxInputScriptBytes / (1024 * 1024)) + " MiB";
    // The cap must be a whole number of MiB; otherwise the integer division would print a rounded
    // figure that neither text could match exactly.
    ASSERT_EQ(kMaxInputScriptBytes % (1024 * 1024), 0u);
    EXPECT_NE(usage.find(cap), std::string::npos) << usage;
    EXPECT_NE(page.find(cap), std::string::npos);
}

// A value the program keeps that --help, the manual page and the metainfo do not name is a file a player finds and
// cannot explain: every store key in the sources must be named in all three (the metainfo names the options too).
TEST(CommandLine, EveryStoredFileAndOptionIsNamedWherePlayersLook)
{
    namespace fs = std::filesystem;
    const fs::path root(ZB_SOURCE_DIR);
    std::set<std::string> keys;
    // Matches quoted literals made of "zenoblast-" and lower-case words joined by single hyphens,
    // and group 1 keeps the key without its quotes.
    const std::regex key("\"(zenoblast-[a-z]+(-[a-z]+)*)\"");
    for (const char* folder : { "game", "host", "platform", "runner", "shell", "web" })
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string text = readSource(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it)
                keys.insert((*it)[1].str());
        }
    // A floor on the keys found, so a wrong root or regex that finds nothing does not pass
    // silently.
    EXPECT_GE(keys.size(), 10u) << "the key search found too little to be looking in the right place";

    std::string page = readSource(root / "packaging/linux/zenoblast.6");
    // The page gets the same hyphen unescaping as above; the metainfo is searched as read.
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    const std::string metainfo = readSource(root / "packaging/linux/zenoblast.metainfo.xml.in");
    const std::string usage = usageText();
    for (const std::string& name : keys) {
        EXPECT_NE(usage.find(name), std::string::npos) << name << " is missing from --help";
        EXPECT_NE(page.find(name), std::string::npos) << name << " is missing from the manual page";
        EXPECT_NE(metainfo.find(name), std::string::npos) << name << " is missing from the metainfo";
    }
    // The replay file names must appear in all three texts as well.
    for (const char* replay : { "last.zbreplay", "best-DATE-SCORE.zbreplay" }) {
        EXPECT_NE(usage.find(replay), std::string::npos) << replay;
        EXPECT_NE(page.find(replay), std::string::npos) << replay;
        EXPECT_NE(metainfo.find(replay), std::string::npos) << replay;
    }
    const std::regex option("--[a-z][a-z-]*");
    // Every option in the usage must also appear in the metainfo, as the manual-page test requires
    // for the page.
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it)
        EXPECT_NE(metainfo.find(it->str()), std::string::npos) << it->str() << " is missing from the metainfo";
}

} // namespace
} // namespace zb
