// The real window (Xvfb, xdotool) against the real scores server: a game played with real keys until the fighter is
// lost, initials typed on the entry (a space among them), the score on the server and the title's world table.

#include "platform/render/png_writer.h"
#include "tests/e2e/run_program.h"
#include "tests/support/server_process.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace zb {
namespace {

using test::JsonValue;
using test::ScratchDir;
using test::ServerProcess;

// Waits up to `seconds` for the pattern in the window's log; the script fails (status 5) when it never comes.
std::string waitForLog(const std::string& pattern, int seconds)
{
    return "for i in $(seq " + std::to_string(seconds * 10) + "); do grep -q '" + pattern
        + "' $D/log.txt && break; sleep 0.1; done; grep -q '" + pattern + "' $D/log.txt || exit 5\n";
}

// The whole screen, as xwd writes it, in the scratch directory.
std::string shot(const std::string& name)
{
    return "xwd -root -silent > $D/" + name + ".xwd\n";
}

// An xwd screenshot (32-bit pixels, as Xvfb at depth 24 gives them) as a PNG, for a person to look at.
void keepAsPng(const std::string& xwd, const std::string& png)
{
    std::ifstream in(xwd, std::ios::binary);
    const std::string data { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (data.size() < 100)
        return;
    const auto field = [&](int index) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(data[static_cast<std::size_t>(index * 4 + i)]);
        return value;
    };
    const int width = static_cast<int>(field(4));
    const int height = static_cast<int>(field(5));
    const bool lsbFirst = field(7) == 0;
    const std::uint32_t bytesPerLine = field(12);
    const std::size_t start = field(0) + field(19) * 12;
    const std::uint32_t stride = bytesPerLine / static_cast<std::uint32_t>(width);
    if (data.size() < start + static_cast<std::size_t>(bytesPerLine) * height)
        return;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = start + y * bytesPerLine + x * stride;
            const auto byte = [&](int i) { return static_cast<std::uint8_t>(data[at + (lsbFirst ? i : 3 - i)]); };
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            out[0] = byte(2);
            out[1] = byte(1);
            out[2] = byte(0);
            out[3] = 255;
        }
    std::string error;
    EXPECT_TRUE(writePng(png, width, height, rgba, &error)) << error;
}

TEST(WindowScores, AGamePlayedInTheWindowGoesToTheServerAndItsWorldTable)
{
    ScratchDir dir;
    ServerProcess server(dir, "sqlite:" + (dir / "scores.db"), { "--backdate-tickets-for-tests", "3600" });
    std::string script = "$ZB --store $D/store --scores-server http://127.0.0.1:" + std::to_string(server.port())
        + " --dump-state $D/window.json > $D/log.txt 2>&1 & Z=$!\n";
    script += test::kWaitUntilShowing;
    script += waitForLog("ticket taken", 20);
    script += "xdotool key Return\nsleep 3\n";
    // Fire for 20 s, then leave the fighter to the enemies.
    script += "for i in $(seq 100); do xdotool key space; sleep 0.2; done\n";
    script += waitForLog("initials entry open", 300);
    script += "sleep 1\n" + shot("initials");
    // B, then 9 typed (it moves on), then round from A to the space, and Enter.
    script += "xdotool key Up; sleep 0.2; xdotool key Right; sleep 0.2; xdotool key 9; sleep 0.2\n"
              "xdotool key Down; sleep 0.2; xdotool key Down; sleep 0.2; xdotool key Down; sleep 0.5\n"
        + shot("initials-typed") + "xdotool key Return\n";
    script += waitForLog("score accepted", 30);
    // Past the game over's 3.5 s, fire leaves it for the tables: the local one, then the world's.
    // The game's time may run slower than the wall's on a loaded machine (long frames are dropped): the waits are long.
    script += "sleep 8; xdotool keydown space; sleep 0.1; xdotool keyup space; sleep 3\n" + shot("local");
    script += waitForLog("showing the WORLD table", 30) + "sleep 2\n" + shot("world");
    script += "sleep 0.5; xdotool key ctrl+q\nwait $Z || exit 4\n";
    const int status = test::runUnderX(dir, script);
    // ZB_KEEP_SHOTS names a folder for the screenshots, to look at.
    if (const char* keep = std::getenv("ZB_KEEP_SHOTS"))
        for (const char* name : { "initials", "initials-typed", "local", "world" })
            keepAsPng(dir / (std::string(name) + ".xwd"), std::string(keep) + "/window-" + name + ".png");
    ASSERT_EQ(status, 0) << test::readText(dir / "run.txt") << test::readText(dir / "log.txt");

    auto res = server.client().Get("/api/scores?limit=10");
    ASSERT_TRUE(res && res->status == 200);
    const std::optional<JsonValue> table = test::parseJson(res->body);
    ASSERT_TRUE(table);
    ASSERT_EQ((*table)["scores"].array().size(), 1u) << res->body << test::readText(dir / "server.log");
    EXPECT_EQ((*table)["scores"][0]["name"].string(), "B9 ");

    const JsonValue window = test::readJsonFile(dir / "window.json");
    ASSERT_EQ(window["scene"].string(), "TitleScene");
    const JsonValue& world = window["title"]["worldTable"];
    ASSERT_EQ(world.array().size(), 1u);
    EXPECT_EQ(world[0]["name"].string(), "B9 ");
    EXPECT_EQ(world[0]["score"].number(), (*table)["scores"][0]["score"].number());
    EXPECT_EQ(window["title"]["scoreTable"][0]["name"].string(), "B9 ");
    EXPECT_EQ(window["scoresServer"]["pending"].number(), 0);
}

} // namespace
} // namespace zb
