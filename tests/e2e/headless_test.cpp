// The real program, run headless as a player's tools would run it: command line in, files out.

#include "tests/e2e/run_program.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>

namespace zb::test {
namespace {

TEST(Headless, BadArgumentsPrintTheUsageExitTwoAndWriteNothing)
{
    ScratchDir dir;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "--headless", "--frames", "ten", "--dump-state", dir / "s.json" },
             { "--headless", "--scene", "menu", "--screenshot", dir / "a.png" },
             { "--frobnicate" },
         }) {
        std::string output;
        EXPECT_EQ(runZenoblast(args, &output), 2);
        EXPECT_NE(output.find("usage: zenoblast"), std::string::npos) << output;
    }
    std::string output;
    writeTextFile(dir / "bad.txt", "3 down Space\n4 jump Space\n");
    EXPECT_EQ(runZenoblast({ "--headless", "--input", dir / "bad.txt", "--dump-state", dir / "s.json" }, &output), 2);
    EXPECT_NE(output.find("line 2"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()) || !std::filesystem::exists(dir / "s.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
}

TEST(Headless, WaveOneFormsUpAndIsDrawn)
{
    ScratchDir dir;
    // Seed 8: the first sorties of this game miss, so the fighter is still home at frame 900.
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "8", "--frames", "900", "--screenshot",
                  dir / "wave1.png", "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["scene"].string(), "GameScene");
    EXPECT_EQ(state["frame"].number(), 900);
    EXPECT_EQ(state["wave"].number(), 1);
    EXPECT_EQ(state["lives"].number(), 3);
    EXPECT_EQ(state["player"]["x"].number(), 384);
    EXPECT_EQ(state["player"]["y"].number(), 600);

    // Fifteen seconds in, the wave holds its formation while the first enemies start to dive.
    const auto& enemies = state["enemies"].array();
    ASSERT_EQ(enemies.size(), 40u);
    std::map<std::string, int> byType;
    int holding = 0;
    for (const JsonValue& e : enemies) {
        holding += e["state"].string() == "holding";
        ++byType[e["type"].string()];
    }
    EXPECT_GE(holding, 36);
    EXPECT_EQ(byType, (std::map<std::string, int> { { "boss", 4 }, { "attacker", 16 }, { "grunt", 20 } }));

    // The picture: lit ships over the formation and the fighter, black outside the tube's face.
    const Picture picture = readPng(dir / "wave1.png");
    ASSERT_EQ(picture.width, 768);
    ASSERT_EQ(picture.height, 672);
    for (const JsonValue& e : enemies) {
        if (e["state"].string() != "holding")
            continue;
        const int x = int(e["x"].number()), y = int(e["y"].number());
        EXPECT_GT(picture.peak(x - 15, y - 25, x + 15, y + 15), 120) << e["type"].string() << " at " << x;
    }
    EXPECT_GT(picture.peak(364, 580, 404, 620), 120);
    EXPECT_EQ(picture.peak(0, 0, 4, 4), 0);
    EXPECT_EQ(picture.peak(764, 668, 768, 672), 0);
}

// A machine too slow for the display: every frame takes 150 ms. The game plays slowed, a tenth of a second a frame
// after the first, instead of dropping them all and standing still.
TEST(Headless, FramesThatAllComeLatePlaySlowedNotFrozen)
{
    ScratchDir dir;
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "title", "--dt", "150", "--frames", "100", "--dump-state",
                  dir / "title.json", "--store", dir / "store" }),
        0);
    EXPECT_NEAR(readJsonFile(dir / "title.json")["title"]["time"].number(), 99 * 0.1, 1e-6);

    // Sixty seconds of a game at that pace: the wave has flown in, formed and attacked.
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "8", "--dt", "150", "--frames", "600",
                  "--dump-state", dir / "game.json", "--store", dir / "store" }),
        0);
    const JsonValue game = readJsonFile(dir / "game.json");
    EXPECT_EQ(game["scene"].string(), "GameScene");
    // Frozen, every enemy would still wait in the queue it starts in.
    int flownIn = 0;
    for (const JsonValue& e : game["enemies"].array())
        flownIn += e["state"].string() != "queued";
    EXPECT_GE(flownIn, 36) << "the wave did not fly in";
    // The first long frame alone is dropped; each of the other 599 steps the clamp.
    EXPECT_NEAR(game["time"].number(), 599 * 0.1, 1e-6);
}

