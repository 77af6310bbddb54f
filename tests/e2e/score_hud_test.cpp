// The real program, run headless, played by a key script: shots kill enemies, the score and the HUD show it in the
// state dump and on the picture, and the best score is in the store after the game ends.

#include "tests/e2e/run_program.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace zb::test {
namespace {

// Seed 1, wave 1: the fighter chases the second group of four as it flies in, shoots all of them during their
// entrance by frame 214 (a group bonus of 1000) and then stands still at the centre until the game ends. The script
// was found by steering, frame by frame, towards where the group's nearest ship would meet a shot fired then; a
// change to how wave 1 flies in needs a new one made the same way.
const char* const kPlay = "41 down Space\n41 down Left\n42 up Space\n42 down Space\n42 up Left\n43 up Space\n"
                          "44 down Left\n45 up Left\n53 down Left\n54 up Left\n64 down Left\n65 up Left\n"
                          "77 down Left\n78 up Left\n80 down Space\n81 up Space\n91 down Right\n99 down Space\n"
                          "100 up Space\n100 up Right\n110 down Left\n111 up Left\n115 down Space\n116 up Space\n"
                          "138 down Right\n147 down Space\n148 up Space\n148 up Right\n162 down Right\n"
                          "163 up Right\n173 down Space\n174 up Space\n176 down Right\n185 down Space\n"
                          "186 up Space\n186 up Right\n197 down Right\n198 up Right\n206 down Left\n207 up Left\n"
                          "209 down Left\n210 up Left\n211 down Left\n212 up Left\n213 down Left\n214 up Left\n";

const std::string kDiamond = "\xE2\x97\x86";

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string scoreText(const JsonValue& state)
{
    return "SCORE " + std::to_string(static_cast<long long>(state["score"].number()));
}

int runPlay(const ScratchDir& dir, int frames, const std::string& picture = {})
{
    writeTextFile(dir / "play.txt", kPlay);
    std::vector<std::string> args
        = { "--headless", "--scene", "game", "--seed", "1", "--frames", std::to_string(frames), "--input",
              dir / "play.txt", "--dump-state", dir / "state.json", "--store", dir / "store" };
    if (!picture.empty()) {
        args.push_back("--screenshot");
        args.push_back(picture);
    }
    return runZenoblast(args);
}

TEST(ScoreAndHud, ShotsKillEnemiesAndTheScoreTheShipsAndTheRisingBonusAreShown)
{
    ScratchDir dir;
    ASSERT_EQ(runPlay(dir, 212, dir / "before.png"), 0);
    ASSERT_EQ(runPlay(dir, 240, dir / "after.png"), 0);
    const JsonValue state = readJsonFile(dir / "state.json");

    int destroyed = 0;
    for (const JsonValue& e : state["enemies"].array())
        destroyed += !e["alive"].boolean();
    EXPECT_GE(destroyed, 6);
    EXPECT_GE(state["stats"]["shotsHit"].number(), 6);
    EXPECT_GE(state["score"].number(), 6 * 50 + 1000);
    EXPECT_EQ(state["lives"].number(), 3);
    EXPECT_FALSE(state["paused"].boolean());

    const JsonValue& hud = state["hud"];
    EXPECT_EQ(hud["scoreText"].string(), scoreText(state));
    EXPECT_EQ(hud["livesText"].string(), "SHIPS " + kDiamond + kDiamond + kDiamond);
    EXPECT_EQ(hud["waveText"].string(), "WAVE 1");
    EXPECT_EQ(hud["centerMsg"].string(), "");
    EXPECT_EQ(hud["statText0"].string(), "");

    const auto& rising = state["floatingTexts"].array();
    ASSERT_EQ(rising.size(), 1u);
    const JsonValue& bonus = rising[0];
    EXPECT_EQ(bonus["text"].string(), "1000");
    EXPECT_GT(bonus["timer"].number(), 0.3);
    EXPECT_LT(bonus["timer"].number(), 0.6);

    // Top line: score at the left, the wave beside the centre, the ships at the right, gaps between them.
    const Picture after = readPng(dir / "after.png");
    EXPECT_GT(after.peak(24, 14, 240, 46), 150) << "score";
    EXPECT_GT(after.peak(370, 12, 470, 42), 150) << "wave";
    EXPECT_GT(after.peak(530, 14, 740, 46), 150) << "ships";
    EXPECT_LT(after.peak(270, 12, 340, 42), 90) << "between score and wave";

    // The "1000" rises from where the group's last enemy died; the same place was dark two frames before it.
    const int x = static_cast<int>(bonus["x"].number());
    const int y = static_cast<int>(bonus["y"].number() - 80 * bonus["timer"].number() / 1.2);
    const Picture before = readPng(dir / "before.png");
    EXPECT_LT(before.peak(x - 18, y - 3, x + 26, y + 12), 60);
    EXPECT_GT(after.peak(x - 18, y - 3, x + 26, y + 12), 150);
}

TEST(ScoreAndHud, AGameLeftAloneEndsAndItsScoreIsTheStoredBest)
{
    ScratchDir dir;
    // A full score table of better games: this one opens no initials entry and goes straight to GAME OVER.
    std::filesystem::create_directories(dir / "store");
    std::string rows;
    for (int i = 0; i < 10; ++i)
        rows += std::string(i ? "," : "") + R"({"name":"TOP","score":99999,"wave":9,"date":""})";
    writeTextFile(dir / "store/zenoblast-scores", R"({"rows":[)" + rows + "]}");
    // 30 s: the fighter no longer moves after frame 214, and the divers and their shots take its three ships.
    ASSERT_EQ(runPlay(dir, 1800, dir / "over.png"), 0);
    const JsonValue state = readJsonFile(dir / "state.json");
    ASSERT_TRUE(state["gameOver"].boolean());
    const std::string best = std::to_string(static_cast<long long>(state["score"].number()));
    EXPECT_GE(state["score"].number(), 1300);
    EXPECT_EQ(readText(dir / "store/zenoblast-highscore"), best);
    EXPECT_EQ(state["store"]["zenoblast-highscore"].string(), best);

    const JsonValue& hud = state["hud"];
    EXPECT_EQ(hud["centerMsg"].string(), "GAME OVER");
    EXPECT_EQ(hud["livesText"].string(), "SHIPS ");
    EXPECT_EQ(hud["statText0"].string(), "WAVES CLEARED      0");
    EXPECT_EQ(hud["statText3"].string(),
        "SHOTS FIRED         " + std::to_string(static_cast<int>(state["stats"]["shotsFired"].number())));
    EXPECT_EQ(hud["statText4"].string(), "PRESS FIRE");

    // "GAME OVER" over five statistics lines 38 px apart, in the middle of an empty field.
    const Picture over = readPng(dir / "over.png");
    EXPECT_GT(over.peak(250, 245, 520, 290), 150) << "GAME OVER";
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(over.peak(280, 346 + 38 * i, 490, 366 + 38 * i), 120) << "statistics line " << i;
    EXPECT_LT(over.peak(200, 540, 560, 600), 90) << "nothing below the statistics";

    // A later game that scores less leaves the best as it is.
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "2", "--frames", "2400", "--dump-state",
                  dir / "second.json", "--store", dir / "store" }),
        0);
    const JsonValue second = readJsonFile(dir / "second.json");
    ASSERT_TRUE(second["gameOver"].boolean());
    EXPECT_LT(second["score"].number(), state["score"].number());
    EXPECT_EQ(readText(dir / "store/zenoblast-highscore"), best);
}

TEST(ScoreAndHud, AStoredBestThatIsNotANumberIsLeftAlone)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-highscore", "lots\n");
    ASSERT_EQ(runPlay(dir, 1800), 0);
    ASSERT_TRUE(readJsonFile(dir / "state.json")["gameOver"].boolean());
    EXPECT_EQ(readText(dir / "store/zenoblast-highscore"), "lots\n");
}

TEST(ScoreAndHud, EscapePausesAndTheDumpSaysSo)
{
    ScratchDir dir;
    writeTextFile(dir / "pause.txt", "100 down Escape\n101 up Escape\n");
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "1", "--frames", "130", "--input",
                  dir / "pause.txt", "--dump-state", dir / "state.json", "--store", dir / "store" }),
        0);
    const JsonValue state = readJsonFile(dir / "state.json");
    EXPECT_TRUE(state["paused"].boolean());
    EXPECT_EQ(state["hud"]["pauseText"].string(), "PAUSED");
    // The centre message would have gone at 2 s; paused at 1.67 s, it stays.
    EXPECT_EQ(state["hud"]["centerMsg"].string(), "WAVE 1");
}

} // namespace
} // namespace zb::test
