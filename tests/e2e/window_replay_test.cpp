// A game played in the real window with real keys, at the display's own uneven pace, recorded and kept: played back
// headless it ends in the same state, and the title then knows a best replay is kept. Replays played in the window:
// a 144 Hz recording keeps its pace on the 60 Hz display, the keys and the Replay menu's shortcut control playback,
// and a bad file is said, never a crash.

#include "tests/e2e/run_program.h"
#include "tests/support/game_part.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>

namespace zb::test {
namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// The game's own part of a state dump: after the frame count, up to what is playing and the store.
std::string gamePart(const std::string& dump)
{
    return gamePartOfDump(dump);
}

void press(std::string& script, const std::string& key, double seconds)
{
    script += "xdotool keydown " + key + "; sleep " + std::to_string(seconds) + "; xdotool keyup " + key + "\n";
}

TEST(WindowReplay, AGamePlayedInTheWindowPlaysBackHeadlessToTheSameState)
{
    ScratchDir dir;
    // From the title, so the game starts with the random source already drawn from and the start key still held.
    std::string script = "$ZB --store $D/store --record $D/window.zbreplay --dump-state $D/window.json > $D/log.txt "
                         "2>&1 & Z=$!\n";
    script += kWaitUntilShowing;
    script += "xdotool keydown Return; sleep 0.4\n";
    press(script, "Left", 0.8);
    script += "xdotool keyup Return\n";
    script += "sleep 3\n"; // the wave's opening, when the fighter holds fire
    script += "xdotool keydown space\n";
    press(script, "Right", 1.2);
    press(script, "z", 0.05);
    press(script, "Left", 0.5);
    script += "xdotool keyup space\n";
    press(script, "p", 0.1);
    script += "sleep 0.3\nxdotool key ctrl+q\nwait $Z || exit 4\n";
    ASSERT_EQ(runUnderX(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");

    std::string output;
    ASSERT_EQ(runZenoblast(
                  { "--headless", "--replay", dir / "window.zbreplay", "--dump-state", dir / "played.json" }, &output),
        0)
        << output << readText(dir / "log.txt");
    const JsonValue window = readJsonFile(dir / "window.json");
    ASSERT_EQ(window["scene"].string(), "GameScene");
    EXPECT_TRUE(window["paused"].boolean());
    EXPECT_GT(window["stats"]["shotsFired"].number(), 0);
    // Every byte of the game's state is the same; the frame counts differ (the window also ran the title's frames).
    const std::string windowGame = gamePart(readText(dir / "window.json"));
    ASSERT_FALSE(windowGame.empty());
    EXPECT_EQ(gamePart(readText(dir / "played.json")), windowGame);
    const auto score = static_cast<long long>(window["score"].number());
    EXPECT_NE(output.find("score " + std::to_string(score) + " frame "), std::string::npos) << output;

    // Kept beside the store as the last game and as the best one.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "store" / "replays" / "last.zbreplay"));
    ASSERT_EQ(runZenoblast({ "--headless", "--store", dir / "store", "--dump-state", dir / "title.json" }), 0);
    EXPECT_TRUE(readJsonFile(dir / "title.json")["bestReplay"].boolean());
}

// Ten seconds of a game recorded headless at 144 Hz, firing and steering.
std::string record144Hz(const ScratchDir& dir)
{
    std::string input;
    for (int frame = 10; frame < 1440; frame += 40)
        input += std::to_string(frame) + " down Space\n" + std::to_string(frame + 10) + " up Space\n";
    input += "30 down Left\n200 up Left\n300 down Right\n600 up Right\n";
    writeTextFile(dir / "in.txt", input);
    const std::string file = dir / "r144.zbreplay";
    EXPECT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "5", "--dt", "6.944", "--frames", "1440",
                  "--input", dir / "in.txt", "--record", file }),
        0);
    return file;
}

