/*
 * Sends finished games to a scores server and brings its table back. attach hooks ScoresClient
 * into a HostFrame, and each title asks for a ticket whose seed the next game is played on. A game
 * recorded on that seed becomes a Submission: it waits for initials after a game over, is written
 * to a store slot, and is posted with backing-off retries until the server accepts it or refuses
 * it for good. Accepted scores refresh the world table published to the frame's registry, and the
 * replay of the table's leader is fetched. Every request goes through State::send; its answers
 * arrive when update polls the transport.
 */
#include "host/scores_client.h"

#include "game/core/registry_keys.h"
#include "game/play/game_scene.h"
#include "host/host_frame.h"
#include "platform/json/json_reader.h"
#include "platform/json/json_writer.h"
#include "platform/replay/replay_file.h"
#include "platform/store/key_value_store.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace zb {
namespace {

// The standard base64 alphabet: a character's index is its six-bit value, which decodeBase64 looks
// up with find.
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A ticket as the server handed it out. Its seed is the one the next game is played on, and its
// text goes back with the submission.
struct Ticket
{
    std::uint64_t seed = 0;
    std::string text;
    std::int64_t takenMs = 0; // wall clock when it arrived
};

// A game's replay and its initials on their way to the server, as kept in the store.
struct Submission
{
    std::string ticket;
    std::string name;
    std::int64_t ticketMs = 0; // when its ticket was taken: past the ticket's lifetime the server refuses it
    std::vector<std::uint8_t> replay; // the encoded file
    int slot = -1; // its store slot, -1 while it has none (the store is full or refuses it)
    // Wall clock before which trySubmissions skips this submission; set to now when it is created
    // or loaded.
    std::int64_t nextTryMs = 0;
    std::int64_t waitMs = ScoresClient::kFirstRetryMs; // before the try after the next failure
    // Set while its POST is out, so trySubmissions never has two requests out for the same
    // submission.
    bool inFlight = false;
};

// The stored form of a submission: ticket, name, ticket time as a JSON number, and the replay as
// base64 text. Slot and retry state are not stored; loadKept sets the slot and try time again, and
// the back-off starts over from kFirstRetryMs.
std::string submissionJson(const Submission& s)
{
    JsonWriter json;
    json.beginObject();
    json.key("ticket").value(s.ticket);
    json.key("name").value(s.name);
    json.key("ticketMs").value(static_cast<double>(s.ticketMs));
    json.key("replay").value(encodeBase64(s.replay));
    json.endObject();
    return json.str();
}

// Any missing or wrongly typed field, or replay text that is not base64, gives nullopt, and
// loadKept answers that by emptying the slot.
std::optional<Submission> parseSubmission(std::string_view text)
{
    const std::optional<JsonValue> json = parseJson(text);
    if (!json)
        return std::nullopt;
    const JsonValue* ticket = json->find("ticket");
    const JsonValue* name = json->find("name");
    const JsonValue* ticketMs = json->find("ticketMs");
    const JsonValue* replay = json->find("replay");
    if (!ticket || !name || !ticketMs || !replay || !std::holds_alternative<std::string>(ticket->value)
        || !std::holds_alternative<std::string>(name->value) || !std::holds_alternative<double>(ticketMs->value)
        || !std::holds_alternative<std::string>(replay->value))
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = decodeBase64(replay->string());
    if (!bytes)
        return std::nullopt;
    Submission s;
    s.ticket = ticket->string();
    s.name = name->string();
    s.ticketMs = static_cast<std::int64_t>(ticketMs->number());
    s.replay = std::move(*bytes);
    return s;
}

// A world row needs a numeric id, rank, score and wave and a string name; the date is optional and
// otherwise keeps the row's default. Numbers arrive as doubles and are truncated to the row's
// integer fields.
std::optional<WorldScoreRow> parseRow(const JsonValue& row)
{
    const JsonValue* id = row.find("id");
    const JsonValue* rank = row.find("rank");
    const JsonValue* name = row.find("name");
    const JsonValue* score = row.find("score");
    const JsonValue* wave = row.find("wave");
    const JsonValue* date = row.find("date");
    const auto isNumber = [](const JsonValue* v) { return v && std::holds_alternative<double>(v->value); };
    if (!isNumber(id) || !isNumber(rank) || !isNumber(score) || !isNumber(wave) || !name
        || !std::holds_alternative<std::string>(name->value))
        return std::nullopt;
    WorldScoreRow out;
    out.id = static_cast<long long>(id->number());
    out.rank = static_cast<int>(rank->number());
    out.name = name->string();
    out.score = static_cast<long long>(score->number());
    out.wave = static_cast<int>(wave->number());
    if (date && std::holds_alternative<std::string>(date->value))
        out.date = date->string();
    return out;
}

// The server's reason for a refusal: the string in an "error" field of a JSON body, or else at
// most the first 200 characters of the body.
std::string reasonOf(const HttpAnswer& answer)
{
    if (const std::optional<JsonValue> json = parseJson(answer.body))
        if (const JsonValue* error = json->find("error"); error && std::holds_alternative<std::string>(error->value))
            return error->string();
    return answer.body.substr(0, 200);
}

} // namespace

