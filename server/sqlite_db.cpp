/*
 * Keeps the score server's tickets and scores in one SQLite file behind the ScoreDb interface.
 * openSqliteDb opens the connection, sets WAL and full sync, brings the schema up to date in one
 * immediate transaction, then prepares every statement once. Each later call locks m_mutex, takes
 * its statement by Index, binds, steps and reports SQLite's message through fail. addScore marks
 * the ticket used and inserts the score in one transaction, so a ticket yields at most one score.
 * The Index enumerators must stay in the order of the sql array in open, since a statement is
 * found by its position.
 */
#include "server/score_db.h"

#include <mutex>
#include <sqlite3.h>

namespace zb::server {
namespace {

// Each migration takes the schema from its index to the next version; a database is brought up to date at open.
constexpr const char* kMigrations[] = {
    "CREATE TABLE tickets (id TEXT PRIMARY KEY, seed INTEGER NOT NULL, issued_ms INTEGER NOT NULL,"
    " used INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX tickets_issued ON tickets (issued_ms);"
    "CREATE TABLE scores (id INTEGER PRIMARY KEY AUTOINCREMENT, ticket TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " score INTEGER NOT NULL, wave INTEGER NOT NULL, frames INTEGER NOT NULL, game_ms INTEGER NOT NULL,"
    " submitted_ms INTEGER NOT NULL, replay BLOB NOT NULL);"
    "CREATE INDEX scores_rank ON scores (score DESC, id);",
};
// migrate runs kMigrations[v] to go from version v to v + 1, so adding a migration without raising
// kScoreSchemaVersion, or the reverse, stops the build here.
static_assert(std::size(kMigrations) == kScoreSchemaVersion);

// One prepared statement, reset for its next use when the call that used it returns.
class Statement
{
public:
    // Prepared as persistent because each statement lives as long as the connection; a failed
    // prepare leaves ok() false, and the caller checks ok() before relying on it.
    Statement(sqlite3* db, const char* sql)
    {
        m_ok = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_ok; }
    // Resets at the start of each use, so the statement's last row stays readable until the next
    // call of the same statement; the previous use's bindings are cleared as well.
    sqlite3_stmt* use()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return m_stmt;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_ok = false;
};

class SqliteDb final : public ScoreDb
{
public:
    ~SqliteDb() override
    {
        // Statements are finalized before the connection closes, since sqlite3_close will not
        // close a connection that still has unfinalized statements.
        m_statements.clear();
        sqlite3_close(m_db);
    }

    bool open(const std::string& path, std::string* error)
    {
        // NOMUTEX drops SQLite's own per-connection locking; m_mutex serialises every call on this
        // connection instead.
        if (sqlite3_open_v2(
                path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            return fail(error);
        // Another server process on the same file waits for a write rather than failing at once.
        sqlite3_busy_timeout(m_db, 5000);
        // WAL lets the table be read while a score is written; FULL syncs each commit, so a score answered 201 is on
        // disk whatever happens to the process or the machine next.
        if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", error)
            || !migrate(error))
            return false;
        // The order of these texts is the Index order below: m_statements[AddTicket] is the first,
        // m_statements[Rollback] the last.
        const char* sql[] = {
            "INSERT INTO tickets (id, seed, issued_ms) VALUES (?1, ?2, ?3)",
            "SELECT seed, issued_ms, used FROM tickets WHERE id = ?1",
            "UPDATE tickets SET used = 1 WHERE id = ?1 AND used = 0",
            "INSERT INTO scores (ticket, name, score, wave, frames, game_ms, submitted_ms, replay)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            "SELECT id, name, score, wave, submitted_ms FROM scores ORDER BY score DESC, id LIMIT ?1",
            "SELECT 1 + (SELECT COUNT(*) FROM scores o WHERE o.score > s.score OR (o.score = s.score AND o.id < s.id))"
            " FROM scores s WHERE s.id = ?1",
            "SELECT replay FROM scores WHERE id = ?1",
            "DELETE FROM tickets WHERE issued_ms < ?1 AND used = 0",
            "BEGIN IMMEDIATE",
            "COMMIT",
            "ROLLBACK",
        };
        // The first statement that fails to prepare ends the open, with SQLite's message in
        // *error.
        for (const char* text : sql) {
            m_statements.push_back(std::make_unique<Statement>(m_db, text));
            if (!m_statements.back()->ok())
                return fail(error);
        }
        return true;
    }

    bool addTicket(const Ticket& ticket, std::string* error) override
    {
        std::lock_guard lock(m_mutex);
        sqlite3_stmt* s = m_statements[AddTicket]->use();
        bindText(s, 1, ticket.id);
        // The unsigned seed is stored as the bit pattern of a signed 64-bit integer, and
        // findTicket casts it back, so a seed above INT64_MAX comes back unchanged.
        sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(ticket.seed));
        sqlite3_bind_int64(s, 3, ticket.issuedMs);
        // A duplicate id breaks the primary key, so the step fails and the call answers false with
        // the message; on success fail is never reached.
        return sqlite3_step(s) == SQLITE_DONE || fail(error);
    }