TEST(WindowReplay, A144HzRecordingPlaysAtItsRecordedPaceOnA60HzDisplay)
{
    ScratchDir dir;
    const std::string file = record144Hz(dir);
    std::string script
        = "$ZB --store $D/store --quality light --replay " + file + " > $D/out.txt 2> $D/log.txt & Z=$!\n";
    script += "for i in $(seq 1200); do grep -q 'REPLAY. played' $D/out.txt && break; sleep 0.1; done\n";
    script += "W=$(xdotool search --sync --onlyvisible --name Zenoblast | head -n 1)\n";
    script += "xdotool windowfocus --sync $W; sleep 0.3; xdotool key ctrl+q\n";
    script += "sleep 5; kill $Z 2>/dev/null && exit 5; wait $Z || exit 4\n";
    ASSERT_EQ(runUnderX(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    const std::string out = readText(dir / "out.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        out, m, std::regex(R"(played 1440 frames, ([0-9.]+) ms of recorded time, in ([0-9.]+) ms at 1x)")))
        << out;
    const double recordedMs = std::stod(m[1]);
    const double wallMs = std::stod(m[2]);
    EXPECT_NEAR(recordedMs, 9999.4, 0.1);
    // A wide bound against a loaded machine; the figure itself is what tells.
    const double ratio = wallMs / recordedMs;
    std::printf("[ FIGURE ] a 144 Hz recording in the 60 Hz window: %.1f ms of game in %.1f ms, ratio %.4f\n",
        recordedMs, wallMs, ratio);
    EXPECT_NEAR(ratio, 1.0, 0.1);
}

// A 75 s game recorded headless: 25 s of firing, then paused until near its end, so the window never runs out of
// replay however slowly a loaded machine brings it up.
std::string recordLongGame(const ScratchDir& dir)
{
    std::string input;
    for (int frame = 10; frame < 1500; frame += 30)
        input += std::to_string(frame) + " down Space\n" + std::to_string(frame + 12) + " up Space\n";
    input += "1500 down P\n1505 up P\n4400 down P\n4405 up P\n";
    writeTextFile(dir / "long.txt", input);
    const std::string file = dir / "long.zbreplay";
    EXPECT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "7", "--frames", "4500", "--input",
                  dir / "long.txt", "--record", file }),
        0);
    return file;
}