// The store key of pending-submission slot `slot`, from 0 to kPendingSlots - 1. An empty value
// there marks the slot free, as forget and loadKept treat it.
std::string pendingScoreKey(int slot)
{
    return "zenoblast-pending-score-" + std::to_string(slot);
}

// Everything the client keeps, behind ScoresClient's pointer. The frame's callbacks capture a
// reference to it, which is why the ScoresClient destructor takes them off the frame.
struct ScoresClient::State
{
    State(std::string serverUrl, HttpTransport& transport_, KeyValueStore& store_, std::function<std::int64_t()> clock)
        : server(std::move(serverUrl))
        , transport(transport_)
        , store(store_)
        , now(std::move(clock))
    {
    }

    std::string server;
    HttpTransport& transport;
    KeyValueStore& store;
    std::function<std::int64_t()> now;
    HostFrame* frame = nullptr;
    std::function<void(Replay&&)> before; // the frame's onReplayRecorded before this client chained onto it

    std::optional<Ticket> ticket;
    bool ticketAsked = false; // a ticket request is in flight
    // The replay of the game played on the last ticket, until its initials come or another game ends.
    std::optional<Submission> awaitingInitials;
    std::vector<std::unique_ptr<Submission>> pending;
    std::vector<WorldScoreRow> world;
    std::optional<Replay> worldBest; // the replay of the world table's first row, once fetched
    long long worldBestId = 0; // the id it was fetched for (or is being fetched for)
    bool worldAsked = false;
    bool worldAgain = false; // asked for while a fetch was on its way, which may answer the table from before
    // Set by the first answer with a nonzero status; status 0 is what the submission log reports
    // as no answer.
    bool answered = false;
    // Requests sent and not yet answered; busy() reads it.
    int inFlight = 0;

    std::string url(std::string_view path) const { return server + std::string(path); }

    // Every request goes through here so that inFlight and answered follow the transport. `done`
    // runs after both are updated, and it may run before request returns if the transport answers
    // at once.
    void send(std::string_view method, std::string path, std::string body, std::function<void(HttpAnswer)> done)
    {
        ++inFlight;
        transport.request(method, url(path), std::move(body), [this, done = std::move(done)](HttpAnswer answer) {
            --inFlight;
            if (answer.status != 0)
                answered = true;
            done(std::move(answer));
        });
    }

    // At most one ticket request is out at a time. A valid answer replaces the ticket, stamps it
    // with the wall clock and seeds the frame's next game with it, which is how onReplay later
    // recognises that game by its seed.
    void askTicket()
    {
        if (ticketAsked)
            return;
        ticketAsked = true;
        send("GET", "/api/ticket", {}, [this](HttpAnswer answer) {
            ticketAsked = false;
            if (answer.status != 200)
                return; // tried again at the next title, or the next update past a finished game
            const std::optional<JsonValue> json = parseJson(answer.body);
            const JsonValue* seed = json ? json->find("seed") : nullptr;
            const JsonValue* text = json ? json->find("ticket") : nullptr;
            if (!seed || !text || !std::holds_alternative<double>(seed->value)
                || !std::holds_alternative<std::string>(text->value) || seed->number() < 0) {
                std::fprintf(stderr, "[SCORES] the server's ticket is not one this program reads\n");
                return;
            }
            ticket = Ticket { static_cast<std::uint64_t>(seed->number()), text->string(), now() };
            frame->seedNextGame(ticket->seed);
            std::fprintf(stderr, "[SCORES] ticket taken for the next game\n");
        });
    }

