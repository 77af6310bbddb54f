#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zb::server {

// A ticket for one game: the seed it is to be played from and when it was handed out.
struct Ticket
{
    std::string id; // random, 32 hex digits
    std::uint64_t seed = 0; // below 2^53, so it survives JSON in a browser
    std::int64_t issuedMs = 0; // ms since 1970 (UTC)
    bool used = false;
};

// A verified game, to be kept.
struct NewScore
{
    std::string ticket;
    std::string name; // three characters of the initials alphabet
    std::int64_t score = 0;
    int wave = 0;
    std::uint32_t frames = 0;
    std::int64_t gameMs = 0;
    std::int64_t submittedMs = 0;
    std::vector<std::uint8_t> replay;
};

struct ScoreRow
{
    std::int64_t id = 0;
    int rank = 0; // 1 for the best
    std::string name;
    std::int64_t score = 0;
    int wave = 0;
    std::int64_t submittedMs = 0;
};

// The scores server's storage: tickets, scores and their replays. Every statement is prepared; a score and the use
// of its ticket are one transaction, so a ticket can never carry two scores, even across server processes sharing one
// database. Calls may come from several threads.
class ScoreDb
{
public:
    virtual ~ScoreDb() = default;

    virtual bool addTicket(const Ticket& ticket, std::string* error) = 0;
    virtual std::optional<Ticket> findTicket(std::string_view id, std::string* error) = 0;
    // Uses the ticket and keeps the score, or neither: the new id, or none with *ticketUsed set when the ticket had
    // been used meanwhile (or with a database error in *error).
    virtual std::optional<std::int64_t> addScore(const NewScore& score, bool* ticketUsed, std::string* error) = 0;
    // Highest first; equal scores in the order they were accepted.
    virtual std::optional<std::vector<ScoreRow>> topScores(int limit, std::string* error) = 0;
    virtual std::optional<int> rankOf(std::int64_t id, std::string* error) = 0;
    // None for an unknown id (and an empty *error); the bytes otherwise.
    virtual std::optional<std::vector<std::uint8_t>> replay(std::int64_t id, std::string* error) = 0;
    // Tickets handed out before `issuedBeforeMs` and never used go; used ones stay, so they stay refused.
    virtual bool forgetTickets(std::int64_t issuedBeforeMs, std::string* error) = 0;
    virtual int schemaVersion() const = 0;
};

// The schema this program creates and migrates to.
inline constexpr int kScoreSchemaVersion = 1;

// "sqlite:PATH" or "postgresql://..." (also "postgres://"): opened, the schema created or migrated. Null with the
// reason in *error.
std::unique_ptr<ScoreDb> openScoreDb(const std::string& url, std::string* error);
std::unique_ptr<ScoreDb> openSqliteDb(const std::string& path, std::string* error);
std::unique_ptr<ScoreDb> openPostgresDb(const std::string& url, std::string* error);

// What may be logged of a database address: the kind and where, never a password.
std::string describeDbUrl(const std::string& url);

} // namespace zb::server