// One hitch in an ordinary run (a suspend, a debugger): that frame moves nothing at all, so the game after it is
// the game of the same run without it, one refresh short. Two in a row are a slow machine and step the clamp.
TEST(Headless, OneLongFrameAloneMovesNothing)
{
    ScratchDir dir;
    const auto run = [&](const std::string& name, int frames, const std::string& script) {
        writeTextFile(dir / (name + ".txt"), script);
        EXPECT_EQ(
            runZenoblast({ "--headless", "--scene", "game", "--seed", "8", "--frames", std::to_string(frames),
                "--input", dir / (name + ".txt"), "--dump-state", dir / (name + ".json"), "--store", dir / "store" }),
            0);
        std::ifstream in(dir / (name + ".json"));
        const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        // The refresh count differs by the stalled frame; all the rest must not.
        return std::regex_replace(text, std::regex("^\\{\"scene\":\"GameScene\",\"frame\":[0-9]+,"), "{");
    };
    const std::string without = run("without", 299, "# nothing late\n");
    const std::string hitch = run("hitch", 300, "150 stall 5000\n");
    EXPECT_NE(without.find("\"time\":"), std::string::npos) << without.substr(0, 200);
    EXPECT_EQ(hitch, without);
    EXPECT_NEAR(readJsonFile(dir / "hitch.json")["time"].number(), 299 / 60.0, 1e-3);

    run("two", 300, "150 stall 5000\n151 stall 5000\n");
    EXPECT_NEAR(readJsonFile(dir / "two.json")["time"].number(), 298 / 60.0 + 0.1, 1e-3);
}

TEST(Headless, ScriptedKeysMoveTheFighterAndFireAtMostTwoShots)
{
    ScratchDir dir;
    writeTextFile(dir / "in.txt",
        "60 down Right\n110 up Right\n"
        "120 down Space\n121 up Space\n124 down Z\n125 up Z\n128 down Space\n129 up Space\n");
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "3", "--frames", "135", "--input",
                  dir / "in.txt", "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    const JsonValue state = readJsonFile(dir / "s.json");
    // 50 frames of 16.667 ms at 320 px/s.
    EXPECT_NEAR(state["player"]["x"].number(), 384 + 320 * 50 * 0.016667, 1.0);
    int playerShots = 0;
    for (const JsonValue& b : state["bullets"].array())
        playerShots += b["isPlayer"].boolean() && b["alive"].boolean();
    EXPECT_EQ(playerShots, 2);
}

// The same game as above played on a pad: the stick steers as Right did, A and X fire as Space and Z did, and
// Start pauses a running game.
TEST(Headless, ScriptedPadsSteerFireAndPause)
{
    ScratchDir dir;
    writeTextFile(dir / "in.txt",
        "60 stick Pad 1 0\n110 stick Pad 0.2 0\n"
        "120 down PadA\n121 up PadA\n124 down Pad2X\n125 up Pad2X\n128 down PadA\n129 up PadA\n"
        "132 down PadStart\n133 up PadStart\n");
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "3", "--frames", "135", "--input",
                  dir / "in.txt", "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_NEAR(state["player"]["x"].number(), 384 + 320 * 50 * 0.016667, 1.0);
    int playerShots = 0;
    for (const JsonValue& b : state["bullets"].array())
        playerShots += b["isPlayer"].boolean() && b["alive"].boolean();
    EXPECT_EQ(playerShots, 2);
    EXPECT_TRUE(state["paused"].boolean());
}

// The RMS of a 16-bit stereo WAV file as the runner writes it, over [from, to) seconds.
double wavRms(const std::string& path, double from, double to)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    const std::size_t data = bytes.find("data");
    if (data == std::string::npos)
        return -1;
    const std::size_t first = data + 8;
    const auto sampleAt = [&](std::size_t i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + first + 2 * i, 2);
        return double(sample) / 32768.0;
    };
    const std::size_t count = (bytes.size() - first) / 2;
    const std::size_t a = std::min(count, std::size_t(from * 48000) * 2),
                      b = std::min(count, std::size_t(to * 48000) * 2);
    double sum = 0;
    for (std::size_t i = a; i < b; ++i)
        sum += sampleAt(i) * sampleAt(i);
    return b > a ? std::sqrt(sum / double(b - a)) : -1;
}

// M silences the game from that moment, the choice is stored, and the next run starts silent.
TEST(Headless, MMutesTheSoundAndTheNextRunRemembers)
{
    ScratchDir dir;
    writeTextFile(dir / "in.txt", "60 down M\n61 up M\n");
    ASSERT_EQ(
        runZenoblast({ "--headless", "--scene", "game", "--seed", "3", "--frames", "120", "--input", dir / "in.txt",
            "--audio-out", dir / "first.wav", "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    EXPECT_EQ(readJsonFile(dir / "s.json")["store"]["zenoblast-sound"].string(), "off");
    EXPECT_GT(wavRms(dir / "first.wav", 0.1, 0.95), 0.002) << "the intro plays until M";
    EXPECT_EQ(wavRms(dir / "first.wav", 1.05, 2.0), 0.0);

    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "3", "--frames", "60", "--audio-out",
                  dir / "second.wav", "--store", dir / "store" }),
        0);
    EXPECT_EQ(wavRms(dir / "second.wav", 0.0, 1.0), 0.0);
}

