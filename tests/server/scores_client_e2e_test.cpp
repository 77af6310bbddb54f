// The real program's scores client against the real server on a loopback port: a headless game from an input script
// that ranks and takes its initials ends in the server's table and, at the next start, in the title's world table; a
// score the server does not take now (refused for the moment, then no server at all) is kept in the store and sent by
// a later run; a score the server refuses for good is dropped.

#include "tests/e2e/run_program.h"
#include "tests/support/server_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

using test::JsonValue;
using test::ScratchDir;
using test::ServerProcess;

// Enter starts a game from the title once the ticket is there (the run waits for each frame's answers); fire is
// tapped for 30 s, then the fighter is left alone until it loses its last ship. The initials entry then takes the
// letters shown ("AAA") after its 30 s. The seed is the ticket's, so the score and the frame of the game over are
// not known in advance: 30000 frames leave room for any of them.
constexpr int kGameFrames = 30000;
std::string gameThatRanks()
{
    std::string script = "10 down Enter\n12 up Enter\n";
    for (int f = 30; f < 1830; f += 9)
        script += std::to_string(f) + " down Space\n" + std::to_string(f + 3) + " up Space\n";
    return script;
}

// A headless run on the store in `dir`, with the scores server at `port` (0: a port nothing listens on); its dump.
JsonValue run(const ScratchDir& dir, int port, int frames, const std::string& input, std::string* output = nullptr)
{
    test::writeTextFile(dir / "in.txt", input);
    EXPECT_EQ(test::runZenoblast({ "--headless", "--frames", std::to_string(frames), "--input", dir / "in.txt",
                                     "--store", dir / "store", "--scores-server",
                                     "http://127.0.0.1:" + std::to_string(port), "--dump-state", dir / "s.json" },
                  output),
        0)
        << (output ? *output : "");
    return test::readJsonFile(dir / "s.json");
}

std::vector<JsonValue> serverTable(const ServerProcess& server)
{
    auto res = server.client().Get("/api/scores?limit=100");
    EXPECT_TRUE(res && res->status == 200);
    if (!res)
        return {};
    const std::optional<JsonValue> json = test::parseJson(res->body);
    return json ? (*json)["scores"].array() : std::vector<JsonValue> {};
}

// A port that was free a moment ago: the server's, after it stopped.
int closedPort(ServerProcess& server)
{
    const int port = server.port();
    server.stop(SIGTERM);
    return port;
}

// The server's seed decides the game, and now and then the fighter loses its ships before it scores: such a game
// opens no initials entry, sends nothing, and says so through `scored`; the scenario is then played again from the
// start (fresh folder, fresh server), at most three times.
template <typename Scenario> void withAGameThatScores(Scenario scenario)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool scored = true;
        scenario(scored);
        if (scored || testing::Test::HasFailure())
            return;
    }
    FAIL() << "three games in a row scored nothing";
}

// Whether the game played scored (the dump's score above 0).
bool scoredIn(const JsonValue& dump)
{
    return dump["score"].number() > 0;
}

void aGameThatRanks(bool& scored)
{
    ScratchDir dir;
    ServerProcess server(dir, "sqlite:" + (dir / "scores.db"), { "--backdate-tickets-for-tests", "3600" });
    const JsonValue played = run(dir, server.port(), kGameFrames, gameThatRanks());
    ASSERT_EQ(played["scene"].string(), "GameScene");
    ASSERT_TRUE(played["gameOver"].boolean()) << "the fighter outlived the run";
    ASSERT_TRUE(played["initialsEntry"].isNull()) << "the entry took its letters";
    EXPECT_TRUE(played["scoresServer"]["answered"].boolean());
    EXPECT_EQ(played["scoresServer"]["pending"].number(), 0);
    scored = scoredIn(played);
    if (!scored)
        return;
    const double score = played["score"].number();

    const std::vector<JsonValue> rows = serverTable(server);
    ASSERT_EQ(rows.size(), 1u) << test::readText(dir / "server.log");
    EXPECT_EQ(rows[0]["name"].string(), "AAA");
    EXPECT_EQ(rows[0]["score"].number(), score) << "the server played the game to the same score";

    // The next start shows the world's row on the title, beside the local one.
    const JsonValue title = run(dir, server.port(), 3, "");
    const JsonValue& world = title["title"]["worldTable"];
    ASSERT_EQ(world.array().size(), 1u);
    EXPECT_EQ(world[0]["name"].string(), "AAA");
    EXPECT_EQ(world[0]["score"].number(), score);
    EXPECT_EQ(world[0]["rank"].number(), 1);
    EXPECT_EQ(title["title"]["scoreTable"][0]["score"].number(), score);
}