    // A call while a fetch is out only marks worldAgain. When that answer comes, even a failed
    // one, a fresh fetch goes out before the answer is used, so the last request is always
    // followed by one sent after it. Rows that do not parse are skipped, not fatal.
    void askWorldTable()
    {
        if (worldAsked) {
            worldAgain = true;
            return;
        }
        worldAsked = true;
        send("GET", "/api/scores?limit=10", {}, [this](HttpAnswer answer) {
            worldAsked = false;
            if (worldAgain) {
                worldAgain = false;
                askWorldTable();
            }
            if (answer.status != 200)
                return;
            const std::optional<JsonValue> json = parseJson(answer.body);
            const JsonValue* scores = json ? json->find("scores") : nullptr;
            if (!scores || !std::holds_alternative<JsonValue::Array>(scores->value))
                return;
            std::vector<WorldScoreRow> rows;
            for (const JsonValue& row : scores->array())
                if (std::optional<WorldScoreRow> parsed = parseRow(row))
                    rows.push_back(std::move(*parsed));
            world = std::move(rows);
            publishWorldTable();
            askWorldBestReplay();
        });
    }

    // The attract mode may show the world's best game: its replay is fetched whenever another game leads the table.
    void askWorldBestReplay()
    {
        // worldBestId is set before the fetch, so tables with the same leader do not fetch it
        // again while it is out or after it has arrived.
        if (world.empty() || world.front().id == worldBestId)
            return;
        const long long id = world.front().id;
        worldBestId = id;
        send("GET", "/api/scores/" + std::to_string(id) + "/replay", {}, [this, id](HttpAnswer answer) {
            // A failure clears the id only if it is still the current one, so the next table tries
            // again; an answer for a leader already replaced is ignored.
            if (answer.status != 200) {
                if (worldBestId == id)
                    worldBestId = 0; // asked again with the next table
                return;
            }
            // The body is the replay file's bytes. Bytes decodeReplay cannot read give no replay,
            // and worldBest keeps the last good one.
            ReplayReadResult read
                = decodeReplay({ reinterpret_cast<const std::uint8_t*>(answer.body.data()), answer.body.size() });
            if (worldBestId == id && read.replay)
                worldBest = std::move(read.replay);
        });
    }

    // Each call hands the registry a new shared, immutable vector holding the fields the local
    // score table shows.
    void publishWorldTable()
    {
        auto rows = std::make_shared<std::vector<ScoreRow>>();
        for (const WorldScoreRow& row : world)
            rows->push_back({ row.name, row.score, row.wave, row.date });
        frame->surface().registry().set(kWorldTableKey, std::shared_ptr<const std::vector<ScoreRow>>(std::move(rows)));
    }

    void onReplay(const Replay& replay)
    {
        // Whatever game this was, an earlier one that never had its initials entered is not submitted.
        awaitingInitials.reset();
        // Only a game on the ticket's seed counts. A game played before a ticket came leaves the
        // ticket for the next game.
        if (!ticket || replay.header.seed != ticket->seed)
            return; // played without a ticket (none had come yet): the local table only
        Submission s;
        // The ticket is spent before the wave check, so a practice game also uses it up and a new
        // one is asked for.
        s.ticket = std::move(ticket->text);
        s.ticketMs = ticket->takenMs;
        ticket.reset(); // its seed is used: the next game needs another
        askTicket();
        // A practice game from a later wave is the player's own business; the server would refuse it.
        if (replay.header.startWave != 1)
            return;
        // An empty encoding sends nothing.
        s.replay = encodeReplay(replay);
        if (s.replay.empty())
            return;
        // A game left before its game over (the player quit it, the window closed) offers no initials entry but
        // still counts with the score it had; it goes under the initials of a row nobody named.
        const auto* game = dynamic_cast<const GameScene*>(frame->surface().currentScene());
        // After a game over the submission waits for onInitials; otherwise it goes at once, but
        // only with a score above zero.
        if (game && game->isGameOver())
            awaitingInitials = std::move(s);
        else if (replay.header.finalScore > 0)
            send(std::move(s), std::string(UNKNOWN_INITIALS));
    }