// The window's replay controls with real keys, watched through the state dump the window rewrites each second:
// P pauses (the replay's frame stops while the dump goes on being written) and resumes, Right plays it at 2x, Q
// leaves for the title, and the Replay menu's shortcut (Ctrl+B) then plays the best kept replay.
TEST(WindowReplay, PPausesRightIsFasterQLeavesAndCtrlBWatchesTheBest)
{
    ScratchDir dir;
    const std::string file = recordLongGame(dir);
    std::filesystem::create_directories(dir.path() / "store" / "replays");
    std::filesystem::copy_file(file, dir.path() / "store" / "replays" / "best-1-1.zbreplay");
    std::string script = "$ZB --store $D/store --quality light --replay " + file
        + " --dump-state $D/live.json > $D/log.txt 2>&1 & Z=$!\n"
          "until_dump() { for i in $(seq 900); do grep -Eq \"$1\" $D/live.json 2>/dev/null && return 0; sleep 0.1;"
          " done; echo \"never: $1\"; cat $D/live.json; kill $Z; exit 3; }\n";
    script += kWaitUntilShowing;
    script += "until_dump '\"replay\":\\{\"source\":\"file\",\"frame\":([6-9][0-9]|[0-9]{3,}),'\n";
    script += "xdotool key p\nuntil_dump '\"demoText\":\"REPLAY  PAUSED\"'\n";
    script += "sleep 1.5; cp -p $D/live.json $D/paused1.json; sleep 2.5; cp -p $D/live.json $D/paused2.json\n";
    script += "xdotool key p\nuntil_dump '\"demoText\":\"REPLAY\"'\n";
    script += "xdotool key Right\nuntil_dump '\"demoText\":\"REPLAY  2X\"'\n";
    script += "sleep 1.2; cp -p $D/live.json $D/fast1.json; xwd -id $W -silent > $D/replay-2x.xwd\n";
    script += "sleep 2.5; cp -p $D/live.json $D/fast2.json\n";
    script += "xdotool key q\nuntil_dump '\"scene\":\"TitleScene\"'\ncp $D/live.json $D/title.json\n";
    script += "xdotool key ctrl+b\nuntil_dump '\"source\":\"best\"'\nsleep 1.2; cp $D/live.json $D/best.json\n";
    script += "xwd -id $W -silent > $D/replay-best.xwd\n";
    script += "xdotool key ctrl+q\nwait $Z || exit 4\n";
    ASSERT_EQ(runUnderX(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    if (const char* keep = std::getenv("ZB_WINDOW_SHOTS")) {
        EXPECT_EQ(std::system(("cp " + dir / "replay-*.xwd" + " " + keep).c_str()), 0);
    }

    const auto writtenMs = [&dir](const std::string& name) {
        const auto at = std::filesystem::last_write_time(dir.path() / name).time_since_epoch();
        return std::chrono::duration<double, std::milli>(at).count();
    };
    const JsonValue paused1 = readJsonFile(dir / "paused1.json");
    const JsonValue paused2 = readJsonFile(dir / "paused2.json");
    EXPECT_GT(writtenMs("paused2.json") - writtenMs("paused1.json"), 1000) << "the dump was not rewritten";
    EXPECT_EQ(paused1["replay"]["frame"].number(), paused2["replay"]["frame"].number());
    EXPECT_EQ(paused1["frame"].number(), paused2["frame"].number());

    const JsonValue fast1 = readJsonFile(dir / "fast1.json");
    const JsonValue fast2 = readJsonFile(dir / "fast2.json");
    EXPECT_EQ(fast2["hud"]["demoText"].string(), "REPLAY  2X");
    // Recorded at 60 Hz: frames run per ms of the window's own time, against 0.06 at 1x. A loaded machine's
    // stalls (beyond the catch-up bound) only slow it, so the bound is loose; the figure is printed.
    const double frames = fast2["replay"]["frame"].number() - fast1["replay"]["frame"].number();
    const double speed = frames * 16.667 / (writtenMs("fast2.json") - writtenMs("fast1.json"));
    std::printf("[ FIGURE ] the window's 2x replay ran %.0f frames, %.2fx the recorded pace\n", frames, speed);
    EXPECT_GT(speed, 1.4);
    EXPECT_LT(speed, 2.2);

    const JsonValue title = readJsonFile(dir / "title.json");
    EXPECT_EQ(title["scene"].string(), "TitleScene");
    EXPECT_TRUE(title["bestReplay"].boolean());
    const JsonValue best = readJsonFile(dir / "best.json");
    EXPECT_EQ(best["scene"].string(), "GameScene");
    EXPECT_EQ(best["replay"]["source"].string(), "best");
    EXPECT_GT(best["replay"]["frame"].number(), 0);
    EXPECT_EQ(best["hud"]["demoText"].string().rfind("REPLAY  BEST ", 0), 0u) << best["hud"]["demoText"].string();
}

TEST(WindowReplay, AFileThatIsNotAReplayIsSaidAndTheTitleShows)
{
    ScratchDir dir;
    writeTextFile(dir / "junk.zbreplay", "these are not the bytes of a replay");
    std::string script = "$ZB --store $D/store --quality light $D/junk.zbreplay --frames 90 --dump-state $D/title.json"
                         " > $D/out.txt 2> $D/log.txt\n";
    ASSERT_EQ(runUnderX(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    const std::string log = readText(dir / "log.txt");
    EXPECT_NE(log.find("[REPLAY] junk.zbreplay cannot be played: not a replay file"), std::string::npos) << log;
    EXPECT_EQ(readJsonFile(dir / "title.json")["scene"].string(), "TitleScene");
}

} // namespace
} // namespace zb::test
