/*
 * A PostgreSQL score store: tickets are added, looked up and used once, scores are saved with
 * their replay, and the table is read back as a top list, a rank or one replay. openPostgresDb
 * builds a PostgresDb, which opens a fixed set of PostgresConnection objects in turn. Only the
 * first brings the schema up to date, so the tables exist before the others prepare their
 * statements. Each public call leases a free connection, waiting while all are lent, and forwards
 * to it. Before most statements a dropped connection is reset and its statements are prepared
 * again.
 */
#include "server/score_db.h"

#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>

namespace zb::server {
namespace {

// One entry per schema step: entry i takes version i to i + 1. An entry may hold several
// statements separated by semicolons, since PQexec runs them together. migrate runs the steps in
// order inside one transaction.
constexpr const char* kMigrations[] = {
    "CREATE TABLE tickets (id TEXT PRIMARY KEY, seed BIGINT NOT NULL, issued_ms BIGINT NOT NULL,"
    " used BOOLEAN NOT NULL DEFAULT FALSE);"
    "CREATE INDEX tickets_issued ON tickets (issued_ms);"
    "CREATE TABLE scores (id BIGSERIAL PRIMARY KEY, ticket TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " score BIGINT NOT NULL, wave INTEGER NOT NULL, frames BIGINT NOT NULL, game_ms BIGINT NOT NULL,"
    " submitted_ms BIGINT NOT NULL, replay BYTEA NOT NULL);"
    "CREATE INDEX scores_rank ON scores (score DESC, id);",
};
// migrate indexes this array by every version below kScoreSchemaVersion, so a new step needs both
// the entry and a raised version.
static_assert(std::size(kMigrations) == kScoreSchemaVersion);

struct Prepared
{
    const char* name;
    const char* sql;
};

// Prepared by name on every connection, at open and again after each reset, since prepared
// statements belong to one session. rank_of counts the rows placed before a score in top_scores'
// order (score DESC, id), so ties go to the lower id. For scores 900 (id 2), 500 (id 3) and 500
// (id 7), id 7 ranks 1 + 2 = 3. use_ticket's NOT used lets a ticket be used at most once.
constexpr Prepared kStatements[] = {
    { "add_ticket", "INSERT INTO tickets (id, seed, issued_ms) VALUES ($1, $2, $3)" },
    { "find_ticket", "SELECT seed, issued_ms, used FROM tickets WHERE id = $1" },
    { "use_ticket", "UPDATE tickets SET used = TRUE WHERE id = $1 AND NOT used" },
    { "add_score",
        "INSERT INTO scores (ticket, name, score, wave, frames, game_ms, submitted_ms, replay)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id" },
    { "top_scores", "SELECT id, name, score, wave, submitted_ms FROM scores ORDER BY score DESC, id LIMIT $1" },
    { "rank_of",
        "SELECT 1 + (SELECT COUNT(*) FROM scores o WHERE o.score > s.score OR (o.score = s.score AND o.id < s.id))"
        " FROM scores s WHERE s.id = $1" },
    { "replay", "SELECT replay FROM scores WHERE id = $1" },
    { "forget_tickets", "DELETE FROM tickets WHERE issued_ms < $1 AND NOT used" },
};

// A result that clears itself.
class Result
{
public:
    // Takes ownership of the result, and the copy operations are deleted, so PQclear runs exactly
    // once.
    explicit Result(PGresult* result)
        : m_result(result)
    {
    }
    ~Result() { PQclear(m_result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return m_result; }
    bool is(ExecStatusType status) const { return PQresultStatus(m_result) == status; }
    int rows() const { return PQntuples(m_result); }
    // Copied into a std::string so the value outlives the PQclear.
    std::string text(int row, int column) const { return PQgetvalue(m_result, row, column); }
    // Parses the value's text form, so it suits only results fetched in text format, which every
    // query here uses except replay.
    std::int64_t number(int row, int column) const { return std::stoll(PQgetvalue(m_result, row, column)); }

private:
    PGresult* m_result;
};

// One connection to the database, one statement at a time.
class PostgresConnection final : public ScoreDb
{
public:
    ~PostgresConnection() override { PQfinish(m_conn); }

    // The first connection of a server brings the schema up to date; the others only prepare their statements.
    bool open(const std::string& url, bool migrateSchema, std::string* error)
    {
        // Any returned connection object, even a failed one, is kept so that fail can read its
        // message and the destructor can close it.
        m_conn = PQconnectdb(url.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK)
            return fail(error);
        // Migration comes first because preparing a statement needs the tables it names to exist.
        return (!migrateSchema || migrate(error)) && prepare(error);
    }

