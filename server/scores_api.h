#pragma once

#include "server/score_db.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>

namespace httplib {
class Server;
}

namespace zb::server {

struct ApiSettings
{
    std::int64_t ticketLifetimeMs = 3 * 3600 * 1000; // a ticket older than this takes no score
    int requestsPerMinute = 60; // tickets and submissions, per client address
    std::size_t maxReplayBytes = 256 * 1024;
    // Tests only: tickets are handed out as if this long ago, so a short game passes the wall-clock test at once.
    std::int64_t backdateTicketsMs = 0;
};

// Three characters of the initials alphabet: A-Z, 0-9, space, "." and "-".
bool isValidInitials(std::string_view name);

// At most `perMinute` requests a minute from one address, in bursts of up to that many (a token bucket each).
class RateLimiter
{
public:
    explicit RateLimiter(int perMinute)
        : m_perMinute(perMinute)
    {
    }
    bool allow(const std::string& address, std::chrono::steady_clock::time_point now);

private:
    struct Bucket
    {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
    };
    int m_perMinute;
    std::mutex m_mutex;
    std::map<std::string, Bucket> m_buckets;
};

// The HTTP API on a server: GET /api/ticket, POST /api/scores, GET /api/scores, GET /api/scores/ID/replay.
class ScoresApi
{
public:
    ScoresApi(ScoreDb& db, ApiSettings settings, std::function<std::int64_t()> nowMs);
    void install(httplib::Server& server);

private:
    struct Issued
    {
        std::string id;
        std::uint64_t seed;
    };
    Issued newTicketValues();

    ScoreDb& m_db;
    ApiSettings m_settings;
    std::function<std::int64_t()> m_nowMs;
    RateLimiter m_rate;
    std::mutex m_randomMutex;
    std::random_device m_random;
    // One game is checked at a time: the game's text layout shares one font set in the process (the HUD measures its
    // texts through it), which is not made for two games on two threads. More cores take more server processes.
    std::mutex m_checkMutex;
    std::mutex m_forgetMutex;
    std::int64_t m_lastForgetMs = 0;
};

} // namespace zb::server
