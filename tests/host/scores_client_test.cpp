// The scores client on a real host frame with a transport the test answers by hand: the ticket's seed reaches the
// next game and its replay goes out with the initials; what happens to a submission for each kind of answer, after a
// restart and once its ticket is too old; the world table reaching the title's registry; and the address, query and
// base64 helpers it builds its requests with.

#include "game/core/registry_keys.h"
#include "host/host_frame.h"
#include "host/scores_client.h"
#include "platform/replay/replay_file.h"
#include "tests/support/case_name.h"
#include "tests/support/frame_parts.h"
#include "tests/support/game_scene_test_api.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

// Stands in for the network: each request is recorded with its callback and stays open until the
// test calls answer(), and the reply reaches the client only at the transport's next poll, which
// the tests reach through client.update(). Requests are never removed, so an index into requests
// stays valid for the whole test and sent() counts everything ever sent.
class FakeTransport final : public HttpTransport
{
public:
    struct Request
    {
        std::string method;
        std::string url;
        std::string body;
        std::function<void(HttpAnswer)> done;
        bool answered = false;
    };

    void request(
        std::string_view method, std::string url, std::string body, std::function<void(HttpAnswer)> done) override
    {
        // Kept as owned strings, so the method view and the moved URL and body outlive the
        // caller's arguments.
        requests.push_back({ std::string(method), std::move(url), std::move(body), std::move(done) });
    }
    void poll() override
    {
        // Answers go out only here, as on a real transport: never from inside request().
        std::vector<std::pair<std::size_t, HttpAnswer>> due;
        // Swapping the queue out first means answers queued while these callbacks run wait for the
        // following poll instead of joining this loop.
        due.swap(ready);
        for (auto& [index, answer] : due)
            requests[index].done(std::move(answer));
    }

    // The one unanswered request to `url` (it must be there), answered at the next poll.
    void answer(const std::string& url, int status, std::string body = {})
    {
        const std::optional<std::size_t> at = open(url);
        // ASSERT_TRUE returns only from answer(); the test goes on but is marked failed.
        ASSERT_TRUE(at) << "no open request to " << url;
        // Marked answered at once, so a second answer() to the same URL finds the next open
        // request, or fails if there is none, even before this reply is delivered.
        requests[*at].answered = true;
        ready.push_back({ *at, HttpAnswer { status, std::move(body) } });
    }
    // Matches the URL exactly, query order and percent-encoding included, and returns the earliest
    // such request still unanswered.
    std::optional<std::size_t> open(const std::string& url) const
    {
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (!requests[i].answered && requests[i].url == url)
                return i;
        return std::nullopt;
    }
    // Counts answered and open requests alike; each bool comparison adds 0 or 1.
    int sent(std::string_view method, const std::string& url) const
    {
        int n = 0;
        for (const Request& r : requests)
            n += r.method == method && r.url == url;
        return n;
    }

    std::vector<Request> requests;
    std::vector<std::pair<std::size_t, HttpAnswer>> ready;
};

constexpr const char* kServer = "http://scores.test:8080";
const std::string kTicketUrl = std::string(kServer) + "/api/ticket";
// The table request asks for ten rows.
const std::string kTableUrl = std::string(kServer) + "/api/scores?limit=10";
// The ticket has characters a query must encode; the name has the three that are not letters.
const std::string kSubmitUrl = std::string(kServer) + "/api/scores?ticket=t%2B1%2F%3D&name=A.-";
// A space in a name goes out as %20, not as a plus sign.
const std::string kSubmitSpaceUrl = std::string(kServer) + "/api/scores?ticket=t%2B1%2F%3D&name=A%20B";
constexpr std::uint64_t kSeed = 9007199254740000ull; // near 2^53, where a careless double would round
// The client's clock in milliseconds when a rig starts; tests move it by adding to Rig::now, and
// retry waits and ticket ages are measured on it.
constexpr std::int64_t kStartMs = 1'800'000'000'000;

// A host frame with a client attached, on a store that a second rig can share (a restart).
struct Rig
{
    // Members are built in declaration order, so now, parts and store are ready before frame, and
    // net before client. The client's clock is a lambda reading now, so a test moves the client's
    // time by assigning now, while frame.advance() moves only the game's.
    explicit Rig(MemoryKeyValueStore* sharedStore = nullptr, std::int64_t startMs = kStartMs)
        : now(startMs)
        , store(sharedStore ? *sharedStore : parts.store)
        , frame(parts.random, store, parts.audio, parts.output)
        , client(kServer, net, store, [this] { return now; })
    {
        // After attaching, one frame and one update let the client send its start-up requests: a
        // ticket, the world table and any submission kept in the store.
        client.attach(frame);
        frame.advance(16);
        client.update();
    }