// The stored master volume scales everything the game plays: at 50 the same game sounds at half the amplitude.
TEST(Headless, HalfTheVolumeHalvesTheSound)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "half");
    writeTextFile(dir / "half/zenoblast-volume", "50");
    for (const char* name : { "full", "half" })
        ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "3", "--frames", "120", "--audio-out",
                      dir / (std::string(name) + ".wav"), "--store", dir / name }),
            0);
    const double full = wavRms(dir / "full.wav", 0.1, 1.9);
    ASSERT_GT(full, 0.002);
    EXPECT_NEAR(wavRms(dir / "half.wav", 0.1, 1.9) / full, 0.5, 0.01);
}

struct ReboundCase
{
    const char* name;
    const char* key; // as the input script names it
    int shots;
};

class ReboundFire : public testing::TestWithParam<ReboundCase>
{
};

// Fire bound to X in the store: X fires, Space and Z no longer do.
TEST_P(ReboundFire, OnlyTheNewKeyFires)
{
    const ReboundCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-keys", "left=37 right=39 fire=88 pause=80");
    writeTextFile(dir / "in.txt", "100 down " + std::string(c.key) + "\n103 up " + c.key + "\n");
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "3", "--frames", "140", "--input",
                  dir / "in.txt", "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    EXPECT_EQ(readJsonFile(dir / "s.json")["stats"]["shotsFired"].number(), c.shots);
}

INSTANTIATE_TEST_SUITE_P(Headless, ReboundFire,
    testing::Values(ReboundCase { "X", "X", 1 }, ReboundCase { "Space", "Space", 0 }, ReboundCase { "Z", "Z", 0 }),
    [](const testing::TestParamInfo<ReboundCase>& param) { return std::string(param.param.name); });

TEST(Headless, TheSameSeedPlaysTheSameGame)
{
    ScratchDir dir;
    for (const char* name : { "a.json", "b.json" })
        ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "7", "--frames", "1500", "--dump-state",
                      dir / name, "--store", dir / "store" }),
            0);
    const auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(dir / "a.json"), read(dir / "b.json"));
}

TEST(Headless, EscapeLeavesTheShipViewerForTheTitle)
{
    ScratchDir dir;
    writeTextFile(dir / "in.txt", "10 down Escape\n12 up Escape\n");
    ASSERT_EQ(runZenoblast({ "--headless", "--ships", "--frames", "30", "--input", dir / "in.txt", "--dump-state",
                  dir / "s.json", "--store", dir / "store" }),
        0);
    EXPECT_EQ(readJsonFile(dir / "s.json")["scene"].string(), "TitleScene");
}

TEST(Headless, ShipViewerDrawsEachModelInItsStates)
{
    ScratchDir dir;
    ASSERT_EQ(runZenoblast({ "--headless", "--ships", "--frames", "30", "--screenshot", dir / "grid.png",
                  "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    EXPECT_EQ(readJsonFile(dir / "s.json")["scene"].string(), "ShipViewerScene");
    const Picture picture = readPng(dir / "grid.png");
    // Rows at y = 65 + 60 r, columns at x = 145 + 105 c; a cell is lit exactly when its model has that state.
    const std::vector<std::string> rows
        = { "grunt", "attacker", "commander", "spinner", "bomber", "guardian", "phantom", "swarm", "boss", "ufo" };
    const std::map<std::string, std::string> states = {
        { "grunt", "NH----" },
        { "attacker", "NH----" },
        { "commander", "NHD---" },
        { "spinner", "NH----" },
        { "bomber", "NHD---" },
        { "guardian", "NHDC--" },
        { "phantom", "NH---F" },
        { "swarm", "NH----" },
        { "boss", "NHD-P-" },
        { "ufo", "NH----" },
    };
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 6; ++c) {
            const int x = 145 + 105 * c, y = 65 + 60 * int(r);
            const bool shown = states.at(rows[r])[std::size_t(c)] != '-';
            // The tube's curvature bends the column heads down towards the first row at the corners.
            const int peak = picture.peak(x - 20, y - 12, x + 20, y + 16);
            if (shown)
                EXPECT_GT(peak, 25) << rows[r] << " column " << c; // the flicker cell is faint on purpose
            else
                EXPECT_LT(peak, 25) << rows[r] << " column " << c;
        }
}

} // namespace
} // namespace zb::test