    std::optional<Ticket> findTicket(std::string_view id, std::string* error) override
    {
        std::lock_guard lock(m_mutex);
        sqlite3_stmt* s = m_statements[FindTicket]->use();
        bindText(s, 1, id);
        const int step = sqlite3_step(s);
        // No row means no such ticket: nullopt with *error untouched, unlike a failed step.
        if (step == SQLITE_DONE)
            return std::nullopt;
        if (step != SQLITE_ROW) {
            fail(error);
            return std::nullopt;
        }
        return Ticket { std::string(id), static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)),
            sqlite3_column_int64(s, 1), sqlite3_column_int(s, 2) != 0 };
    }

    std::optional<std::int64_t> addScore(const NewScore& score, bool* ticketUsed, std::string* error) override
    {
        std::lock_guard lock(m_mutex);
        *ticketUsed = false;
        // BEGIN IMMEDIATE takes the write lock up front, so no other writer comes between the
        // ticket check and the insert; another process waits up to the busy timeout for it.
        if (sqlite3_step(m_statements[Begin]->use()) != SQLITE_DONE) {
            fail(error);
            return std::nullopt;
        }
        sqlite3_stmt* use = m_statements[UseTicket]->use();
        bindText(use, 1, score.ticket);
        if (sqlite3_step(use) != SQLITE_DONE)
            return rollback(error);
        // The update changes one row only for a known, unused ticket, so zero changes covers both
        // a spent and an unknown ticket; both are reported through *ticketUsed, with no error
        // text.
        if (sqlite3_changes(m_db) != 1) {
            *ticketUsed = true;
            return rollback(nullptr);
        }
        sqlite3_stmt* s = m_statements[AddScore]->use();
        bindText(s, 1, score.ticket);
        bindText(s, 2, score.name);
        sqlite3_bind_int64(s, 3, score.score);
        sqlite3_bind_int(s, 4, score.wave);
        sqlite3_bind_int64(s, 5, score.frames);
        sqlite3_bind_int64(s, 6, score.gameMs);
        sqlite3_bind_int64(s, 7, score.submittedMs);
        // SQLITE_STATIC means SQLite reads the replay bytes in place without copying them, so
        // score.replay must stay alive until the step below, which runs within this call.
        sqlite3_bind_blob(s, 8, score.replay.data(), static_cast<int>(score.replay.size()), SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE)
            return rollback(error);
        // Read on the same locked connection right after the insert, so the rowid is the score
        // just added.
        const std::int64_t id = sqlite3_last_insert_rowid(m_db);
        if (sqlite3_step(m_statements[Commit]->use()) != SQLITE_DONE)
            return rollback(error);
        return id;
    }

    std::optional<std::vector<ScoreRow>> topScores(int limit, std::string* error) override
    {
        std::lock_guard lock(m_mutex);
        sqlite3_stmt* s = m_statements[TopScores]->use();
        // SQLite treats a negative LIMIT as no limit, so a negative limit returns every score.
        sqlite3_bind_int(s, 1, limit);
        std::vector<ScoreRow> rows;
        int step = 0;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            ScoreRow row;
            row.id = sqlite3_column_int64(s, 0);
            // Rank is the position in score-descending, id-ascending order: scores 500 (id 3), 500
            // (id 1) and 200 get ranks 2, 1 and 3, the same order rankOf counts.
            row.rank = static_cast<int>(rows.size()) + 1;
            // name is NOT NULL in the schema, so the pointer is not null; it is copied into the
            // string before the next step.
            row.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            row.score = sqlite3_column_int64(s, 2);
            row.wave = sqlite3_column_int(s, 3);
            row.submittedMs = sqlite3_column_int64(s, 4);
            rows.push_back(std::move(row));
        }
        if (step != SQLITE_DONE) {
            fail(error);
            return std::nullopt;
        }
        return rows;
    }

    // Counts the rows strictly ahead: a higher score, or the same score with a smaller id. With
    // 900 (id 4), 700 (id 2) and 700 (id 5), id 5 has two rows ahead and ranks 3. An unknown id
    // yields no row and takes the failure path.
    std::optional<int> rankOf(std::int64_t id, std::string* error) override
    {
        std::lock_guard lock(m_mutex);
        sqlite3_stmt* s = m_statements[RankOf]->use();
        sqlite3_bind_int64(s, 1, id);
        if (sqlite3_step(s) != SQLITE_ROW) {
            fail(error);
            return std::nullopt;
        }
        return sqlite3_column_int(s, 0);
    }

    std::optional<std::vector<std::uint8_t>> replay(std::int64_t id, std::string* error) override
    {
        std::lock_guard lock(m_mutex);
        sqlite3_stmt* s = m_statements[Replay]->use();
        sqlite3_bind_int64(s, 1, id);
        const int step = sqlite3_step(s);
        if (step != SQLITE_ROW) {
            // An unknown id is nullopt with *error untouched; only a failed step sets it.
            if (step != SQLITE_DONE)
                fail(error);
            return std::nullopt;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
        // A zero-length blob gives a null pointer and zero bytes, which makes an empty vector.
        return std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(s, 0));
    }

    // Only unused tickets issued before the cut-off go; used tickets are kept at any age.
    bool forgetTickets(std::int64_t issuedBeforeMs, std::string* error) override
    {
        std::lock_guard lock(m_mutex);
        sqlite3_stmt* s = m_statements[ForgetTickets]->use();
        sqlite3_bind_int64(s, 1, issuedBeforeMs);
        return sqlite3_step(s) == SQLITE_DONE || fail(error);
    }

    int schemaVersion() const override { return m_version; }