    bool addTicket(const Ticket& ticket, std::string* error) override
    {
        // The text forms of the parameters are built before the lock is taken, so the lock is held
        // only for the statement.
        const std::string seed = std::to_string(ticket.seed), issued = std::to_string(ticket.issuedMs);
        std::lock_guard lock(m_mutex);
        return run("add_ticket", { ticket.id.c_str(), seed.c_str(), issued.c_str() }, PGRES_COMMAND_OK, error)
            != nullptr;
    }

    std::optional<Ticket> findTicket(std::string_view id, std::string* error) override
    {
        const std::string key(id);
        std::lock_guard lock(m_mutex);
        auto result = run("find_ticket", { key.c_str() }, PGRES_TUPLES_OK, error);
        if (!result || result->rows() == 0)
            return std::nullopt;
        // A boolean in text format comes back as "t" or "f".
        return Ticket { key, static_cast<std::uint64_t>(result->number(0, 0)), result->number(0, 1),
            result->text(0, 2) == "t" };
    }

    // Marking the ticket used and inserting the score share one transaction, so a failed insert
    // rolls the use back and the ticket can be tried again. nullopt with *ticketUsed true means
    // the ticket was unknown or already used; with false it means a database error.
    std::optional<std::int64_t> addScore(const NewScore& score, bool* ticketUsed, std::string* error) override
    {
        *ticketUsed = false;
        std::lock_guard lock(m_mutex);
        if (!command("BEGIN", error))
            return std::nullopt;
        auto used = run("use_ticket", { score.ticket.c_str() }, PGRES_COMMAND_OK, error);
        // PQcmdTuples gives the number of rows changed as text, which is "1" only for a ticket
        // that existed and was still unused.
        if (!used || std::string(PQcmdTuples(used->get())) != "1") {
            *ticketUsed = used != nullptr;
            // A null error keeps the ROLLBACK from overwriting the message already set.
            command("ROLLBACK", nullptr);
            return std::nullopt;
        }
        const std::string points = std::to_string(score.score), wave = std::to_string(score.wave),
                          frames = std::to_string(score.frames), gameMs = std::to_string(score.gameMs),
                          submitted = std::to_string(score.submittedMs);
        // add_score is run directly rather than through run, because run sends every parameter as
        // text.
        const char* values[] = { score.ticket.c_str(), score.name.c_str(), points.c_str(), wave.c_str(), frames.c_str(),
            gameMs.c_str(), submitted.c_str(), reinterpret_cast<const char*>(score.replay.data()) };
        // Lengths matter only for binary parameters; the text ones end at their terminating zero.
        const int lengths[] = { 0, 0, 0, 0, 0, 0, 0, static_cast<int>(score.replay.size()) };
        const int formats[] = { 0, 0, 0, 0, 0, 0, 0, 1 }; // the replay goes as bytes, not escaped text
        Result added(PQexecPrepared(m_conn, "add_score", 8, values, lengths, formats, 0));
        // RETURNING makes the INSERT answer with a row, hence TUPLES_OK and not COMMAND_OK.
        if (!added.is(PGRES_TUPLES_OK) || added.rows() != 1) {
            fail(error);
            command("ROLLBACK", nullptr);
            return std::nullopt;
        }
        const std::int64_t id = added.number(0, 0);
        if (!command("COMMIT", error))
            return std::nullopt;
        return id;
    }

    // The query sorts in ranking order, so each row's rank is its position plus 1: the first row
    // is rank 1.
    std::optional<std::vector<ScoreRow>> topScores(int limit, std::string* error) override
    {
        const std::string count = std::to_string(limit);
        std::lock_guard lock(m_mutex);
        auto result = run("top_scores", { count.c_str() }, PGRES_TUPLES_OK, error);
        if (!result)
            return std::nullopt;
        std::vector<ScoreRow> rows;
        for (int i = 0; i < result->rows(); ++i)
            rows.push_back({ result->number(i, 0), i + 1, result->text(i, 1), result->number(i, 2),
                static_cast<int>(result->number(i, 3)), result->number(i, 4) });
        return rows;
    }

    // nullopt both on an error and when no score has that id.
    std::optional<int> rankOf(std::int64_t id, std::string* error) override
    {
        const std::string key = std::to_string(id);
        std::lock_guard lock(m_mutex);
        auto result = run("rank_of", { key.c_str() }, PGRES_TUPLES_OK, error);
        if (!result || result->rows() != 1)
            return std::nullopt;
        return static_cast<int>(result->number(0, 0));
    }