    // Initials with nothing awaiting them are ignored: no ticket, a practice game, or a second
    // entry for the same game.
    void onInitials(const std::string& name)
    {
        if (!awaitingInitials)
            return;
        Submission s = std::move(*awaitingInitials);
        awaitingInitials.reset();
        send(std::move(s), name);
    }

    // The slot comes first, then the list: keep finds free slots among the pending submissions,
    // which this one is not yet part of. trySubmissions then sends it at once, because nextTryMs
    // is now.
    void send(Submission submission, std::string name)
    {
        auto s = std::make_unique<Submission>(std::move(submission));
        s->name = std::move(name);
        s->nextTryMs = now();
        keep(*s);
        pending.push_back(std::move(s));
        trySubmissions();
    }

    // Writes the submission to a free slot first, so it outlives the program even if its first try never answers.
    void keep(Submission& s)
    {
        // Slots held by pending submissions are skipped, and the first remaining slot the store
        // accepts is used. If all kPendingSlots are held or every write is refused, slot stays -1
        // and the submission lives in memory only.
        std::array<bool, kPendingSlots> used {};
        for (const auto& p : pending)
            if (p->slot >= 0)
                used[static_cast<std::size_t>(p->slot)] = true;
        for (int slot = 0; slot < kPendingSlots; ++slot)
            if (!used[static_cast<std::size_t>(slot)] && store.set(pendingScoreKey(slot), submissionJson(s))) {
                s.slot = slot;
                return;
            }
        std::fprintf(stderr, "[SCORES] no store slot for the submission: it is tried while the program runs only\n");
    }

    // Clears the slot by writing an empty value, which loadKept skips, then destroys the
    // submission: `s` must not be used afterwards.
    void forget(Submission& s)
    {
        if (s.slot >= 0)
            store.set(pendingScoreKey(s.slot), "");
        const auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.get() == &s; });
        if (it != pending.end())
            pending.erase(it);
    }

    // Reloads the slots left by an earlier run. An unreadable slot is emptied so it is not read
    // again at the next start.
    void loadKept()
    {
        for (int slot = 0; slot < kPendingSlots; ++slot) {
            const std::optional<std::string> text = store.get(pendingScoreKey(slot));
            if (!text || text->empty())
                continue;
            std::optional<Submission> s = parseSubmission(*text);
            if (!s) {
                std::fprintf(stderr, "[SCORES] kept submission %d cannot be read; it is dropped\n", slot);
                store.set(pendingScoreKey(slot), "");
                continue;
            }
            s->slot = slot;
            s->nextTryMs = now(); // a restart is "later": try at once
            pending.push_back(std::make_unique<Submission>(std::move(*s)));
        }
    }

    void trySubmissions()
    {
        const std::int64_t t = now();
        // Copied: an answer may arrive at once (a synchronous transport) and remove one.
        std::vector<Submission*> due;
        for (const auto& p : pending)
            due.push_back(p.get());
        for (Submission* s : due) {
            if (s->inFlight || s->nextTryMs > t)
                continue;
            // A submission whose ticket is older than kTicketLifetimeMs by the wall clock would be
            // refused, so it is dropped without a request.
            if (t - s->ticketMs > kTicketLifetimeMs) {
                std::fprintf(stderr, "[SCORES] a kept submission outlived its ticket; it is dropped\n");
                forget(*s);
                continue;
            }
            s->inFlight = true;
            // Ticket and name travel in the query, escaped by urlEncode; the body is the raw
            // replay file, not the base64 kept in the store.
            const std::string path = "/api/scores?ticket=" + urlEncode(s->ticket) + "&name=" + urlEncode(s->name);
            std::string body(s->replay.begin(), s->replay.end());
            // The lambda holds a raw pointer. A submission is forgotten only by its own answer or
            // while no request is out for it.
            send("POST", path, std::move(body), [this, s](HttpAnswer answer) { onSubmitted(*s, answer); });
        }
    }

    void onSubmitted(Submission& s, const HttpAnswer& answer)
    {
        s.inFlight = false;
        // Any 2xx status is success: the slot is freed and the table fetched again, since the new
        // score may be on it.
        if (answer.status >= 200 && answer.status < 300) {
            std::fprintf(stderr, "[SCORES] %s's score accepted\n", s.name.c_str());
            forget(s);
            askWorldTable();
            return;
        }
        if (answer.status == 400 || answer.status == 413 || answer.status == 422) {
            // Refused for good: trying again would be refused again.
            std::fprintf(stderr, "[SCORES] the server refused %s's score (%d): %s\n", s.name.c_str(), answer.status,
                reasonOf(answer).c_str());
            forget(s);
            return;
        }
        std::fprintf(stderr, "[SCORES] %s's score not sent (%s); kept, tried again in %lld s\n", s.name.c_str(),
            answer.status == 0 ? "no answer" : std::to_string(answer.status).c_str(),
            static_cast<long long>(s.waitMs / 1000));
        // Any other status, including 0 for no answer, keeps the submission. Each failure waits
        // waitMs and then doubles it up to kLongestRetryMs: with a first wait W, the retries come
        // after W, 2W, 4W and so on.
        s.nextTryMs = now() + s.waitMs;
        s.waitMs = std::min(s.waitMs * 2, kLongestRetryMs);
    }
};

