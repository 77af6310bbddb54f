// The score table through the headless program: initials entered with the keys after a game that ranks, the row in
// the store and on the title, a best score kept by an earlier version, and a stored table that cannot be read.

#include "tests/e2e/run_program.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace zb::test {
namespace {

// Seed 5, fire tapped for 50 s: the fighter scores 4438 and, left alone after that, loses its last ship before
// frame 4200, where the initials entry is open.
std::string gameThatRanks()
{
    std::string script;
    for (int f = 10; f < 3000; f += 9)
        script += std::to_string(f) + " down Space\n" + std::to_string(f + 3) + " up Space\n";
    return script;
}

JsonValue run(const ScratchDir& dir, int frames, const std::string& input)
{
    writeTextFile(dir / "in.txt", input);
    EXPECT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "5", "--frames", std::to_string(frames),
                  "--input", dir / "in.txt", "--dump-state", dir / "s.json", "--store", dir / "store" }),
        0);
    return readJsonFile(dir / "s.json");
}

// Each run from a store holding only an earlier version's best, below the game's: it becomes a row of its own.
JsonValue runFromAnOldStore(int frames, const std::string& input)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-highscore", "1200");
    return run(dir, frames, input);
}

TEST(ScoreTable, InitialsTypedAfterAGameGoInTheTableAndOnTheTitle)
{
    const JsonValue open = runFromAnOldStore(4200, gameThatRanks());
    ASSERT_TRUE(open["gameOver"].boolean());
    ASSERT_FALSE(open["initialsEntry"].isNull()) << "a score that ranks opens the entry";
    EXPECT_EQ(open["initialsEntry"]["letters"].string(), "AAA");
    EXPECT_EQ(open["initialsEntry"]["rank"].number(), 1);
    EXPECT_EQ(open["hud"]["centerMsg"].string(), "") << "GAME OVER waits for the initials";

    // Up twice (C), Right, X typed (which moves on), Down (round from A to the last character), Enter.
    const std::string entry = "4210 down Up\n4212 up Up\n4214 down Up\n4216 up Up\n4220 down Right\n4222 up Right\n"
                              "4230 down X\n4232 up X\n4240 down Down\n4242 up Down\n4250 down Enter\n4252 up Enter\n";
    const JsonValue entered = runFromAnOldStore(4300, gameThatRanks() + entry);
    EXPECT_TRUE(entered["initialsEntry"].isNull());
    EXPECT_EQ(entered["hud"]["centerMsg"].string(), "GAME OVER");
    const std::string stored = entered["store"]["zenoblast-scores"].string();
    EXPECT_NE(stored.find(R"({"name":"CX-","score":4438,)"), std::string::npos) << stored;
    EXPECT_LT(stored.find("CX-"), stored.find(R"({"name":"---","score":1200,)")) << stored;
    EXPECT_EQ(entered["store"]["zenoblast-highscore"].string(), "4438") << "the best score is kept as before";

    // Fire leaves the game over (after its 3.5 s); the attract cycle's table shows the new row first.
    const JsonValue title = runFromAnOldStore(4600, gameThatRanks() + entry + "4520 down Space\n4524 up Space\n");
    ASSERT_EQ(title["scene"].string(), "TitleScene");
    EXPECT_TRUE(title["title"]["showingScores"].boolean());
    const JsonValue& rows = title["title"]["scoreTable"];
    ASSERT_GE(rows.array().size(), 2u);
    EXPECT_EQ(rows[0]["name"].string(), "CX-");
    EXPECT_EQ(rows[0]["score"].number(), 4438);
    EXPECT_EQ(rows[1]["name"].string(), "---");
}

TEST(ScoreTable, AWindowClosedOnTheEntryKeepsTheLettersShown)
{
    ScratchDir dir;
    run(dir, 4230, gameThatRanks() + "4210 down Up\n4212 up Up\n");
    std::ifstream file(dir / "store/zenoblast-scores");
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find(R"({"name":"BAA","score":4438,)"), std::string::npos) << stored;
}

TEST(ScoreTable, AStoredTableThatCannotBeReadIsSetAsideNotLost)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-scores", "{\"rows\": [damaged");
    const JsonValue state = run(dir, 4300, gameThatRanks() + "4250 down Enter\n4252 up Enter\n");
    EXPECT_EQ(state["store"]["zenoblast-scores.unreadable"].string(), "{\"rows\": [damaged");
    EXPECT_NE(state["store"]["zenoblast-scores"].string().find(R"("name":"AAA","score":4438)"), std::string::npos);
}

} // namespace
} // namespace zb::test