    std::optional<std::vector<std::uint8_t>> replay(std::int64_t id, std::string* error) override
    {
        const std::string key = std::to_string(id);
        const char* values[] = { key.c_str() };
        std::lock_guard lock(m_mutex);
        // The query bypasses run, which asks for text results, so it checks the connection itself.
        if (!connected(error))
            return std::nullopt;
        // Binary results: the replay comes back as its bytes.
        Result result(PQexecPrepared(m_conn, "replay", 1, values, nullptr, nullptr, 1));
        if (!result.is(PGRES_TUPLES_OK)) {
            fail(error);
            return std::nullopt;
        }
        if (result.rows() == 0)
            return std::nullopt;
        // In binary format the value is the raw bytes and may hold zeros, so the length comes from
        // PQgetlength, and the copy is taken before the result is cleared.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result.get(), 0, 0));
        return std::vector<std::uint8_t>(bytes, bytes + PQgetlength(result.get(), 0, 0));
    }

    bool forgetTickets(std::int64_t issuedBeforeMs, std::string* error) override
    {
        const std::string before = std::to_string(issuedBeforeMs);
        std::lock_guard lock(m_mutex);
        return run("forget_tickets", { before.c_str() }, PGRES_COMMAND_OK, error) != nullptr;
    }

    int schemaVersion() const override { return m_version; }

private:
    // libpq's messages end with a newline, trimmed so the log line stays one line. It always
    // returns false, which lets callers write "ok || fail(error)". A null error only skips the
    // message.
    bool fail(std::string* error)
    {
        if (error)
            *error = std::string("postgresql: ") + PQerrorMessage(m_conn);
        while (error && !error->empty() && error->back() == '\n')
            error->pop_back();
        return false;
    }

    // A connection lost (the database restarted) is made again once, its statements prepared again.
    bool connected(std::string* error)
    {
        if (PQstatus(m_conn) == CONNECTION_OK)
            return true;
        // PQreset closes and reopens with the original parameters; the statements prepared before
        // are gone with the old session.
        PQreset(m_conn);
        return (PQstatus(m_conn) == CONNECTION_OK && prepare(error)) || fail(error);
    }

    // Sends every parameter as text and asks for text results. It returns the owned result, or
    // nullptr with *error set when the connection cannot be made again or the status differs from
    // expected.
    std::unique_ptr<Result> run(
        const char* name, std::initializer_list<const char*> values, ExecStatusType expected, std::string* error)
    {
        if (!connected(error))
            return nullptr;
        auto result = std::make_unique<Result>(
            PQexecPrepared(m_conn, name, static_cast<int>(values.size()), values.begin(), nullptr, nullptr, 0));
        if (!result->is(expected)) {
            fail(error);
            return nullptr;
        }
        return result;
    }

    // Fixed statements without parameters: transactions and the schema.
    bool command(const char* sql, std::string* error)
    {
        // Unlike run, this does not check or reset the connection first.
        Result result(PQexec(m_conn, sql));
        return result.is(PGRES_COMMAND_OK) || fail(error);
    }

    bool prepare(std::string* error)
    {
        for (const Prepared& statement : kStatements) {
            Result result(PQprepare(m_conn, statement.name, statement.sql, 0, nullptr));
            if (!result.is(PGRES_COMMAND_OK))
                return fail(error);
        }
        return true;
    }

    // The whole upgrade is one transaction, so a step that fails leaves the schema as it was. A
    // second server blocks on the EXCLUSIVE lock until the first commits, then reads the new
    // version and runs no steps. For example, at version 0 with kScoreSchemaVersion 1 it runs
    // kMigrations[0], records 1, and sets m_version to 1.
    bool migrate(std::string* error)
    {
        // Several servers may start on one database at once: the lock makes one migrate while the others wait.
        if (!command("BEGIN", error)
            || !command("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", error)
            || !command("LOCK TABLE schema_version IN EXCLUSIVE MODE", error))
            return abandon(error);
        Result read(PQexec(m_conn, "SELECT COALESCE(MAX(version), 0) FROM schema_version"));
        if (!read.is(PGRES_TUPLES_OK))
            return fail(error), abandon(error);
        int version = static_cast<int>(read.number(0, 0));
        // A newer schema is refused, rather than prepared statements being run against tables this
        // server does not know.
        if (version > kScoreSchemaVersion) {
            *error = "the database's schema (version " + std::to_string(version) + ") is newer than this server's ("
                + std::to_string(kScoreSchemaVersion) + ")";
            return abandon(error);
        }
        for (; version < kScoreSchemaVersion; ++version) {
            const std::string next = std::to_string(version + 1);
            const char* values[] = { next.c_str() };
            if (!command(kMigrations[version], error))
                return abandon(error);
            Result mark(PQexecParams(
                m_conn, "INSERT INTO schema_version (version) VALUES ($1)", 1, nullptr, values, nullptr, nullptr, 0));
            if (!mark.is(PGRES_COMMAND_OK))
                return fail(error), abandon(error);
        }
        // Set only on the connection that migrates; the others keep 0, which is why
        // PostgresDb::schemaVersion asks the first connection.
        m_version = version;
        return command("COMMIT", error);
    }