// wallClockMs gives the wall clock in milliseconds; ticket ages and retry times are measured with
// it.
ScoresClient::ScoresClient(
    std::string serverUrl, HttpTransport& transport, KeyValueStore& store, std::function<std::int64_t()> wallClockMs)
    : m_state(std::make_unique<State>(std::move(serverUrl), transport, store, std::move(wallClockMs)))
{
}

// Undoes attach. The frame's callbacks capture the State, so they are cleared, and the replay
// callback that was there before goes back.
ScoresClient::~ScoresClient()
{
    if (!m_state->frame)
        return;
    HostFrame& frame = *m_state->frame;
    frame.onReplayRecorded = std::move(m_state->before);
    frame.onInitialsEntered = nullptr;
    frame.onTitleStarting = nullptr;
    frame.worldBestReplay = nullptr;
    frame.scoresServerState = nullptr;
}

// Chains onto onReplayRecorded so that a handler set earlier still gets each replay, after this
// client has looked at it. Recording is switched on so that games leave replays. Each title
// refreshes the table and asks for a ticket if none is held.
void ScoresClient::attach(HostFrame& frame)
{
    State& s = *m_state;
    s.frame = &frame;
    frame.setRecording(true);
    std::function<void(Replay &&)> before = std::move(frame.onReplayRecorded);
    frame.onReplayRecorded = [&s, before = std::move(before)](Replay&& replay) {
        s.onReplay(replay);
        if (before)
            before(std::move(replay));
    };
    frame.onInitialsEntered = [&s](const std::string& name) { s.onInitials(name); };
    frame.onTitleStarting = [&s] {
        s.askWorldTable();
        if (!s.ticket)
            s.askTicket();
    };
    frame.scoresServerState = [this] { return ScoresServerDump { serverAnswered(), pendingSubmissions() }; };
    frame.worldBestReplay = [&s] { return s.worldBest; };
    s.publishWorldTable(); // empty until the server answers: the dump says a server is set
    // Kept submissions are loaded with their try time set to now, so the next trySubmissions sends
    // them, at the latest at the next update.
    s.loadKept();
    // The title is usually on already: the program's start counts as its start.
    s.askWorldTable();
    s.askTicket();
}

