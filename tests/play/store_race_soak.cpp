// Games ending at the same moment in separate programs that share one store, raced as they come, many times over:
// the better score must be the one kept every time, and both games' rows in the score table.

#include "game/play/score_table.h"
#include "game/play/scoring.h"
#include "platform/store/file_key_value_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace zb {
namespace {

namespace fs = std::filesystem;

// Starts a program that waits for the gate to open and then stores its score.
pid_t startGame(const fs::path& dir, long long score, const int gate[2])
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(gate[1]);
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(gate[0], &byte, 1); // returns at the parent's close
        FileKeyValueStore store(dir);
        storeHighScore(store, score);
        ::_exit(0);
    }
    return pid;
}

TEST(StoreRaceSoak, AThousandRacesAlwaysKeepTheBetterScore)
{
    std::string pattern = (fs::temp_directory_path() / "zb-race-soak-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    std::mt19937_64 random(27);
    std::uniform_int_distribution<long long> scores(1, 99999);
    int lost = 0;
    for (int round = 0; round < 1000; ++round) {
        fs::remove(dir / std::string(HIGH_SCORE_KEY));
        const long long a = scores(random);
        const long long b = scores(random);
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        const pid_t first = startGame(dir, a, gate);
        const pid_t second = startGame(dir, b, gate);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ::close(gate[0]);
        ::close(gate[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(first, &status, 0), first);
        ASSERT_EQ(::waitpid(second, &status, 0), second);
        const auto kept = FileKeyValueStore(dir).get(HIGH_SCORE_KEY);
        if (kept != std::to_string(std::max(a, b))) {
            ++lost;
            ADD_FAILURE() << "round " << round << ": " << a << " and " << b << " left " << kept.value_or("nothing");
        }
    }
    EXPECT_EQ(lost, 0);
    fs::remove_all(dir);
}

// Starts a program that waits for the gate to open and then adds its row to the score table, as a game does once its
// initials are entered.
pid_t startTableEntry(const fs::path& dir, const ScoreRow& row, const int gate[2])
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(gate[1]);
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(gate[0], &byte, 1);
        FileKeyValueStore store(dir);
        const ScoreTable loaded = loadScoreTable(store);
        std::fclose(stderr); // the damaged tables' notices, hundreds of them
        ::_exit(storeScoreRow(store, row, loaded) ? 0 : 1);
    }
    return pid;
}

// The same for the score table, starting in turn from no table, a table with rows and a damaged one: both rows must
// be in the table every time; the damaged start also races the copy set aside. Fewer rounds than above keep the run
// to seconds.
TEST(StoreRaceSoak, TableRacesFromEveryStartKeepBothRows)
{
    std::string pattern = (fs::temp_directory_path() / "zb-table-soak-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    std::mt19937_64 random(27);
    std::uniform_int_distribution<long long> scores(1, 99999);
    int lost = 0;
    for (int round = 0; round < 150; ++round) {
        fs::remove(dir / std::string(SCORE_TABLE_KEY));
        fs::remove(dir / std::string(SCORE_TABLE_ASIDE_KEY));
        FileKeyValueStore setUp(dir);
        const std::string start = round % 3 == 1 ? ScoreTable({ { "OLD", 1, 1, {} } }).toJson()
            : round % 3 == 2                     ? "{\"rows\": [damaged"
                                                 : "";
        if (!start.empty()) {
            ASSERT_TRUE(setUp.set(SCORE_TABLE_KEY, start));
        }
        const ScoreRow a { "AAA", scores(random), 1, {} };
        const ScoreRow b { "BBB", scores(random), 1, {} };
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        const pid_t first = startTableEntry(dir, a, gate);
        const pid_t second = startTableEntry(dir, b, gate);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ::close(gate[0]);
        ::close(gate[1]);
        int firstStatus = 0;
        int secondStatus = 0;
        ASSERT_EQ(::waitpid(first, &firstStatus, 0), first);
        ASSERT_EQ(::waitpid(second, &secondStatus, 0), second);
        const std::vector<ScoreRow> rows = loadScoreTable(setUp).rows();
        const auto has = [&](const ScoreRow& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
        if (!has(a) || !has(b) || firstStatus != 0 || secondStatus != 0) {
            ++lost;
            ADD_FAILURE() << "round " << round << ": " << a.score << " and " << b.score << " left "
                          << setUp.get(SCORE_TABLE_KEY).value_or("nothing");
        }
    }
    EXPECT_EQ(lost, 0);
    fs::remove_all(dir);
}

} // namespace
} // namespace zb
