/*
 * Tests the high score table: ranking with ties and a ten-row limit, the JSON round trip and
 * refusal of malformed tables, loading from a key-value store that may hold only an older single
 * best score, and two games saving at once through file stores sharing one directory. It also
 * steps through InitialsEntry, the three-character name entry with its cursor, typing rules and
 * timeout.
 */
#include "game/play/initials_entry.h"
#include "game/play/score_table.h"
#include "game/play/scoring.h"
#include "tests/play/slow_writing_store.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zb {
namespace {

// Rows are named R0A to R9A, repeating every ten, all with wave 1 and no date.
ScoreTable tableOf(std::vector<long long> scores)
{
    std::vector<ScoreRow> rows;
    for (std::size_t i = 0; i < scores.size(); ++i)
        rows.push_back({ "R" + std::to_string(i % 10) + "A", scores[i], 1, {} });
    return ScoreTable(std::move(rows));
}

TEST(ScoreTable, RanksAfterEqualScoresAndOnlyWhileThereIsRoom)
{
    const ScoreTable partial = tableOf({ 500, 300, 300 });
    EXPECT_EQ(partial.rankOf(600), 0);
    // An equal score ranks after the rows that already hold it, and 0 gets no rank.
    EXPECT_EQ(partial.rankOf(300), 3) << "a tie goes after the earlier game";
    EXPECT_EQ(partial.rankOf(1), 3);
    EXPECT_EQ(partial.rankOf(0), std::nullopt);

    ScoreTable full = tableOf({ 100, 90, 80, 70, 60, 50, 40, 30, 20, 10 });
    // In a full table, a score equal to the last row's gets no rank.
    EXPECT_EQ(full.rankOf(10), std::nullopt);
    // 55 lands between 60 and 50 at rank 5, and the table stays at ten rows by dropping 10.
    EXPECT_EQ(full.insert({ "NEW", 55, 3, {} }), 5);
    ASSERT_EQ(full.rows().size(), 10u);
    EXPECT_EQ(full.rows()[5].name, "NEW");
    EXPECT_EQ(full.rows().back().score, 20) << "the last row fell off";
}

TEST(ScoreTable, WhatItWritesItReadsBack)
{
    ScoreTable table;
    // The name "AB.", the placeholder "---" and both a set and an empty date are round-tripped.
    table.insert({ "AB.", 900, 12, "2026-12-17" });
    table.insert({ "---", 400, 0, {} });
    const std::optional<ScoreTable> read = ScoreTable::parse(table.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows(), table.rows());
}

TEST(ScoreTable, RefusesTablesItDidNotWrite)
{
    // Refused: empty text, a top-level array, rows that are not an array, a name too long or in
    // lower case, a negative or fractional score, and a missing wave.
    for (const char* text : { "", "[]", R"({"rows": {}})", R"({"rows": [{"name": "TOOLONG", "score": 5, "wave": 1}]})",
             R"({"rows": [{"name": "ab", "score": 5, "wave": 1}]})",
             R"({"rows": [{"name": "ABC", "score": -5, "wave": 1}]})",
             R"({"rows": [{"name": "ABC", "score": 1.5, "wave": 1}]})", R"({"rows": [{"name": "ABC", "score": 5}]})" })
        EXPECT_FALSE(ScoreTable::parse(text)) << text;
    const auto unsorted = ScoreTable::parse(R"({"rows": [{"name": "LOW", "score": 5, "wave": 1},
        {"name": "TOP", "score": 50, "wave": 2}]})");
    ASSERT_TRUE(unsorted);
    EXPECT_EQ(unsorted->rows()[0].name, "TOP") << "a hand-edited table is ranked again";
}

TEST(ScoreTable, AnEarlierVersionsBestBecomesARowUntilATableIsStored)
{
    MemoryKeyValueStore store;
    // The older key holds just a number, which loads as a "---" row with wave 0.
    store.set(HIGH_SCORE_KEY, "700");
    const ScoreTable loaded = loadScoreTable(store);
    ASSERT_EQ(loaded.rows().size(), 1u);
    EXPECT_EQ(loaded.rows()[0], (ScoreRow { "---", 700, 0, {} }));

    // The game's own best is stored at its end, before the initials; it must not come back as a second row.
    store.set(HIGH_SCORE_KEY, "900");
    // Rank 0: the stored table now wins over the older key, so 900 is not read back twice.
    EXPECT_EQ(storeScoreRow(store, { "ZED", 900, 4, "2026-12-17" }, loaded), 0);
    const ScoreTable stored = loadScoreTable(store);
    ASSERT_EQ(stored.rows().size(), 2u);
    EXPECT_EQ(stored.rows()[0].name, "ZED");
    EXPECT_EQ(stored.rows()[1].name, "---");
}