    // Each step is one 60 Hz frame followed by an update, so the client sees every frame's state;
    // now does not change here.
    void step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            frame.advance(16.667);
            client.update();
        }
    }

    // The default ticket "t+1/=" is the one the submit URL constants encode.
    void giveTicket(const std::string& ticket = "t+1/=")
    {
        net.answer(kTicketUrl, 200, R"({"seed": )" + std::to_string(kSeed) + R"(, "ticket": ")" + ticket + "\"}");
        client.update();
    }

    enum class Ending { GameOver, Left };

    // A real game from the title, recorded by the frame, ended by its game over or left with `score` as a window's
    // closing would leave it.
    Replay playGame(Ending ending = Ending::GameOver, long long score = 0)
    {
        std::optional<Replay> replay;
        // The frame's earlier handler is kept and still called, so the client gets the recording
        // too; the copy taken here is what the test compares against, and the handler is put back
        // afterwards.
        auto before = frame.onReplayRecorded;
        frame.onReplayRecorded = [&replay, before](Replay&& r) {
            replay = r;
            before(std::move(r));
        };
        frame.startGame(1);
        // Thirty frames let the game actually run before it ends.
        step(30);
        // startGame leaves a GameScene current; the cast relies on that.
        GameSceneTestApi game(static_cast<GameScene&>(*frame.surface().currentScene()));
        game.score = score;
        // A game over is left for the scene to handle on the next step; leaving instead stops the
        // recording at once.
        if (ending == Ending::GameOver) {
            game.gameOver = true;
            step();
        } else {
            frame.finishRecording();
        }
        // This update lets the client act on the recording, such as a submission sent at once for
        // a game left with points.
        client.update();
        frame.onReplayRecorded = before;
        EXPECT_TRUE(replay);
        // value_or keeps the test running with an empty Replay after a failed expectation.
        return replay.value_or(Replay {});
    }

    std::int64_t now;
    FrameParts parts;
    KeyValueStore& store;
    HostFrame frame;
    FakeTransport net;
    ScoresClient client;
};

TEST(ScoresClient, TheTicketsSeedStartsTheNextGameWhoseReplayGoesOutWithTheInitials)
{
    Rig rig;
    ASSERT_TRUE(rig.net.open(kTicketUrl)) << "a ticket is asked for while the title shows";
    rig.giveTicket();
    const Replay played = rig.playGame();
    EXPECT_EQ(played.header.seed, kSeed);
    EXPECT_EQ(rig.net.sent("POST", kSubmitUrl), 0) << "nothing is sent before the initials";

    rig.frame.onInitialsEntered("A.-");
    rig.client.update();
    const std::optional<std::size_t> post = rig.net.open(kSubmitUrl);
    ASSERT_TRUE(post);
    const std::string& body = rig.net.requests[*post].body;
    // The POST body is the encoded replay itself; decoding it and comparing it with the recorded
    // one shows it goes out unchanged.
    const ReplayReadResult sent = decodeReplay({ reinterpret_cast<const std::uint8_t*>(body.data()), body.size() });
    ASSERT_TRUE(sent.replay);
    EXPECT_EQ(*sent.replay, played);
    EXPECT_EQ(rig.net.sent("GET", kTicketUrl), 2) << "the used ticket is replaced at once";

    // 201 means accepted; the id and rank in the body are not checked here.
    rig.net.answer(kSubmitUrl, 201, R"({"id":7,"name":"A.-","score":120,"wave":1,"rank":1})");
    rig.client.update();
    EXPECT_EQ(rig.client.pendingSubmissions(), 0);
    EXPECT_EQ(rig.store.get(pendingScoreKey(0)).value_or(""), "") << "an accepted score leaves the store";
    rig.net.answer(kTableUrl, 200, R"({"scores":[]})"); // the one asked for at the start
    rig.client.update();
    ASSERT_TRUE(rig.net.open(kTableUrl)) << "an accepted score fetches the table again";
    // Rows stay in the server's order, which is why index 1 is the second entry.
    rig.net.answer(kTableUrl, 200,
        R"({"scores":[{"id":7,"rank":1,"name":"A.-","score":120,"wave":1,"date":"2027-01-15"},)"
        R"({"id":3,"rank":2,"name":"ZZ9","score":80,"wave":2,"date":"2027-01-14"}]})");
    rig.client.update();
    ASSERT_EQ(rig.client.worldTable().size(), 2u);
    EXPECT_EQ(rig.client.worldTable()[1].name, "ZZ9");
    // The registry slot holds a shared pointer to a const row list; both the slot and the pointer
    // in it must be non-null for the title to have a table.
    const auto* shown
        = rig.frame.surface().registry().get<std::shared_ptr<const std::vector<ScoreRow>>>(kWorldTableKey);
    ASSERT_TRUE(shown && *shown);
    ASSERT_EQ((*shown)->size(), 2u);
    EXPECT_EQ((**shown)[0], (ScoreRow { "A.-", 120, 1, "2027-01-15" }));
    EXPECT_TRUE(rig.client.serverAnswered());
}

