#include "server/scores_api.h"

#include "host/replay_check.h"
#include "platform/base/random.h"
#include "platform/json/json_writer.h"
#include "server/server_log.h"

#include <charconv>
#include <ctime>
#include <httplib.h>

namespace zb::server {
namespace {

constexpr const char* kJson = "application/json";
// The fastest display a replay's frames are believed to come from: a replay with more frames than this for the
// time between its ticket and its submission is refused before it is played, so a stranger's file costs bounded time.
constexpr std::int64_t kMaxFramesPerSecond = 500;
constexpr int kDefaultLimit = 10;
constexpr int kMaxLimit = 100;

void sendJson(httplib::Response& res, int status, const JsonWriter& json)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(json.str(), kJson);
}

void sendError(httplib::Response& res, int status, std::string_view reason)
{
    JsonWriter json;
    json.beginObject().key("error").value(reason).endObject();
    sendJson(res, status, json);
}

std::string dateOf(std::int64_t ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

std::optional<std::int64_t> parseWhole(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Why a replay is refused, or none when it may be kept.
std::optional<std::string> refusal(const ReplayVerdict& verdict)
{
    switch (verdict.outcome) {
    case ReplayVerdict::Outcome::Unplayable:
    case ReplayVerdict::Outcome::HostFailed:
        return "not a playable replay: " + verdict.error;
    case ReplayVerdict::Outcome::Parted:
        return "the replay parted from its recording at second " + std::to_string(*verdict.mismatchSecond);
    case ReplayVerdict::Outcome::Matched:
        break;
    }
    if (verdict.frames == 0)
        return std::string("an empty game");
    return std::nullopt;
}

} // namespace

bool isValidInitials(std::string_view name)
{
    if (name.size() != 3)
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-'))
            return false;
    return true;
}

bool RateLimiter::allow(const std::string& address, std::chrono::steady_clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // Full buckets are forgotten now and then, so addresses seen once do not pile up.
    if (m_buckets.size() > 10000)
        std::erase_if(m_buckets,
            [&](const auto& entry) { return std::chrono::duration<double>(now - entry.second.at).count() > 60; });
    auto [it, added] = m_buckets.try_emplace(address, Bucket { static_cast<double>(m_perMinute), now });
    Bucket& bucket = it->second;
    if (!added) {
        const double seconds = std::chrono::duration<double>(now - bucket.at).count();
        bucket.tokens = std::min<double>(m_perMinute, bucket.tokens + seconds * m_perMinute / 60.0);
        bucket.at = now;
    }
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

ScoresApi::ScoresApi(ScoreDb& db, ApiSettings settings, std::function<std::int64_t()> nowMs)
    : m_db(db)
    , m_settings(settings)
    , m_nowMs(std::move(nowMs))
    , m_rate(settings.requestsPerMinute)
{
}

ScoresApi::Issued ScoresApi::newTicketValues()
{
    std::lock_guard lock(m_randomMutex);
    auto word = [this] { return (std::uint64_t { m_random() } << 32) | m_random(); };
    char id[33];
    std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(word()),
        static_cast<unsigned long long>(word()));
    // Below 2^53: a browser reads the number from JSON exactly.
    return { id, word() & ((std::uint64_t { 1 } << 53) - 1) };
}

void ScoresApi::install(httplib::Server& server)
{
    server.Get("/api/ticket", [this](const httplib::Request& req, httplib::Response& res) {
        if (!m_rate.allow(req.remote_addr, std::chrono::steady_clock::now()))
            return sendError(res, 429, "too many requests");
        const std::int64_t now = m_nowMs();
        const Issued issued = newTicketValues();
        std::string error;
        if (!m_db.addTicket({ issued.id, issued.seed, now - m_settings.backdateTicketsMs, false }, &error)) {
            LogLine("storage_error").field("detail", error);
            return sendError(res, 503, "the scores are not available now");
        }
        {
            std::lock_guard lock(m_forgetMutex);
            if (now - m_lastForgetMs > 60000) {
                m_lastForgetMs = now;
                if (!m_db.forgetTickets(now - 2 * m_settings.ticketLifetimeMs, &error))
                    LogLine("storage_error").field("detail", error);
            }
        }
        JsonWriter json;
        json.beginObject()
            .key("seed")
            .value(static_cast<double>(issued.seed))
            .key("ticket")
            .value(issued.id)
            .endObject();
        sendJson(res, 200, json);
    });

    server.Post("/api/scores", [this](const httplib::Request& req, httplib::Response& res) {
        if (!m_rate.allow(req.remote_addr, std::chrono::steady_clock::now()))
            return sendError(res, 429, "too many requests");
        const std::string name = req.get_param_value("name");
        if (!isValidInitials(name))
            return sendError(res, 400, "a name is three of A-Z, 0-9, space, \".\" and \"-\"");
        const std::string ticketId = req.get_param_value("ticket");
        std::string error;
        std::optional<Ticket> ticket;
        if (ticketId.size() == 32)
            ticket = m_db.findTicket(ticketId, &error);
        if (!error.empty()) {
            LogLine("storage_error").field("detail", error);
            return sendError(res, 503, "the scores are not available now");
        }
        if (!ticket)
            return sendError(res, 400, "unknown ticket");
        if (ticket->used)
            return sendError(res, 400, "this ticket has been used");
        const std::int64_t now = m_nowMs();
        const std::int64_t elapsedMs = now - ticket->issuedMs;
        if (elapsedMs > m_settings.ticketLifetimeMs)
            return sendError(res, 422, "the ticket has expired");

        const auto* bytes = reinterpret_cast<const std::uint8_t*>(req.body.data());
        const std::span<const std::uint8_t> replay(bytes, req.body.size());
        // Cheap refusals first: the header alone says whose seed it was and how long it claims to have taken.
        const ReplayReadResult read = decodeReplay(replay);
        if (!read.replay)
            return sendError(res, 422, "not a playable replay: " + read.error);
        const ReplayHeader& header = read.replay->header;
        if (header.seed != ticket->seed || header.randomState != SeededRandom(ticket->seed).state())
            return sendError(res, 422, "the game was not played from this ticket's seed");
        if (header.startWave != 1)
            return sendError(res, 422, "a game started past wave 1 is practice");
        std::uint64_t gameUs = 0;
        for (const ReplayFrame& frame : read.replay->frames)
            gameUs += frame.dtUs;
        if (gameUs > static_cast<std::uint64_t>(std::max<std::int64_t>(elapsedMs, 0)) * 1000)
            return sendError(res, 422, "the game took longer than the time since its ticket");

        ReplayCheckOptions options;
        options.maxFrames = static_cast<std::uint32_t>(
            std::min<std::int64_t>(UINT32_MAX, (elapsedMs / 1000 + 1) * kMaxFramesPerSecond));
        const ReplayVerdict verdict = [&] {
            std::lock_guard lock(m_checkMutex);
            return checkReplay(replay, options);
        }();
        if (const std::optional<std::string> why = refusal(verdict))
            return sendError(res, 422, *why);

        NewScore score { ticketId, name, verdict.score, verdict.wave, verdict.frames,
            static_cast<std::int64_t>(verdict.gameTimeUs / 1000), now,
            std::vector<std::uint8_t>(replay.begin(), replay.end()) };
        bool ticketUsed = false;
        const std::optional<std::int64_t> id = m_db.addScore(score, &ticketUsed, &error);
        if (!id && ticketUsed)
            return sendError(res, 400, "this ticket has been used");
        std::optional<int> rank = id ? m_db.rankOf(*id, &error) : std::nullopt;
        if (!id || !rank) {
            LogLine("storage_error").field("detail", error);
            return sendError(res, 503, "the scores are not available now");
        }
        LogLine("score_accepted")
            .field("id", static_cast<long long>(*id))
            .field("name", name)
            .field("score", static_cast<long long>(verdict.score))
            .field("wave", verdict.wave)
            .field("rank", *rank)
            .field("game_s", static_cast<double>(verdict.gameTimeUs) / 1e6);
        JsonWriter json;
        json.beginObject()
            .key("id")
            .value(static_cast<double>(*id))
            .key("name")
            .value(name)
            .key("score")
            .value(static_cast<double>(verdict.score))
            .key("wave")
            .value(verdict.wave)
            .key("rank")
            .value(*rank)
            .endObject();
        sendJson(res, 201, json);
    });

    server.Get("/api/scores", [this](const httplib::Request& req, httplib::Response& res) {
        int limit = kDefaultLimit;
        if (req.has_param("limit")) {
            const std::optional<std::int64_t> asked = parseWhole(req.get_param_value("limit"));
            if (!asked || *asked < 1 || *asked > kMaxLimit)
                return sendError(res, 400, "limit is a whole number from 1 to 100");
            limit = static_cast<int>(*asked);
        }
        std::string error;
        const std::optional<std::vector<ScoreRow>> rows = m_db.topScores(limit, &error);
        if (!rows) {
            LogLine("storage_error").field("detail", error);
            return sendError(res, 503, "the scores are not available now");
        }
        JsonWriter json;
        json.beginObject().key("scores").beginArray();
        for (const ScoreRow& row : *rows) {
            json.beginObject()
                .key("id")
                .value(static_cast<double>(row.id))
                .key("rank")
                .value(row.rank)
                .key("name")
                .value(row.name)
                .key("score")
                .value(static_cast<double>(row.score))
                .key("wave")
                .value(row.wave)
                .key("date")
                .value(dateOf(row.submittedMs))
                .endObject();
        }
        json.endArray().endObject();
        sendJson(res, 200, json);
    });

    server.Get(R"(/api/scores/(\d{1,18})/replay)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::int64_t> id = parseWhole(req.matches[1].str());
        std::string error;
        const std::optional<std::vector<std::uint8_t>> bytes = id ? m_db.replay(*id, &error) : std::nullopt;
        if (!bytes) {
            if (!error.empty()) {
                LogLine("storage_error").field("detail", error);
                return sendError(res, 503, "the scores are not available now");
            }
            return sendError(res, 404, "no such score");
        }
        res.set_header("Content-Disposition",
            "attachment; filename=\"zenoblast-" + std::to_string(*id) + std::string(kReplayExtension) + "\"");
        // Accepted replays never change.
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
        res.set_content(reinterpret_cast<const char*>(bytes->data()), bytes->size(), "application/octet-stream");
    });
}

} // namespace zb::server
