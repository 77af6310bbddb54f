#pragma once

#include "platform/json/json_writer.h"
#include "platform/store/key_value_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The table of the ten best games, with the three initials each player entered, kept in the store as JSON beside
// the best score, which stays where earlier versions read it.

namespace zb {

inline constexpr std::string_view SCORE_TABLE_KEY = "zenoblast-scores";
// Where a stored table that is there but cannot be parsed is moved before a new one is written, so a damaged or
// hand-edited table is never lost to a new game's row.
inline constexpr std::string_view SCORE_TABLE_ASIDE_KEY = "zenoblast-scores.unreadable";
inline constexpr int SCORE_TABLE_ROWS = 10;
inline constexpr int INITIALS_LENGTH = 3;
// The name of a row brought over from a best score kept before there was a table.
inline constexpr std::string_view UNKNOWN_INITIALS = "---";

struct ScoreRow
{
    std::string name; // three characters of the initials alphabet
    long long score = 0;
    int wave = 0; // the wave the game ended in; 0 when not known (a best score brought over)
    std::string date; // YYYY-MM-DD, empty when not known

    bool operator==(const ScoreRow&) const = default;
};

// The initials alphabet: what Up and Down step through and what a typed key may set.
inline constexpr std::string_view INITIALS_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-";

class ScoreTable
{
public:
    ScoreTable() = default;
    explicit ScoreTable(std::vector<ScoreRow> rows);

    // Best first; ties in the order the games were played.
    const std::vector<ScoreRow>& rows() const { return m_rows; }

    // The place (0 = best) a game scoring `score` would take, after every row with the same score; none for a score
    // of 0 or one below a full table.
    std::optional<int> rankOf(long long score) const;
    // Puts the row at its rank and drops what falls off the bottom; the rank, or none when it did not make the table.
    std::optional<int> insert(ScoreRow row);

    // {"rows": [{"name", "score", "wave", "date"}, ...]}
    std::string toJson() const;
    // The rows as an array of {name, score, wave}, for the state dump (without the dates, so that a seeded run dumps
    // the same state on any day).
    void writeRows(JsonWriter& json) const;
    // None when the text is not a table this program wrote: not JSON, a row without a valid name, score or wave.
    static std::optional<ScoreTable> parse(std::string_view text);

private:
    std::vector<ScoreRow> m_rows;
};

// The table as stored. Without one, a best score kept by an earlier version becomes its only row (initials "---");
// a table that cannot be read shows as empty (the store keeps it; the next row written sets it aside first).
ScoreTable loadScoreTable(const KeyValueStore& store);

// Adds the row to the stored table under the store's lock (another game may have ended since the table was read) and
// answers its rank. While no table is stored, the row joins `loaded`, the table as loadScoreTable read it when the
// game began (the best score this game has since stored must not come back as a row of its own). Answers the rank, or
// none when it did not make the table or could not be stored. A stored table that is there but cannot be parsed is
// first copied under SCORE_TABLE_ASIDE_KEY; when that cannot be done (something else is already kept there) or the
// table cannot be read at all, it is left as it is and nothing is written.
std::optional<int> storeScoreRow(KeyValueStore& store, const ScoreRow& row, const ScoreTable& loaded);

} // namespace zb
