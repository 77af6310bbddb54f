// A game played in the real window with real keys, at the display's own uneven pace, recorded and kept: played back
// headless it ends in the same state, and the title then knows a best replay is kept.

#include "tests/e2e/run_program.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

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
    const std::size_t from = dump.find(',', dump.find("\"frame\":"));
    const std::size_t to = dump.find(",\"replay\":");
    return from == std::string::npos || to == std::string::npos ? std::string() : dump.substr(from, to - from);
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

} // namespace
} // namespace zb::test