TEST(ScoresClient, TheAttractModeShowsTheWorldsBestGameInTurnWithTheBestKeptOne)
{
    Rig rig;
    rig.giveTicket();
    const Replay worldBest = rig.playGame();
    const std::vector<std::uint8_t> bytes = encodeReplay(worldBest);
    // A top row with id 7 makes the client ask for /api/scores/7/replay; its date field is not
    // checked.
    rig.net.answer(kTableUrl, 200, R"({"scores":[{"id":7,"rank":1,"name":"A.-","score":120,"wave":1,"date":"x"}]})");
    rig.client.update();
    const std::string replayUrl = std::string(kServer) + "/api/scores/7/replay";
    // The replay body is the raw encoded bytes, not JSON.
    rig.net.answer(replayUrl, 200, std::string(bytes.begin(), bytes.end()));
    rig.client.update();
    ASSERT_TRUE(rig.frame.worldBestReplay && rig.frame.worldBestReplay());
    EXPECT_EQ(*rig.frame.worldBestReplay(), worldBest);

    // A best game kept on this machine too: the attract mode's replay turns alternate, this machine's first.
    Replay localBest = worldBest;
    localBest.header.finalScore += 1; // told apart by the label
    rig.frame.setBestReplayKept(true);
    rig.frame.bestReplay = [&localBest] { return std::optional<Replay>(localBest); };
    // The registry hook starts an attract replay and returns true when one started.
    const auto& startAttractReplay = *rig.frame.surface().registry().get<std::function<bool()>>(kAttractReplayKey);
    for (const char* expected : { "REPLAY  BEST", "REPLAY  WORLD BEST", "REPLAY  BEST" }) {
        // Restarting the title each turn and stepping once puts the attract mode back where it can
        // start a replay.
        rig.frame.surface().startScene("TitleScene");
        rig.step();
        ASSERT_TRUE(startAttractReplay());
        ASSERT_TRUE(rig.frame.playingReplay());
        // rfind from position 0 is a prefix test, so text after the expected label is allowed.
        EXPECT_EQ(rig.frame.replayLabel().rfind(expected, 0), 0u) << rig.frame.replayLabel();
        rig.frame.leaveReplay();
        rig.step();
    }
    // The same game leading the next table is not fetched again.
    rig.net.answer(kTableUrl, 200, R"({"scores":[]})");
    rig.client.update();
    // One GET in the whole test: the replay fetched after the first table.
    EXPECT_EQ(rig.net.sent("GET", replayUrl), 1);
}

