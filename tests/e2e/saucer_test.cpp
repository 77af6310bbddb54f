// The real program, run headless: a fighter that holds the left edge and fires once, at the moment its shot will
// meet the bonus saucer overhead, brings it down; the state dump shows the award, the power-up and its HUD line,
// and the pictures show the saucer crossing and then the power-up line.

#include "tests/e2e/run_program.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <string>

namespace zb::test {
namespace {

// Each seed's first saucer comes from the right about 22 to 33 s into wave 1, while the fighter waits at the
// left edge (x 56). A shot takes 53 frames to climb to the saucer's height, so it is fired 53 frames before the
// saucer passes x 56. Found by running each seed with Left held, reading the saucer's spawn from the state
// dump and firing accordingly; a change to how wave 1 plays needs new ones found the same way.
struct SaucerRun
{
    const char* name;
    int seed;
    int fireFrame;
    const char* expectedLine; // the power-up line a second after the shot
    int expectedLives;
    bool expectedShield;
    const char* runningTimer; // the power-up timer that runs afterwards, or null
};

class SaucerShotDown : public testing::TestWithParam<SaucerRun>
{
};

int runGame(
    const ScratchDir& dir, const SaucerRun& r, int frames, const std::string& json, const std::string& picture = {})
{
    writeTextFile(dir / "keys.txt",
        "1 down Left\n" + std::to_string(r.fireFrame) + " down Space\n" + std::to_string(r.fireFrame + 1)
            + " up Space\n");
    std::vector<std::string> args = { "--headless", "--scene", "game", "--seed", std::to_string(r.seed), "--frames",
        std::to_string(frames), "--input", dir / "keys.txt", "--dump-state", dir / json, "--store", dir / "store" };
    if (!picture.empty()) {
        args.push_back("--screenshot");
        args.push_back(dir / picture);
    }
    return runZenoblast(args);
}

TEST_P(SaucerShotDown, OneShotWinsTheAwardAndThePowerUp)
{
    const SaucerRun& r = GetParam();
    ScratchDir dir;
    ASSERT_EQ(runGame(dir, r, r.fireFrame + 60, "after.json"), 0);
    const JsonValue state = readJsonFile(dir / "after.json");
    EXPECT_TRUE(state["ufo"].isNull());
    EXPECT_GE(state["ufoTimer"].number(), 19000);
    EXPECT_EQ(state["stats"]["shotsFired"].number(), 1);
    EXPECT_EQ(state["stats"]["shotsHit"].number(), 1);
    // Far from the centre the risk multiplier stays at 1: the award is the saucer's 300 and nothing else.
    EXPECT_EQ(state["score"].number(), 300);
    EXPECT_EQ(state["player"]["x"].number(), 56);
    EXPECT_EQ(state["lives"].number(), r.expectedLives);
    EXPECT_EQ(state["player"]["shieldActive"].boolean(), r.expectedShield);
    EXPECT_EQ(state["hud"]["powerUpText"].string(), r.expectedLine);
    const JsonValue& powerUps = state["powerUps"];
    for (const char* timer : { "rapidFireTimer", "slowdownTimer", "magnetTimer", "timeFreezeTimer" }) {
        if (r.runningTimer && std::string(timer) == r.runningTimer)
            EXPECT_GT(powerUps[timer].number(), 0) << timer;
        else
            EXPECT_EQ(powerUps[timer].number(), 0) << timer;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SaucerShotDown,
    testing::Values(SaucerRun { "TimeFreeze", 25, 2024, "FREEZE 4s", 2, false, "timeFreezeTimer" },
        SaucerRun { "ExtraShip", 17, 1883, "EXTRA SHIP", 3, false, nullptr }),
    CaseName {});

// The saucer half a second before the shot meets it, and then the burst where it was with the line below the
// score.
TEST(Saucer, CrossingAndThePowerUpLineAreDrawn)
{
    const SaucerRun r { "TimeFreeze", 25, 2024, "", 0, false, nullptr };
    ScratchDir dir;
    ASSERT_EQ(runGame(dir, r, r.fireFrame + 26, "crossing.json", "crossing.png"), 0);
    ASSERT_EQ(runGame(dir, r, r.fireFrame + 60, "line.json", "line.png"), 0);
    const JsonValue crossing = readJsonFile(dir / "crossing.json");
    ASSERT_TRUE(crossing["ufo"].has("x"));
    EXPECT_EQ(crossing["hud"]["powerUpText"].string(), "");
    EXPECT_EQ(readJsonFile(dir / "line.json")["hud"]["powerUpText"].string(), "FREEZE 4s");

    // Drawn a little larger than at the fighter's depth, about 1.2 % further from the centre.
    const int x = static_cast<int>(384 + (crossing["ufo"]["x"].number() - 384) * 1.012);
    const Picture before = readPng(dir / "crossing.png");
    const Picture after = readPng(dir / "line.png");
    EXPECT_GT(before.peak(x - 20, 40, x + 20, 64), 150) << "saucer at x " << x;
    EXPECT_LT(before.peak(330, 56, 440, 78), 60) << "no power-up line yet";
    EXPECT_GT(after.peak(330, 56, 440, 78), 90) << "power-up line";
}

} // namespace
} // namespace zb::test