#ifndef __EMSCRIPTEN__ // no threads in the browser build
struct TableRaceCase
{
    const char* name;
    const char* storedTable; // the table both games find, or null for none
};

class TableRace : public testing::TestWithParam<TableRaceCase>
{
};

// Two games ending together, each adding its row while the other's write is held up: neither row may be lost, also
// when both find a damaged table that the first of them sets aside.
TEST_P(TableRace, TwoGamesEndingTogetherBothKeepTheirRows)
{
    namespace fs = std::filesystem;
    // A directory per process, emptied before and after use.
    const fs::path dir = fs::temp_directory_path() / ("zb-table-race-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Both stores work on the same directory; slow runs whileWriting during its write.
    test::SlowWritingStore slow(dir);
    FileKeyValueStore quick(dir);
    if (GetParam().storedTable) {
        ASSERT_TRUE(quick.set(SCORE_TABLE_KEY, GetParam().storedTable));
    }
    const ScoreTable loaded = loadScoreTable(quick);
    std::future<std::optional<int>> other;
    slow.whileWriting = [&] {
        // The second game saves through the quick store while the first game's write is still held
        // up.
        other = std::async(std::launch::async, [&] { return storeScoreRow(quick, { "BBB", 3721, 7, {} }, loaded); });
        // Long enough for the other game to finish when nothing holds it back.
        other.wait_for(std::chrono::milliseconds(300));
    };
    // Output written to stderr during the two saves is captured and dropped.
    testing::internal::CaptureStderr();
    const std::optional<int> slowRank = storeScoreRow(slow, { "AAA", 3265, 6, {} }, loaded);
    ASSERT_TRUE(other.valid());
    const std::optional<int> otherRank = other.get();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(slowRank);
    EXPECT_TRUE(otherRank);
    // A fresh store reads the result: both rows, BBB 3721 above AAA 3265.
    const ScoreTable stored = loadScoreTable(FileKeyValueStore(dir));
    ASSERT_EQ(stored.rows().size(), 2u) << quick.get(SCORE_TABLE_KEY).value_or("no table");
    EXPECT_EQ(stored.rows()[0].name, "BBB");
    EXPECT_EQ(stored.rows()[1].name, "AAA");
    if (GetParam().storedTable) {
        // A damaged table found by both games is kept unchanged under SCORE_TABLE_ASIDE_KEY.
        EXPECT_EQ(quick.get(SCORE_TABLE_ASIDE_KEY), GetParam().storedTable);
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(ScoreTable, TableRace,
    testing::Values(
        TableRaceCase { "no_table_yet", nullptr }, TableRaceCase { "a_damaged_table", "{\"rows\": [damaged" }),
    [](const testing::TestParamInfo<TableRaceCase>& row) { return std::string(row.param.name); });
#endif

TEST(InitialsEntry, StepsTypesAndTimesOut)
{
    // The letters start as "AAA"; down from A wraps to '-', and '-' comes just before A going up.
    InitialsEntry entry(2);
    entry.down(); // round from A to the last character
    EXPECT_EQ(entry.letters(), "-AA");
    entry.up();
    entry.up();
    EXPECT_EQ(entry.letters(), "BAA");
    entry.left(); // already on the first place
    EXPECT_EQ(entry.cursor(), 0);
    // Letters are taken in upper case, digits and '.' are accepted, '#' is refused, and each
    // accepted character moves the cursor, which stops on the third place.
    EXPECT_TRUE(entry.type('q'));
    EXPECT_FALSE(entry.type('#'));
    EXPECT_TRUE(entry.type('7'));
    EXPECT_TRUE(entry.type('.'));
    EXPECT_EQ(entry.letters(), "Q7.");
    EXPECT_EQ(entry.cursor(), 2) << "the cursor stays on the last place";
    // Done comes only once the advanced time reaches TIMEOUT_S; after that input no longer changes
    // the letters.
    entry.advance(InitialsEntry::TIMEOUT_S - 0.1);
    EXPECT_FALSE(entry.done());
    entry.advance(0.1);
    EXPECT_TRUE(entry.done()) << "left alone, the letters shown are taken";
    entry.up();
    EXPECT_EQ(entry.letters(), "Q7.") << "nothing moves once done";
}

} // namespace
} // namespace zb
