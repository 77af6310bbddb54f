// The scores server as a client meets it: started on a loopback port by the test, fed replays recorded by the real
// program from an input script, over HTTP. With ZB_TEST_POSTGRES set (a PostgreSQL address without its database,
// given by run_with_postgres.sh), every server here runs on a fresh PostgreSQL database of its own; otherwise on a
// fresh SQLite file.

#include "platform/replay/replay_file.h"
#include "platform/surface/keyboard.h"
#include "tests/e2e/run_program.h"
#include "tests/support/server_process.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zb {
namespace {

using test::JsonValue;
using test::readText;
using test::ScratchDir;
using test::ServerProcess;

// A database nobody else uses: a new file, or a new PostgreSQL database.
std::string freshDb(const ScratchDir& dir)
{
    const char* postgres = std::getenv("ZB_TEST_POSTGRES");
    if (!postgres || !*postgres)
        return "sqlite:" + (dir / "scores.db");
    static std::atomic<int> count = 0;
    const std::string name = "zbtest_" + std::to_string(getpid()) + "_" + std::to_string(count++);
    const std::string command = "psql -q -v ON_ERROR_STOP=1 '" + std::string(postgres)
        + "/postgres' -c 'CREATE DATABASE " + name + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return std::string(postgres) + "/" + name;
}

struct TicketGiven
{
    double seed = 0;
    std::string ticket;
};

TicketGiven takeTicket(const ServerProcess& server)
{
    auto res = server.client().Get("/api/ticket");
    EXPECT_TRUE(res && res->status == 200);
    if (!res || res->status != 200)
        return {};
    const std::optional<JsonValue> json = test::parseJson(res->body);
    EXPECT_TRUE(json);
    return { (*json)["seed"].number(), (*json)["ticket"].string() };
}

// A short game (by default 5 s at 60 Hz, firing) recorded by the real program from the seed; longer games score more.
std::vector<std::uint8_t> recordGame(const ScratchDir& dir, double seed, int frames = 300, double dtMs = 16.667)
{
    std::string script;
    for (int f = 0; f < frames; f += 8)
        script += std::to_string(f) + " down Space\n" + std::to_string(f + 4) + " up Space\n";
    const std::string name = "game_" + std::to_string(static_cast<std::uint64_t>(seed));
    test::writeTextFile(dir / (name + ".txt"), script);
    std::string output;
    EXPECT_EQ(test::runZenoblast(
                  { "--headless", "--scene", "game", "--seed", std::to_string(static_cast<std::uint64_t>(seed)),
                      "--frames", std::to_string(frames), "--input", dir / (name + ".txt"), "--dt",
                      std::to_string(dtMs), "--record", dir / (name + ".zbreplay") },
                  &output),
        0)
        << output;
    const std::string bytes = readText(dir / (name + ".zbreplay"));
    return { bytes.begin(), bytes.end() };
}

httplib::Result submit(const ServerProcess& server, const std::string& ticket, const std::string& name,
    const std::vector<std::uint8_t>& replay)
{
    httplib::Params params { { "ticket", ticket }, { "name", name } };
    return server.client().Post(("/api/scores?" + httplib::detail::params_to_query_str(params)).c_str(),
        reinterpret_cast<const char*>(replay.data()), replay.size(), "application/octet-stream");
}

std::string tableText(const ServerProcess& server)
{
    auto res = server.client().Get("/api/scores?limit=100");
    EXPECT_TRUE(res && res->status == 200);
    return res ? res->body : std::string();
}

JsonValue table(const ServerProcess& server)
{
    return test::parseJson(tableText(server)).value_or(JsonValue {});
}

std::size_t rows(const JsonValue& table)
{
    return table["scores"].array().size();
}

const std::vector<std::string> kBackdated { "--backdate-tickets-for-tests", "3600" };

TEST(ScoresServer, AcceptsVerifiedGamesRanksThemAndGivesTheirReplaysBack)
{
    ScratchDir dir;
    ServerProcess server(dir, freshDb(dir), kBackdated);
    const TicketGiven shortTicket = takeTicket(server);
    const TicketGiven longTicket = takeTicket(server);
    EXPECT_NE(shortTicket.ticket, longTicket.ticket);
    const std::vector<std::uint8_t> shortGame = recordGame(dir, shortTicket.seed, 300);
    const std::vector<std::uint8_t> longGame = recordGame(dir, longTicket.seed, 600);

    auto first = submit(server, shortTicket.ticket, "A.1", shortGame);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 201) << first->body;
    const JsonValue one = *test::parseJson(first->body);
    const std::optional<Replay> recorded = decodeReplay(shortGame).replay;
    EXPECT_EQ(one["score"].number(), static_cast<double>(recorded->header.finalScore));
    EXPECT_GT(one["score"].number(), 0);
    EXPECT_EQ(one["name"].string(), "A.1");
    EXPECT_EQ(one["wave"].number(), 1);
    EXPECT_EQ(one["rank"].number(), 1);

