// Whole games, headless: a game that fires for a while and then lets the enemies win, and a challenge stage from
// its title to its results.

#include "tests/e2e/run_program.h"
#include "tests/support/case_name.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zb::test {
namespace {

// Taps fire every 16 frames from frame 10 up to lastFrame.
std::string tapFireUntil(int lastFrame)
{
    std::string script;
    for (int f = 10; f < lastFrame; f += 16)
        script += std::to_string(f) + " down Space\n" + std::to_string(f + 4) + " up Space\n";
    return script;
}

TEST(GameFlow, AnUndefendedGameEndsAndItsScoreIsStored)
{
    ScratchDir dir;
    writeTextFile(dir / "fire.txt", tapFireUntil(1500));
    // 12000 frames are 200 s of play: far more than three fighters last once nobody steers.
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "4", "--frames", "12000", "--input",
                  dir / "fire.txt", "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["scene"].string(), "GameScene");
    EXPECT_TRUE(state["gameOver"].boolean());
    EXPECT_EQ(state["lives"].number(), 0);
    EXPECT_EQ(state["hud"]["centerMsg"].string(), "GAME OVER");
    const double score = state["score"].number();
    EXPECT_GT(score, 0);
    EXPECT_EQ(state["store"]["zenoblast-highscore"].string(), std::to_string(static_cast<long>(score)));
}

TEST(GameFlow, AStoredBestScoreIsKeptWhenTheGameDoesWorse)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-highscore", "999999");
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "4", "--frames", "12000", "--dump-state",
                  dir / "s.json", "--store", dir / "store" }),
        0);
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_TRUE(state["gameOver"].boolean());
    EXPECT_EQ(state["store"]["zenoblast-highscore"].string(), "999999");
}

struct StageMoment
{
    const char* name;
    int frames;
    int wave;
    const char* centerMsg;
    const char* hits;
};

class ChallengeStageTest : public testing::TestWithParam<StageMoment>
{
};

// Wave 5 is the first challenge stage: 34 enemies fly past without attacking; nobody shoots here, so none is
// hit, and after the results the next wave is announced.
TEST_P(ChallengeStageTest, TitleResultsAndTheNextWave)
{
    const StageMoment m = GetParam();
    ScratchDir dir;
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--wave", "5", "--seed", "2", "--frames",
                  std::to_string(m.frames), "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["wave"].number(), m.wave);
    EXPECT_EQ(state["isChallenge"].boolean(), m.wave == 5);
    EXPECT_EQ(state["hud"]["centerMsg"].string(), m.centerMsg);
    EXPECT_EQ(state["hud"]["challengeHitsText"].string(), m.hits);
    EXPECT_EQ(state["lives"].number(), 3);
}

INSTANTIATE_TEST_SUITE_P(Moments, ChallengeStageTest,
    testing::Values(StageMoment { "announced", 60, 5, "CHALLENGING STAGE", "" },
        StageMoment { "results", 1500, 5, "RESULTS", "HITS  0 / 34" },
        StageMoment { "next_wave", 1800, 6, "WAVE 6", "" }),
    CaseName {});

} // namespace
} // namespace zb::test