TEST(ScoresClient, AGameWithoutTheTicketsSeedOrWithoutInitialsIsNotSent)
{
    {
        Rig rig; // the ticket comes only after the game started: the game is the local table's alone
        // The game starts before the ticket arrives, so it runs on a seed that is not the
        // ticket's.
        rig.frame.startGame(1);
        rig.step(5);
        rig.giveTicket();
        rig.step(20);
        rig.frame.finishRecording();
        rig.frame.onInitialsEntered("ABC");
        rig.client.update();
        // Nothing is posted even with initials, since the game's seed did not come from the
        // ticket.
        EXPECT_EQ(rig.net.sent("POST", std::string(kServer) + "/api/scores?ticket=t%2B1%2F%3D&name=ABC"), 0);
        // Its seed still waits for the next game, which is sent.
        const Replay next = rig.playGame();
        EXPECT_EQ(next.header.seed, kSeed);
        rig.frame.onInitialsEntered("ABC");
        rig.client.update();
        EXPECT_EQ(rig.net.sent("POST", std::string(kServer) + "/api/scores?ticket=t%2B1%2F%3D&name=ABC"), 1);
    }
    {
        Rig rig; // a practice game from wave 3 on the ticket's seed: the server takes wave 1 games only
        rig.giveTicket();
        rig.frame.startGame(3);
        rig.step(30);
        rig.frame.finishRecording();
        rig.frame.onInitialsEntered("ABC");
        rig.client.update();
        EXPECT_EQ(rig.net.sent("POST", std::string(kServer) + "/api/scores?ticket=t%2B1%2F%3D&name=ABC"), 0);
        EXPECT_EQ(rig.net.sent("GET", kTicketUrl), 2) << "its ticket is used all the same";
    }
    {
        Rig rig; // a game on the ticket that made no entry, then one without a ticket that did
        rig.giveTicket();
        // The first game takes the ticket but gets no initials; the second has no ticket, since
        // the replacement is never answered, and is the one given initials.
        rig.playGame();
        rig.playGame();
        rig.frame.onInitialsEntered("ABC");
        rig.client.update();
        EXPECT_EQ(rig.net.sent("POST", std::string(kServer) + "/api/scores?ticket=t%2B1%2F%3D&name=ABC"), 0);
        // Neither game leaves a submission behind.
        EXPECT_EQ(rig.client.pendingSubmissions(), 0);
    }
}

TEST(ScoresClient, AGameLeftBeforeItsGameOverCountsWithItsScoreUnderNobodysInitials)
{
    // Three dashes take the place of initials for a game left before its game over.
    const std::string nobody = std::string(kServer) + "/api/scores?ticket=t%2B1%2F%3D&name=---";
    {
        Rig rig;
        rig.giveTicket();
        // The game is left with 350 points set on the scene.
        const Replay played = rig.playGame(Rig::Ending::Left, 350);
        const std::optional<std::size_t> post = rig.net.open(nobody);
        ASSERT_TRUE(post) << "sent at once: no initials entry comes";
        const std::string& body = rig.net.requests[*post].body;
        const ReplayReadResult sent = decodeReplay({ reinterpret_cast<const std::uint8_t*>(body.data()), body.size() });
        ASSERT_TRUE(sent.replay);
        EXPECT_EQ(sent.replay->header.finalScore, 350);
        EXPECT_EQ(*sent.replay, played);
        EXPECT_EQ(rig.client.pendingSubmissions(), 1) << "kept until the server answers";
    }
    {
        Rig rig; // left without a point: nothing to count
        rig.giveTicket();
        rig.playGame(Rig::Ending::Left, 0);
        EXPECT_EQ(rig.net.sent("POST", nobody), 0);
        EXPECT_EQ(rig.client.pendingSubmissions(), 0);
    }
}

struct AnswerCase
{
    const char* name;
    int status;
    bool kept; // tried again later, false: dropped
};