    auto second = submit(server, longTicket.ticket, "Z -", longGame);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->status, 201) << second->body;
    const JsonValue two = *test::parseJson(second->body);
    ASSERT_GT(two["score"].number(), one["score"].number());
    EXPECT_EQ(two["rank"].number(), 1);

    const JsonValue scores = table(server);
    ASSERT_EQ(rows(scores), 2u);
    EXPECT_EQ(scores["scores"][0]["id"].number(), two["id"].number());
    EXPECT_EQ(scores["scores"][0]["name"].string(), "Z -");
    EXPECT_EQ(scores["scores"][1]["id"].number(), one["id"].number());
    EXPECT_EQ(scores["scores"][1]["rank"].number(), 2);
    EXPECT_EQ(scores["scores"][1]["date"].string().size(), 10u);

    auto replay = server.client().Get(
        ("/api/scores/" + std::to_string(static_cast<long long>(one["id"].number())) + "/replay").c_str());
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 200);
    EXPECT_EQ(std::vector<std::uint8_t>(replay->body.begin(), replay->body.end()), shortGame);
    auto missing = server.client().Get("/api/scores/999999/replay");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST(ScoresServer, EqualScoresRankTheEarlierGameFirst)
{
    ScratchDir dir;
    ServerProcess server(dir, freshDb(dir), kBackdated);
    // Games too short to score anything score 0 whatever their seeds: equal scores, in the order they came.
    const TicketGiven a = takeTicket(server);
    const TicketGiven b = takeTicket(server);
    auto first = submit(server, a.ticket, "AAA", recordGame(dir, a.seed, 30));
    auto second = submit(server, b.ticket, "BBB", recordGame(dir, b.seed, 30));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->status, 201) << first->body;
    ASSERT_EQ(second->status, 201) << second->body;
    EXPECT_EQ(test::parseJson(second->body).value()["rank"].number(), 2);
    const JsonValue scores = table(server);
    ASSERT_EQ(rows(scores), 2u);
    EXPECT_EQ(scores["scores"][0]["name"].string(), "AAA");
    EXPECT_EQ(scores["scores"][1]["name"].string(), "BBB");
}

// Sends only the headers of a POST announcing `length` bytes and answers the status the server gives before any
// byte of the body has been sent.
int statusForAnnouncedBody(int port, std::size_t length, const std::string& ticket)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return 0;
    }
    const std::string request = "POST /api/scores?ticket=" + ticket + "&name=ABC HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        + "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    send(fd, request.data(), request.size(), 0);
    char answer[256] = {};
    const ssize_t got = recv(fd, answer, sizeof answer - 1, 0);
    close(fd);
    return got > 12 ? std::atoi(answer + 9) : 0;
}