    // Rolls back the open transaction and returns false, leaving in *error the message of the step
    // that failed.
    bool abandon(std::string* error)
    {
        std::string first = error ? *error : std::string();
        command("ROLLBACK", nullptr);
        if (error)
            *error = first;
        return false;
    }

    PGconn* m_conn = nullptr;
    std::mutex m_mutex; // one connection, one statement at a time
    int m_version = 0;
};

// A few connections, each lent to one call at a time: a PostgreSQL server answers several statements at once, and
// one connection would make every request wait for the one before it.
class PostgresDb final : public ScoreDb
{
public:
    // Connection 0 migrates and the rest are opened after it, one by one. On a failure the
    // connections already made are freed with the PostgresDb.
    bool open(const std::string& url, std::string* error)
    {
        for (int i = 0; i < kConnections; ++i) {
            auto connection = std::make_unique<PostgresConnection>();
            if (!connection->open(url, i == 0, error))
                return false;
            m_free.push_back(connection.get());
            m_connections.push_back(std::move(connection));
        }
        return true;
    }

    // The Lease temporary lasts to the end of the full expression, so the connection returns to
    // the pool only after the call's result is built.
    bool addTicket(const Ticket& ticket, std::string* error) override { return Lease(*this)->addTicket(ticket, error); }
    std::optional<Ticket> findTicket(std::string_view id, std::string* error) override
    {
        return Lease(*this)->findTicket(id, error);
    }
    std::optional<std::int64_t> addScore(const NewScore& score, bool* ticketUsed, std::string* error) override
    {
        return Lease(*this)->addScore(score, ticketUsed, error);
    }
    std::optional<std::vector<ScoreRow>> topScores(int limit, std::string* error) override
    {
        return Lease(*this)->topScores(limit, error);
    }
    std::optional<int> rankOf(std::int64_t id, std::string* error) override { return Lease(*this)->rankOf(id, error); }
    std::optional<std::vector<std::uint8_t>> replay(std::int64_t id, std::string* error) override
    {
        return Lease(*this)->replay(id, error);
    }
    bool forgetTickets(std::int64_t issuedBeforeMs, std::string* error) override
    {
        return Lease(*this)->forgetTickets(issuedBeforeMs, error);
    }
    // The front connection is the one that migrated and so holds the version read.
    int schemaVersion() const override { return m_connections.front()->schemaVersion(); }

private:
    // At most four statements run at once; a fifth caller waits in Lease.
    static constexpr int kConnections = 4;

    class Lease
    {
    public:
        explicit Lease(PostgresDb& db)
            : m_db(db)
        {
            std::unique_lock lock(m_db.m_mutex);
            // The predicate form of wait rechecks the list after every wakeup, including spurious
            // ones.
            m_db.m_returned.wait(lock, [this] { return !m_db.m_free.empty(); });
            m_connection = m_db.m_free.back();
            m_db.m_free.pop_back();
        }
        ~Lease()
        {
            {
                std::lock_guard lock(m_db.m_mutex);
                m_db.m_free.push_back(m_connection);
            }
            // Notified after the lock is released, so the woken waiter can take the mutex at once.
            m_db.m_returned.notify_one();
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PostgresConnection* operator->() const { return m_connection; }

    private:
        PostgresDb& m_db;
        PostgresConnection* m_connection = nullptr;
    };

    std::vector<std::unique_ptr<PostgresConnection>> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    // Points into m_connections, which owns them; read and changed only under m_mutex.
    std::vector<PostgresConnection*> m_free;
};

} // namespace

// Returns nullptr with *error set if any of the connections fails to open.
std::unique_ptr<ScoreDb> openPostgresDb(const std::string& url, std::string* error)
{
    auto db = std::make_unique<PostgresDb>();
    if (!db->open(url, error))
        return nullptr;
    return db;
}

} // namespace zb::server