class ScoresClientAnswers : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(ScoresClientAnswers, ASubmissionIsKeptAndTriedLaterOrDroppedForGood)
{
    const AnswerCase& c = GetParam();
    Rig rig;
    rig.giveTicket();
    rig.playGame();
    // A name with a space, so the POST URL must carry %20.
    rig.frame.onInitialsEntered("A B");
    rig.client.update();
    ASSERT_TRUE(rig.store.get(pendingScoreKey(0)).value_or("").find("\"A B\"") != std::string::npos)
        << "kept in the store before the first try";
    // Only the status matters; the error body is the same for every case.
    rig.net.answer(kSubmitSpaceUrl, c.status, R"({"error":"no"})");
    rig.client.update();
    EXPECT_EQ(rig.client.pendingSubmissions(), c.kept ? 1 : 0);
    // The store entry is emptied exactly when the submission is dropped.
    EXPECT_EQ(rig.store.get(pendingScoreKey(0)).value_or("").empty(), !c.kept);
    if (!c.kept) {
        // Even after the longest retry wait, a dropped submission is not sent a second time.
        rig.now += ScoresClient::kLongestRetryMs;
        rig.step();
        EXPECT_EQ(rig.net.sent("POST", kSubmitSpaceUrl), 1);
        return;
    }
    // 10 s, then twice as long after each failure.
    for (const std::int64_t waitMs : { 10'000, 20'000, 40'000 }) {
        const int before = rig.net.sent("POST", kSubmitSpaceUrl);
        // One millisecond short of the wait there is no retry; at the wait exactly there is one
        // more POST. Traced: the first failure is retried after 10 000 ms, that try fails and the
        // next comes after 20 000, then after 40 000.
        rig.now += waitMs - 1;
        rig.step();
        EXPECT_EQ(rig.net.sent("POST", kSubmitSpaceUrl), before) << "tried again too soon, before " << waitMs;
        rig.now += 1;
        rig.step();
        ASSERT_EQ(rig.net.sent("POST", kSubmitSpaceUrl), before + 1) << "not tried again after " << waitMs;
        // Every retry fails with the same status, so each wait doubles the one before.
        rig.net.answer(kSubmitSpaceUrl, c.status);
        rig.client.update();
    }
}

// Kept: no answer at all (status 0), 500, 503 and 429; dropped for good: 400, 413 and 422.
INSTANTIATE_TEST_SUITE_P(Statuses, ScoresClientAnswers,
    testing::Values(AnswerCase { "NoAnswer", 0, true }, AnswerCase { "ServerError", 500, true },
        AnswerCase { "Unavailable", 503, true }, AnswerCase { "TooMany", 429, true },
        AnswerCase { "BadName", 400, false }, AnswerCase { "TooLarge", 413, false },
        AnswerCase { "NotVerified", 422, false }),
    test::CaseName());

TEST(ScoresClient, AKeptSubmissionIsSentAfterARestartUntilItsTicketIsTooOld)
{
    // One store shared by three rigs in turn stands for the same machine across restarts.
    MemoryKeyValueStore store;
    std::string firstBody;
    {
        Rig rig(&store);
        rig.giveTicket();
        rig.playGame();
        rig.frame.onInitialsEntered("A.-");
        rig.client.update();
        firstBody = rig.net.requests[rig.net.open(kSubmitUrl).value()].body;
        // Status 0, no answer, keeps the submission in the store.
        rig.net.answer(kSubmitUrl, 0);
        rig.client.update();
    }
    {
        Rig rig(&store); // the next start, the server up again
        const std::optional<std::size_t> post = rig.net.open(kSubmitUrl);
        ASSERT_TRUE(post) << "a kept submission is tried at the start";
        // The retry after a restart sends the very bytes of the first try, read back from the
        // store.
        EXPECT_EQ(rig.net.requests[*post].body, firstBody);
        EXPECT_EQ(rig.client.pendingSubmissions(), 1);
        // 503 keeps it once more for the third start.
        rig.net.answer(kSubmitUrl, 503);
        rig.client.update();
    }
    {
        // Three hours after the ticket: the server would refuse it, so it is not sent.
        Rig rig(&store, kStartMs + ScoresClient::kTicketLifetimeMs + 1);
        // The ticket was given at kStartMs, so this clock is one millisecond past its lifetime;
        // the submission is dropped and the store cleared without a POST.
        rig.step();
        EXPECT_EQ(rig.net.sent("POST", kSubmitUrl), 0);
        EXPECT_EQ(rig.client.pendingSubmissions(), 0);
        EXPECT_EQ(store.get(pendingScoreKey(0)).value_or(""), "");
    }
}

TEST(ScoresClient, ATicketNearTheEndOfItsLifeIsReplacedBeforeTheGame)
{
    Rig rig;
    rig.giveTicket("old");
    // Exactly lifetime minus margin after the ticket was given it is not yet replaced; one
    // millisecond later it is, so a ticket is replaced once its age exceeds lifetime minus margin.
    rig.now += ScoresClient::kTicketLifetimeMs - ScoresClient::kTicketMarginMs;
    rig.step();
    EXPECT_EQ(rig.net.sent("GET", kTicketUrl), 1) << "still young enough";
    rig.now += 1;
    rig.step();
    ASSERT_EQ(rig.net.sent("GET", kTicketUrl), 2);
    // A new seed and the ticket "new" show that the next game and its POST use the replacement.
    rig.net.answer(kTicketUrl, 200, R"({"seed": 42, "ticket": "new"})");
    rig.client.update();
    EXPECT_EQ(rig.playGame().header.seed, 42u);
    rig.frame.onInitialsEntered("ABC");
    rig.client.update();
    EXPECT_TRUE(rig.net.open(std::string(kServer) + "/api/scores?ticket=new&name=ABC"));
}

struct UrlCase
{
    const char* name;
    const char* text;
    const char* parsed; // null: refused
};

class ScoresServerUrl : public testing::TestWithParam<UrlCase>
{
};

TEST_P(ScoresServerUrl, OnlyAPlainHttpHostAndPortIsTaken)
{
    const UrlCase& c = GetParam();
    std::string error;
    const std::optional<std::string> parsed = parseScoresServerUrl(c.text, &error);
    if (c.parsed) {
        // value_or turns a refusal into text, so the error shows in the failure message.
        EXPECT_EQ(parsed.value_or("(refused: " + error + ")"), c.parsed);
    } else {
        // The streamed *parsed is evaluated only when the expectation fails, that is, when parsed
        // holds a value.
        EXPECT_FALSE(parsed) << *parsed;
        EXPECT_FALSE(error.empty());
    }
}

// Of these addresses, only an http host with an optional port from 1 to 65535 is taken; a trailing
// slash is dropped and a missing port becomes 80. An https address, one without a scheme, a path,
// a query, a user, a bad or empty port, no host, a line break and dots are all refused.
INSTANTIATE_TEST_SUITE_P(Addresses, ScoresServerUrl,
    testing::Values(UrlCase { "HostAndPort", "http://127.0.0.1:8080", "http://127.0.0.1:8080" },
        UrlCase { "NameWithSlash", "http://scores.example.org/", "http://scores.example.org:80" },
        UrlCase { "Https", "https://scores.example.org", nullptr },
        UrlCase { "NoScheme", "scores.example.org", nullptr }, UrlCase { "Path", "http://h:80/api", nullptr },
        UrlCase { "Query", "http://h?x=1", nullptr }, UrlCase { "User", "http://me@h", nullptr },
        UrlCase { "PortTooBig", "http://h:65536", nullptr }, UrlCase { "PortZero", "http://h:0", nullptr },
        UrlCase { "EmptyPort", "http://h:", nullptr }, UrlCase { "NoHost", "http://:80", nullptr },
        UrlCase { "Empty", "", nullptr }, UrlCase { "NewLine", "http://h\r\nHost: x", nullptr },
        UrlCase { "DotDot", "http://../", nullptr }),
    test::CaseName());

TEST(ScoresClientText, ThePreferencesAddressIsStoredOnlyWhenTheClientCanUseIt)
{
    MemoryKeyValueStore store;
    // The function returns an error text, empty on success; the stored form has its spaces and
    // trailing slash trimmed.
    EXPECT_EQ(storeScoresServerAddress(store, " http://scores.example:9000/ "), "");
    EXPECT_EQ(store.get(SCORES_SERVER_KEY), "http://scores.example:9000");
    EXPECT_NE(storeScoresServerAddress(store, "http://scores.example:9000/api"), "");
    EXPECT_EQ(store.get(SCORES_SERVER_KEY), "http://scores.example:9000") << "a refused address changes nothing";
    // Blank input is accepted and stores the empty string.
    EXPECT_EQ(storeScoresServerAddress(store, "  "), "");
    EXPECT_EQ(store.get(SCORES_SERVER_KEY), "") << "empty: off";
}

TEST(ScoresClientText, QueryValuesAndBase64)
{
    // urlEncode percent-encodes every byte outside letters, digits and . - _ ~ with upper-case
    // hex, a space as %20, and a multibyte character byte by byte.
    EXPECT_EQ(urlEncode("A B"), "A%20B");
    EXPECT_EQ(urlEncode("a.-_~Z9"), "a.-_~Z9");
    EXPECT_EQ(urlEncode("&=+/?#%\xC3\xA9"), "%26%3D%2B%2F%3F%23%25%C3%A9");
    // Bytes 255 down to 0, so every byte value is encoded.
    const std::vector<std::uint8_t> all = [] {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 256; ++i)
            bytes.push_back(static_cast<std::uint8_t>(255 - i));
        return bytes;
    }();
    // Lengths 0 to 5 give each remainder modulo 3 at least once: no padding, one '=' and two '='.
    for (std::size_t n = 0; n <= 5; ++n) { // every padding
        const std::span<const std::uint8_t> part(all.data(), n);
        EXPECT_EQ(decodeBase64(encodeBase64(part)), std::vector<std::uint8_t>(part.begin(), part.end())) << n;
    }
    EXPECT_EQ(decodeBase64(encodeBase64(all)), all);
    // Two bytes, 16 bits, fill three characters, and one '=' pads them to four.
    EXPECT_EQ(encodeBase64(std::vector<std::uint8_t> { 'M', 'a' }), "TWE=");
    // Refused: a length that is not a multiple of four, padding inside or before the data, a
    // character outside the alphabet, and data after the padding.
    for (const char* bad : { "TWE", "TW=E", "T*E=", "=TWE", "TWE=TWE=" })
        EXPECT_FALSE(decodeBase64(bad)) << bad;
}

} // namespace
} // namespace zb