TEST(ScoresServer, RefusesWhatIsNotAVerifiedGameOfItsTicketAndKeepsNothing)
{
    ScratchDir dir;
    ServerProcess server(dir, freshDb(dir), kBackdated);
    const TicketGiven kept = takeTicket(server);
    const std::vector<std::uint8_t> game = recordGame(dir, kept.seed);
    auto accepted = submit(server, kept.ticket, "KEP", game);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->status, 201) << accepted->body;
    const std::string before = tableText(server);
    ASSERT_EQ(rows(*test::parseJson(before)), 1u);

    // One input changed: a press of the fire button recorded as a press of Left (whose release then never comes).
    // (Not every change shows: a fire press while the shots are all in flight changes nothing.)
    const TicketGiven forChanged = takeTicket(server);
    Replay changed = *decodeReplay(recordGame(dir, forChanged.seed)).replay;
    bool edited = false;
    for (std::size_t i = 60; i < changed.frames.size(); ++i)
        for (ReplayEvent& event : changed.frames[i].events)
            if (!edited && event.code == KeyCode::Space && event.down) {
                event.code = KeyCode::Left;
                edited = true;
            }
    ASSERT_TRUE(edited);
    // The other ticket's game, under a ticket of its own whose seed it was not played from.
    const TicketGiven foreign = takeTicket(server);
    const TicketGiven unknownName = takeTicket(server);
    const std::vector<std::uint8_t> big(256 * 1024 + 1, 'Z');

    struct Case
    {
        const char* what;
        std::string ticket;
        std::string name;
        std::vector<std::uint8_t> body;
        int status;
    };
    const Case cases[] = {
        { "one input changed", forChanged.ticket, "CHG", encodeReplay(changed), 422 },
        { "another ticket's seed", foreign.ticket, "FOR", game, 422 },
        { "a reused ticket", kept.ticket, "TWO", game, 400 },
        { "a body over 256 KB", foreign.ticket, "BIG", big, 413 },
        { "not a replay", foreign.ticket, "BAD", std::vector<std::uint8_t>(500, 7), 422 },
        { "a name of two letters", unknownName.ticket, "AB", game, 400 },
        { "a lower-case name", unknownName.ticket, "abc", game, 400 },
        { "an SQL-injection name", unknownName.ticket, "'); DELETE FROM scores; --", game, 400 },
        { "an SQL-injection ticket", "' OR '1'='1", "SQL", game, 400 },
        { "an unknown ticket", "0123456789abcdef0123456789abcdef", "UNK", game, 400 },
        { "no ticket", "", "NON", game, 400 },
    };
    for (const Case& c : cases) {
        auto res = submit(server, c.ticket, c.name, c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        const std::optional<JsonValue> answer = test::parseJson(res->body);
        EXPECT_TRUE(answer && answer->has("error")) << c.what << ": " << res->body;
    }
    EXPECT_EQ(statusForAnnouncedBody(server.port(), 100u << 20, foreign.ticket), 413);
    EXPECT_EQ(tableText(server), before);
    // The refused tickets that were never used still take their own game.
    auto later = submit(server, foreign.ticket, "FOR", recordGame(dir, foreign.seed));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 201) << later->body;
}

TEST(ScoresServer, AGameSubmittedSoonerThanItsGameTimeIsRefused)
{
    ScratchDir dir;
    ServerProcess server(dir, freshDb(dir)); // tickets made now
    const TicketGiven ticket = takeTicket(server);
    // 18 s of game time (90 ms frames, as a slow display gives them), recorded in far less even in a sanitizer build.
    const auto res = submit(server, ticket.ticket, "FST", recordGame(dir, ticket.seed, 200, 90));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422) << res->body;
    EXPECT_NE(res->body.find("longer than the time since its ticket"), std::string::npos) << res->body;
    EXPECT_EQ(rows(table(server)), 0u);
}