// Polls first, so answers arrive and their callbacks run before the ticket and the submissions are
// looked at. A ticket within kTicketMarginMs of its lifetime is given up for a new one, leaving
// time for a game played on it to be submitted.
void ScoresClient::update()
{
    State& s = *m_state;
    s.transport.poll();
    if (s.ticket && s.now() - s.ticket->takenMs > kTicketLifetimeMs - kTicketMarginMs) {
        // Too old for a game to start on: the next game takes the new one's seed.
        s.ticket.reset();
        s.askTicket();
    }
    s.trySubmissions();
}

const std::vector<WorldScoreRow>& ScoresClient::worldTable() const
{
    return m_state->world;
}

int ScoresClient::pendingSubmissions() const
{
    return static_cast<int>(m_state->pending.size());
}

bool ScoresClient::serverAnswered() const
{
    return m_state->answered;
}

// True while any request, of any kind, awaits its answer.
bool ScoresClient::busy() const
{
    return m_state->inFlight > 0;
}

std::optional<std::string> parseScoresServerUrl(std::string_view text, std::string* error)
{
    constexpr std::string_view scheme = "http://";
    if (text.substr(0, scheme.size()) != scheme) {
        *error = text.substr(0, 8) == "https://" ? "https is not supported; give an http:// address"
                                                 : "the address must start with http://";
        return std::nullopt;
    }
    std::string_view rest = text.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    // Everything after the first colon is the port; a second colon leaves a non-digit there and
    // fails.
    const std::size_t colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-'
        || !std::all_of(host.begin(), host.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                   || c == '-';
           })) {
        *error = "the address must be http://HOST or http://HOST:PORT, with nothing after it";
        return std::nullopt;
    }
    int port = 80;
    if (colon != std::string_view::npos) {
        const std::string_view digits = rest.substr(colon + 1);
        if (digits.empty() || digits.size() > 5
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            *error = "the address must be http://HOST or http://HOST:PORT, with nothing after it";
            return std::nullopt;
        }
        // At most five digits, so stoi cannot overflow; 0 and values above 65535 are caught next.
        port = std::stoi(std::string(digits));
        if (port < 1 || port > 65535) {
            *error = "the port must be 1 to 65535";
            return std::nullopt;
        }
    }
    return std::string(scheme) + std::string(host) + ":" + std::to_string(port);
}

// Surrounding spaces and tabs are trimmed. Blank text stores an empty address; any other text is
// stored only if parseScoresServerUrl accepts it, and then in its normalized form. Returns a
// message for the player, or an empty string on success.
std::string storeScoresServerAddress(KeyValueStore& store, std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::string address;
    if (!text.empty()) {
        std::string why;
        const std::optional<std::string> url = parseScoresServerUrl(text, &why);
        if (!url)
            return "Not an address this program uses: " + why + ".";
        address = *url;
    }
    if (!store.set(SCORES_SERVER_KEY, address))
        return "The address could not be stored.";
    return {};
}

// Percent-encodes every byte outside the letters, digits and -._~, in uppercase hex. A space
// becomes %20, and each byte of a multi-byte character is escaped on its own.
std::string urlEncode(std::string_view text)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// Every three bytes become four characters; a last one or two bytes become two or three
// characters, padded with = to four. Five bytes give 4 + 4 = 8 characters, matching the reserve of
// (5 + 2) / 3 x 4 = 8.
std::string encodeBase64(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes are promoted to int before shifting, so the 24-bit value fits.
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (const int shift : { 18, 12, 6, 0 })
            out += kBase64Alphabet[(v >> shift) & 63];
    }
    if (const std::size_t left = bytes.size() - i; left > 0) {
        const std::uint32_t v = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += left == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Takes only text whose length is a multiple of four; empty text gives an empty vector. A = counts
// only in the last group's third or fourth place, and a character after a = fails, so "AB=C" is
// refused. Each = still shifts v, keeping the bytes where they would be without padding. One =
// drops the group's last byte, and two drop the last two.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
                v <<= 6;
                continue;
            }
            const std::size_t at = kBase64Alphabet.find(c);
            if (at == std::string_view::npos || padding > 0)
                return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(at);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

} // namespace zb
