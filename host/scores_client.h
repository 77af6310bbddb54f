#pragma once

#include "game/play/score_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

class HostFrame;
class KeyValueStore;
struct Replay;

// One HTTP exchange as the scores client sees it: the status (0 when no answer came: no server, refused, timed
// out) and the body.
struct HttpAnswer
{
    int status = 0;
    std::string body;
};

// What the scores client needs of the network, one small interface per platform: a native one on a worker thread
// (the window and the headless runner), the browser's fetch on the page. A request returns at once; `done` runs
// later on the host's own thread, from the transport's poll() (the host's frame calls it) or, on the page, from the
// browser's event loop. Nothing here ever waits for the network.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    // method "GET" or "POST"; `url` is absolute, or a path on the page's own origin; `body` goes as
    // application/octet-stream.
    virtual void request(
        std::string_view method, std::string url, std::string body, std::function<void(HttpAnswer)> done)
        = 0;
    // Runs the `done` of every answer that has arrived since the last call, on the calling thread.
    virtual void poll() { }
};

// One row of the world table, as the server answers it.
struct WorldScoreRow
{
    long long id = 0;
    int rank = 0; // 1 = best
    std::string name;
    long long score = 0;
    int wave = 0;
    std::string date; // YYYY-MM-DD
};

// The game's side of a scores server (see server/README.md for its API): it takes a ticket before each real game and
// starts that game from the ticket's seed (HostFrame::seedNextGame), submits the game's replay with the initials
// the player entered, keeps a submission that failed in the store and tries it again later, and fetches the world
// table for the title's attract cycle. It never blocks or slows play: without a ticket a game is simply not
// submitted, and without a server the local table is all there is.
class ScoresClient
{
public:
    // `serverUrl`: the server's base address ("http://127.0.0.1:8080", or "" for the page's own origin).
    // `wallClockMs`: milliseconds since the epoch, injected so tests can age tickets and retries.
    ScoresClient(std::string serverUrl, HttpTransport& transport, KeyValueStore& store,
        std::function<std::int64_t()> wallClockMs);
    // Gives the frame back its hooks as they were (the frame outlives the client).
    ~ScoresClient();
    ScoresClient(const ScoresClient&) = delete;
    ScoresClient& operator=(const ScoresClient&) = delete;

    // Hooks the client into the frame: turns recording on, chains onto its onReplayRecorded and takes its
    // onInitialsEntered, onTitleStarting and scoresServerState; publishes the world table for the title (under
    // kWorldTableKey). Kept submissions are read from the store here. Call once, before the first advance().
    void attach(HostFrame& frame);
    // Once a frame, after the frame's advance: answers that arrived, retries that are due, a new ticket when the
    // last one was used or is too old.
    void update();

    // For the state dump and the title: the world table as last fetched (empty until then), the submissions kept for
    // a retry, and whether a server answered at all.
    const std::vector<WorldScoreRow>& worldTable() const;
    int pendingSubmissions() const;
    bool serverAnswered() const;
    // Requests sent and not yet answered: what a headless run waits for before its next frame and before it exits.
    bool busy() const;

    // A ticket lives this long on the server (its default); an older one is replaced, a kept submission dropped.
    static constexpr std::int64_t kTicketLifetimeMs = 3 * 3600 * 1000;
    // A ticket is replaced this long before the server would refuse it, so a game started on it still has time.
    static constexpr std::int64_t kTicketMarginMs = 10 * 60 * 1000;
    // Waits between tries of a kept submission: the first, doubled after each failure, up to the last.
    static constexpr std::int64_t kFirstRetryMs = 10 * 1000;
    static constexpr std::int64_t kLongestRetryMs = 10 * 60 * 1000;
    // Store slots for kept submissions ("zenoblast-pending-score-0" and on): one each, since the store reads no value
    // over 64 KiB.
    static constexpr int kPendingSlots = 5;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The store key of the scores server's address set in the window's preferences.
inline constexpr std::string_view SCORES_SERVER_KEY = "zenoblast-scores-server";
// The store key of kept submission number `slot`.
std::string pendingScoreKey(int slot);

// A scores server's address as a player types it: "http://" then a host name or IPv4 address, an optional port,
// an optional final "/", nothing else (no user, path, query or fragment, so nothing can be smuggled into the
// requests built on it). The address as requests use it ("http://host:port" without the "/"), or none with the
// reason in *error.
std::optional<std::string> parseScoresServerUrl(std::string_view text, std::string* error);

// A URL query value: everything but A-Z, a-z, 0-9 and "-._~" percent-encoded (a space as %20).
std::string urlEncode(std::string_view text);
// Standard base64 with padding, and back (none for text that is not base64).
std::string encodeBase64(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace zb