TEST(ScoresServer, OneAddressPastItsRateIsAskedToWait)
{
    ScratchDir dir;
    ServerProcess server(dir, freshDb(dir), { "--rate", "3" });
    for (int i = 0; i < 3; ++i) {
        auto res = server.client().Get("/api/ticket");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    auto refused = server.client().Get("/api/ticket");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    // The table is read freely.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rows(table(server)), 0u);
}

struct Stop
{
    const char* name;
    int signal;
    int status; // the server's exit status
};

class StoppedDuringSubmissions : public testing::TestWithParam<Stop>
{
};

// Stopped as soon as the first answers are in, with the rest in flight or yet to come: killed outright, or asked to
// stop (it finishes what it is handling, closes the database and exits 0). Either way every score answered 201 is
// there after a restart.
TEST_P(StoppedDuringSubmissions, LosesNoAcceptedScore)
{
    ScratchDir dir;
    const std::string db = freshDb(dir);
    ServerProcess server(dir, db, kBackdated);
    constexpr int kGames = 8;
    std::vector<TicketGiven> tickets;
    std::vector<std::vector<std::uint8_t>> games;
    for (int i = 0; i < kGames; ++i) {
        tickets.push_back(takeTicket(server));
        games.push_back(recordGame(dir, tickets.back().seed, 120 + 20 * i));
    }
    std::mutex mutex;
    std::vector<double> acceptedIds;
    std::atomic<int> next = 0;
    auto sender = [&] {
        for (int i = next++; i < kGames; i = next++) {
            auto res = submit(server, tickets[i].ticket, "K" + std::to_string(i) + "L", games[i]);
            if (res && res->status == 201) {
                std::lock_guard lock(mutex);
                acceptedIds.push_back(test::parseJson(res->body).value()["id"].number());
            }
        }
    };
    std::thread a(sender), b(sender);
    for (int i = 0; i < 6000; ++i) { // up to 30 s: a sanitizer build checks games slowly
        {
            std::lock_guard lock(mutex);
            if (acceptedIds.size() >= 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(server.stop(GetParam().signal), GetParam().status) << readText(dir / "server.log");
    if (GetParam().status == 0) {
        EXPECT_NE(readText(dir / "server.log").find("\"event\":\"stopped\""), std::string::npos);
    }
    a.join();
    b.join();
    ASSERT_GE(acceptedIds.size(), 2u);

    server.start();
    const JsonValue after = table(server);
    std::vector<double> keptIds;
    for (const JsonValue& row : after["scores"].array())
        keptIds.push_back(row["id"].number());
    for (const double id : acceptedIds)
        EXPECT_NE(std::find(keptIds.begin(), keptIds.end(), id), keptIds.end()) << "score " << id << " was lost";
}

INSTANTIATE_TEST_SUITE_P(ScoresServer, StoppedDuringSubmissions,
    testing::Values(Stop { "SIGKILL", SIGKILL, 128 + SIGKILL }, Stop { "SIGTERM", SIGTERM, 0 }),
    [](const testing::TestParamInfo<Stop>& param) { return std::string(param.param.name); });

TEST(ScoresServer, ServesThePageBesideTheApi)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "page");
    test::writeTextFile(dir / "page/index.html", "<!doctype html><title>Zenoblast</title>");
    ServerProcess server(dir, freshDb(dir), { "--web", dir / "page" });
    auto page = server.client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><title>Zenoblast</title>");
    EXPECT_EQ(rows(table(server)), 0u);
    auto missing = server.client().Get("/nothing.js");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST(ScoresServer, HelpAndBadArguments)
{
    EXPECT_EQ(std::system((std::string(ZB_SERVER_EXECUTABLE) + " --help > /dev/null").c_str()), 0);
    EXPECT_NE(std::system((std::string(ZB_SERVER_EXECUTABLE) + " --listen nowhere 2> /dev/null").c_str()), 0);
    EXPECT_NE(std::system((std::string(ZB_SERVER_EXECUTABLE) + " --db mysql://x 2> /dev/null").c_str()), 0);
}

} // namespace
} // namespace zb