private:
    // Positions in m_statements, in the order of the sql array in open.
    enum Index {
        AddTicket,
        FindTicket,
        UseTicket,
        AddScore,
        TopScores,
        RankOf,
        Replay,
        ForgetTickets,
        Begin,
        Commit,
        Rollback
    };

    // m_db is null only when sqlite3_open_v2 could not allocate a connection, so there is no
    // message to read. Always false, so callers can write `ok || fail(error)`.
    bool fail(std::string* error)
    {
        if (error)
            *error = std::string("sqlite: ") + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        return false;
    }

    // The message is taken before ROLLBACK runs, so it describes the failing statement rather than
    // the rollback; a null error leaves the caller's text as it was.
    std::nullopt_t rollback(std::string* error)
    {
        if (error)
            fail(error);
        sqlite3_step(m_statements[Rollback]->use());
        return std::nullopt;
    }

    static void bindText(sqlite3_stmt* s, int index, std::string_view text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the view may end before the
        // step; the size is passed because a string_view need not end in a nul.
        sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

    // Fixed statements with no parameters: the schema and the pragmas.
    bool exec(const char* sql, std::string* error)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail(error);
    }

    // The migration's transaction is given up; the first error stays the one reported.
    bool abandon(std::string* error)
    {
        // exec may already have written the message for the step that failed; only an empty *error
        // is filled here.
        if (error && error->empty())
            fail(error);
        exec("ROLLBACK", nullptr);
        return false;
    }

    // Reads the highest recorded version, which is 0 on a new file because MAX over no rows is
    // NULL and reads as 0. It then runs each missing migration and records its number, all in one
    // transaction, so a failed step leaves the file as it was. Example: a file at 0 with
    // kScoreSchemaVersion 1 runs kMigrations[0] and records 1.
    bool migrate(std::string* error)
    {
        if (!exec("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);", error))
            return false;
        int version = 0;
        {
            Statement read(m_db, "SELECT MAX(version) FROM schema_version");
            sqlite3_stmt* s = read.use();
            if (!read.ok() || sqlite3_step(s) != SQLITE_ROW)
                return abandon(error);
            version = sqlite3_column_int(s, 0);
        }
        // A file written by a newer server is left untouched rather than used with a schema this
        // code does not know.
        if (version > kScoreSchemaVersion) {
            *error = "the database's schema (version " + std::to_string(version) + ") is newer than this server's ("
                + std::to_string(kScoreSchemaVersion) + ")";
            exec("ROLLBACK", nullptr);
            return false;
        }
        for (; version < kScoreSchemaVersion; ++version) {
            Statement mark(m_db, "INSERT INTO schema_version (version) VALUES (?1)");
            if (!exec(kMigrations[version], error) || !mark.ok())
                return abandon(error);
            sqlite3_stmt* s = mark.use();
            sqlite3_bind_int(s, 1, version + 1);
            if (sqlite3_step(s) != SQLITE_DONE)
                return abandon(error);
        }
        // version equals kScoreSchemaVersion here, whether or not any migration ran.
        m_version = version;
        return exec("COMMIT", error);
    }

    sqlite3* m_db = nullptr;
    std::mutex m_mutex; // one connection, one statement at a time
    std::vector<std::unique_ptr<Statement>> m_statements;
    // Set by migrate to the schema version in force after open.
    int m_version = 0;
};

} // namespace

std::unique_ptr<ScoreDb> openSqliteDb(const std::string& path, std::string* error)
{
    auto db = std::make_unique<SqliteDb>();
    if (!db->open(path, error))
        return nullptr;
    return db;
}

} // namespace zb::server
