// The title screen and its attract mode through the headless program: when the demo starts, how keys start a game,
// the autopilot at play, the way back, the best score after a game, and the picture.

#include "tests/e2e/run_program.h"
#include "tests/support/case_name.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zb::test {
namespace {

// At 60 Hz.
constexpr int framesFor(double seconds)
{
    return static_cast<int>(seconds * 60 + 0.5);
}

JsonValue runTitle(const ScratchDir& dir, int frames, const std::string& input = {}, const std::string& scene = "title",
    const std::string& seed = "5")
{
    std::vector<std::string> args = { "--headless", "--scene", scene, "--seed", seed, "--frames",
        std::to_string(frames), "--dump-state", dir / "s.json", "--store", dir / "store" };
    if (!input.empty()) {
        writeTextFile(dir / "in.txt", input);
        args.insert(args.end(), { "--input", dir / "in.txt" });
    }
    EXPECT_EQ(runZenoblast(args), 0);
    return readJsonFile(dir / "s.json");
}

struct Moment
{
    const char* name;
    int frames;
    const char* input;
    const char* scene;
    bool demo; // in the game scene
};

class TitleMoment : public testing::TestWithParam<Moment>
{
};

TEST_P(TitleMoment, IsWhereTheTitleRulesPutIt)
{
    const Moment& c = GetParam();
    ScratchDir dir;
    const JsonValue state = runTitle(dir, c.frames, c.input);
    ASSERT_EQ(state["scene"].string(), c.scene);
    if (std::string(c.scene) == "GameScene") {
        EXPECT_EQ(state["demo"].boolean(), c.demo);
    } else {
        EXPECT_FALSE(state["title"]["started"].boolean());
        EXPECT_FALSE(state["title"]["demoLaunched"].boolean());
    }
}

INSTANTIATE_TEST_SUITE_P(Title, TitleMoment,
    testing::Values(Moment { "LeftAloneAt11s", framesFor(11), "", "TitleScene", false },
        Moment { "LeftAloneAt12s", framesFor(12), "", "GameScene", true },
        // Space held from 0.1 s to 0.2 s falls in the start cooldown.
        Moment { "SpaceAt0Point1", framesFor(1), "6 down Space\n12 up Space\n", "TitleScene", false },
        Moment { "SpaceAt0Point5", framesFor(1), "30 down Space\n36 up Space\n", "GameScene", false },
        Moment { "EnterAt0Point5", framesFor(1), "30 down Enter\n36 up Enter\n", "GameScene", false },
        Moment { "ZAt0Point5", framesFor(1), "30 down Z\n36 up Z\n", "GameScene", false },
        // Any other key only holds the demo off.
        Moment { "UpAt0Point5", framesFor(1), "30 down Up\n36 up Up\n", "TitleScene", false }),
    CaseName {});

class DemoSeed : public testing::TestWithParam<const char*>
{
};

TEST_P(DemoSeed, TheAutopilotScoresWithin25Seconds)
{
    ScratchDir dir;
    const JsonValue state = runTitle(dir, framesFor(25), "", "demo", GetParam());
    ASSERT_EQ(state["scene"].string(), "GameScene");
    EXPECT_TRUE(state["demo"].boolean());
    EXPECT_GT(state["score"].number(), 0);
    EXPECT_GT(state["stats"]["shotsHit"].number(), 0);
}

INSTANTIATE_TEST_SUITE_P(Title, DemoSeed, testing::Values("1", "2", "3"));

TEST(Title, ADemoReturnsToTheTitleByItself)
{
    ScratchDir dir;
    // 11.5 s of title, 30 s of demo, then a fresh title.
    const JsonValue state = runTitle(dir, framesFor(43));
    ASSERT_EQ(state["scene"].string(), "TitleScene");
    EXPECT_LT(state["title"]["time"].number(), 2);
    EXPECT_FALSE(state["title"]["demoLaunched"].boolean());
}

TEST(Title, AfterAGameTheTitleShowsTheNewBest)
{
    ScratchDir dir;
    // Fire is tapped for 25 s; the three undefended ships are gone, and the initials entry has timed out, long before
    // Z leaves the game over at 116 s (a second press would start a new game from the title); then Up cuts the score
    // table short, and Up every half second keeps the demo away.
    std::string script;
    for (int f = 10; f < 1500; f += 16)
        script += std::to_string(f) + " down Space\n" + std::to_string(f + 4) + " up Space\n";
    script += "7000 down Z\n7004 up Z\n";
    for (int f = 7100; f < 12000; f += 30)
        script += std::to_string(f) + " down Up\n" + std::to_string(f + 4) + " up Up\n";
    const JsonValue state = runTitle(dir, 12000, script, "game", "4");
    ASSERT_EQ(state["scene"].string(), "TitleScene");
    const std::string stored = state["store"]["zenoblast-highscore"].string();
    EXPECT_GT(std::stoll(stored), 0);
    EXPECT_EQ(state["title"]["highScore"].number(), std::stod(stored));
}

TEST(Title, AStoredTextWithoutANumberDumpsNull)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-highscore", "abc");
    const JsonValue state = runTitle(dir, 10);
    EXPECT_TRUE(state["title"]["highScore"].isNull());
}

class TitlePicture : public testing::TestWithParam<const char*>
{
};

TEST_P(TitlePicture, ShowsLogoOrbitersFighterAndTextsAt2Point6s)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-display-mode", GetParam());
    ASSERT_EQ(runZenoblast({ "--headless", "--seed", "5", "--frames", std::to_string(framesFor(2.6)), "--screenshot",
                  dir / "title.png", "--store", dir / "store" }),
        0);
    const Picture picture = readPng(dir / "title.png");
    ASSERT_EQ(picture.width, 768);
    ASSERT_EQ(picture.height, 672);
    EXPECT_GT(picture.peak(200, 100, 300, 200), 100) << "the logo's first letters";
    EXPECT_GT(picture.peak(470, 100, 570, 200), 100) << "the logo's last letters";
    EXPECT_GT(picture.peak(364, 470, 404, 525), 120) << "the fighter";
    EXPECT_GT(picture.peak(414, 373, 454, 413), 100) << "the first orbiter";
    EXPECT_GT(picture.peak(290, 558, 480, 586), 100) << "PRESS FIRE";
    EXPECT_GT(picture.peak(200, 616, 560, 640), 60) << "the maker's notice";
    EXPECT_EQ(picture.peak(0, 0, 4, 4), 0) << "outside the tube";
}

INSTANTIATE_TEST_SUITE_P(Title, TitlePicture, testing::Values("vector", "crt"));

} // namespace
} // namespace zb::test