TEST(ScoresClientRun, AGameThatRanksEndsInTheServersTableAndTheTitlesWorldTable)
{
    withAGameThatScores(aGameThatRanks);
}

void aScoreNotTaken(bool& scored)
{
    ScratchDir dir;
    const std::string db = "sqlite:" + (dir / "scores.db");
    std::string output;
    {
        // One ticket a minute: the game's own ticket passes, its submission is refused for now (429).
        ServerProcess strict(dir, db, { "--backdate-tickets-for-tests", "3600", "--rate", "1" });
        const JsonValue played = run(dir, strict.port(), kGameFrames, gameThatRanks(), &output);
        ASSERT_TRUE(played["gameOver"].boolean());
        scored = scoredIn(played);
        if (!scored)
            return;
        EXPECT_EQ(played["scoresServer"]["pending"].number(), 1) << output;
        EXPECT_NE(played["store"]["zenoblast-pending-score-0"].string(), "");
        EXPECT_TRUE(serverTable(strict).empty());

        // No server at all: still kept, nothing answered.
        const JsonValue down = run(dir, closedPort(strict), 3, "", &output);
        EXPECT_FALSE(down["scoresServer"]["answered"].boolean());
        EXPECT_EQ(down["scoresServer"]["pending"].number(), 1) << output;
        EXPECT_TRUE(down["title"]["worldTable"].array().empty());
    }
    // The server back (its database kept the ticket): the next start sends the score.
    ServerProcess server(dir, db, { "--backdate-tickets-for-tests", "3600" });
    const JsonValue sent = run(dir, server.port(), 3, "", &output);
    EXPECT_EQ(sent["scoresServer"]["pending"].number(), 0) << output;
    EXPECT_EQ(sent["store"]["zenoblast-pending-score-0"].string(), "");
    const std::vector<JsonValue> rows = serverTable(server);
    ASSERT_EQ(rows.size(), 1u) << test::readText(dir / "server.log");
    EXPECT_EQ(rows[0]["name"].string(), "AAA");
    ASSERT_EQ(sent["title"]["worldTable"].array().size(), 1u) << "the table is fetched again after the score";
    EXPECT_EQ(sent["title"]["worldTable"][0]["score"].number(), rows[0]["score"].number());
}

TEST(ScoresClientRun, AScoreNotTakenIsKeptAndALaterRunSendsIt)
{
#ifdef __SANITIZE_ADDRESS__
    // The refusal comes from the server's one-minute rate window, and the sanitizers slow the game past it.
    GTEST_SKIP() << "the sanitizers slow the game past the server's one-minute rate window";
#endif
    withAGameThatScores(aScoreNotTaken);
}

void aScoreRefused(bool& scored)
{
    ScratchDir dir;
    // Tickets as fresh as they are: a headless run plays its minutes of game in a second or two, less wall-clock time
    // than game time, which the server refuses for good (422) as it refuses a slowed-down game.
    ServerProcess server(dir, "sqlite:" + (dir / "scores.db"));
    std::string output;
    const JsonValue played = run(dir, server.port(), kGameFrames, gameThatRanks(), &output);
    ASSERT_TRUE(played["gameOver"].boolean());
    scored = scoredIn(played);
    if (!scored)
        return;
    EXPECT_EQ(played["scoresServer"]["pending"].number(), 0);
    EXPECT_EQ(played["store"]["zenoblast-pending-score-0"].string(), "");
    EXPECT_NE(output.find("refused"), std::string::npos) << output;
    EXPECT_TRUE(serverTable(server).empty());
    EXPECT_NE(test::readText(dir / "server.log").find("\"status\":422"), std::string::npos);
}

TEST(ScoresClientRun, AScoreRefusedForGoodIsDropped)
{
    withAGameThatScores(aScoreRefused);
}

} // namespace
} // namespace zb
