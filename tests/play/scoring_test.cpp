/*
 * Tests the scoring rules: rounding of awarded points, the frame-by-frame risk multiplier, and how
 * hits, kills, the group bonus and the extra life use them in a running game. It also covers
 * parsing of the stored best and how storeHighScore behaves when the store is missing, unreadable,
 * refusing writes or raced by a second game. Pure functions are fed parameter tables directly.
 * Game behaviour goes through the GameSceneTest fixture, which starts a game, sets its fields,
 * steps frames and counts sounds. Store tests use an in-memory store that fails on demand, real
 * files in a per-process temporary directory, and a SlowWritingStore that runs a callback halfway
 * through its write.
 */
#include "game/play/scoring.h"
#include "platform/store/file_key_value_store.h"
#include "tests/play/game_scene_fixture.h"
#include "tests/play/slow_writing_store.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zb {
namespace {

using test::GameSceneTest;
using test::SlowWritingStore;

// One frame at 60 fps, about 16.67 ms; every risk step below advances time by exactly this much.
constexpr double FRAME_MS = 1000.0 / 60.0;

// ---- Awards ----

struct AwardCase
{
    const char* name;
    long long points;
    double multiplier;
    long long expected;
};

class Awards : public testing::TestWithParam<AwardCase>
{
};

TEST_P(Awards, AreRoundedHalfUp)
{
    EXPECT_EQ(awardedPoints(GetParam().points, GetParam().multiplier), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Products, Awards,
    testing::Values(AwardCase { "Plain", 100, 1.0, 100 }, AwardCase { "Tenths", 50, 1.3, 65 },
        AwardCase { "TenthThatIsNotExactInBinary", 100, 1.1, 110 },
        AwardCase { "BossWithCaptiveAtThree", 1600, 3.0, 4800 }, AwardCase { "HalfRoundsUp", 5, 1.5, 8 },
        AwardCase { "BelowHalfRoundsDown", 3, 1.1, 3 }, AwardCase { "GroupBonusAt2Point7", 1000, 2.7, 2700 }),
    test::CaseName {});

// ---- Risk multiplier ----

struct RiskCase
{
    const char* name;
    double startMultiplier;
    double distance; // px from the centre line
    bool diving;
    // Converted to a whole number of frames before stepping, so the real time run is a multiple of
    // FRAME_MS.
    double durationMs;
    double expected;
};

class RiskMultiplier : public testing::TestWithParam<RiskCase>
{
};

// Starts from startMultiplier with fresh timers and steps at a fixed distance and diver state for
// the whole duration.
TEST_P(RiskMultiplier, BuildsAndBreaksFrameByFrame)
{
    const RiskCase& c = GetParam();
    RiskState risk;
    risk.multiplier = c.startMultiplier;
    // Sixty frames do not add up to exactly 1000 ms in binary, so the times are given with a frame to spare.
    const int frames = static_cast<int>(std::lround(c.durationMs / FRAME_MS));
    for (int i = 0; i < frames; ++i)
        risk = stepRisk(risk, c.distance, c.diving, FRAME_MS);
    // EXPECT_DOUBLE_EQ tolerates a few units in the last place; the next check then demands the
    // value sit on a tenth.
    EXPECT_DOUBLE_EQ(risk.multiplier, c.expected);
    // Held in exact tenths, so awards stay whole numbers.
    EXPECT_EQ(risk.multiplier * 10, std::round(risk.multiplier * 10));
}

INSTANTIATE_TEST_SUITE_P(Rules, RiskMultiplier,
    testing::Values(RiskCase { "X2AfterFourSecondsInTheCentreWithADiver", 1, 0, true, 4000, 2.0 },
        RiskCase { "NotYetX2JustBefore", 1, 0, true, 3990, 1.9 },
        RiskCase { "CentreZoneEndsAt80", 1, 80, true, 400, 1.1 }, RiskCase { "NoBuildAt81", 1, 81, true, 4000, 1.0 },
        RiskCase { "CapsAtThreeAfterEightSeconds", 1, 0, true, 12000, 3.0 },
        RiskCase { "HeldAt150WhileSomethingDives", 2.4, 150, true, 20000, 2.4 },
        RiskCase { "HeldAtTheEdgeOf180", 2.4, 180, true, 5000, 2.4 },
        RiskCase { "RetreatBeyond180BreaksAfterOneAndAHalfSeconds", 2.5, 181, true, 1510, 1.0 },
        RiskCase { "RetreatNotYetBroken", 2.5, 300, true, 1480, 2.5 },
        RiskCase { "NoDiverForTwoAndAHalfSecondsBreaks", 2.0, 0, false, 2510, 1.0 },
        RiskCase { "NoDiverNotYetBroken", 2.0, 0, false, 2480, 2.0 },
        RiskCase { "ChallengeStageWithoutDiversDropsInTheMiddleToo", 1.6, 120, false, 2510, 1.0 }),
    test::CaseName {});

// Checks that the build timer is cleared, not paused, when the ship leaves the centre zone for a
// single frame.
TEST(RiskMultiplier, LeavingTheCentreLosesTheTimeBuiltSoFar)
{
    RiskState risk;
    for (int i = 0; i < 20; ++i) // 333 ms of the 400
        risk = stepRisk(risk, 0, true, FRAME_MS);
    // One frame at 100 px, outside the 80 px zone; 333 ms had been built, short of the 400 ms
    // step.
    risk = stepRisk(risk, 100, true, FRAME_MS);
    EXPECT_EQ(risk.buildTimer, 0);
    for (int i = 0; i < 20; ++i)
        risk = stepRisk(risk, 0, true, FRAME_MS);
    // The second 20 frames are again only 333 ms since the reset, so nothing has been added yet.
    EXPECT_EQ(risk.multiplier, 1.0);
    for (int i = 0; i < 4; ++i)
        risk = stepRisk(risk, 0, true, FRAME_MS);
    // Four more frames make 24, i.e. 400 ms since the reset, which earns the first 0.1.
    EXPECT_DOUBLE_EQ(risk.multiplier, 1.1);
}

// Each 140-frame stretch is 2333 ms, under the 2.5 s limit; the single diving frame between them
// restarts that clock. At 120 px the multiplier neither builds nor breaks, so it stays 2.2 after
// 4.67 s without a diver overall.
TEST(RiskMultiplier, ADiverComingBackInTimeKeepsIt)
{
    RiskState risk;
    risk.multiplier = 2.2;
    for (int i = 0; i < 140; ++i) // 2.33 s without a diver
        risk = stepRisk(risk, 120, false, FRAME_MS);
    risk = stepRisk(risk, 120, true, FRAME_MS);
    for (int i = 0; i < 140; ++i)
        risk = stepRisk(risk, 120, false, FRAME_MS);
    EXPECT_DOUBLE_EQ(risk.multiplier, 2.2);
}

// ---- The multiplier in the game ----

struct HitCase
{
    const char* name;
    bool dual;
    bool capture;
    double expectedMultiplier;
};

class MultiplierOnHits : public GameSceneTest, public testing::WithParamInterface<HitCase>
{
};

// The multiplier and build timer are set to 2.6 and 120 before the hit. Only a lone fighter being
// destroyed returns them to 1.0 and 0; losing one of a dual fighter or being captured leaves both
// untouched.
TEST_P(MultiplierOnHits, OnlyADestroyedFighterResetsIt)
{
    const HitCase& c = GetParam();
    start();
    game->riskMultiplier = 2.6;
    game->riskBuildTimer = 120;
    game->player.dualFighter = c.dual;
    if (c.capture) {
        // Index 36 is expected to hold a boss; the assertion stops the case if the wave layout
        // puts something else there.
        Enemy& boss = game->waveSystem->enemies[36];
        ASSERT_TRUE(boss.isBoss);
        // The boss is put into its beam state before the capture callback, and the assertion
        // confirms the capture took effect.
        boss.state = EnemyState::TractorBeaming;
        game->collisionSystem.onBeamCapture(boss);
        ASSERT_TRUE(game->player.captured);
    } else {
        hitFighter();
    }
    EXPECT_DOUBLE_EQ(game->riskMultiplier, c.expectedMultiplier);
    // The expected timer follows from the expected multiplier: 0 where it was reset to 1.0,
    // otherwise the 120 set above.
    EXPECT_EQ(game->riskBuildTimer, c.expectedMultiplier == 1 ? 0 : 120);
}

INSTANTIATE_TEST_SUITE_P(Hits, MultiplierOnHits,
    testing::Values(HitCase { "Destroyed", false, false, 1.0 }, HitCase { "WingmanLost", true, false, 2.6 },
        HitCase { "Captured", false, true, 2.6 }),
    test::CaseName {});

// The grunt is made Holding with entranceGroup -1 so its kill pays only its own points, 50 x 2.3 =
// 115, with no group bonus on top.
TEST_F(GameSceneTest, KillsPayTimesTheMultiplier)
{
    start();
    Enemy& grunt = game->waveSystem->enemies[0];
    grunt.state = EnemyState::Holding;
    grunt.entranceGroup = -1;
    game->riskMultiplier = 2.3;
    grunt.kill();
    game->collisionSystem.onEnemyKilled(grunt);
    EXPECT_EQ(game->score, 115); // 50 x 2.3
}

// ---- Group bonus ----

TEST_F(GameSceneTest, NoGroupBonusWhenOneOfTheFourSettledFirst)
{
    start();
    // Half a second in, the first four enemies are expected to belong to entrance group 0, which
    // the loop asserts for each.
    runFor(0.5);
    auto& enemies = game->waveSystem->enemies;
    for (int i = 0; i < 4; ++i) {
        Enemy& e = enemies[static_cast<std::size_t>(i)];
        ASSERT_EQ(e.entranceGroup, 0);
        if (i == 2)
            e.state = EnemyState::Holding;
        e.kill();
        game->collisionSystem.onEnemyKilled(e);
    }
    // Four plain kills at multiplier 1.0; no floating bonus text and no ExtraLife sound may
    // appear.
    EXPECT_EQ(game->score, 4 * 50);
    EXPECT_TRUE(game->_floatingTexts.empty());
    EXPECT_EQ(sounds.count(Sound::ExtraLife), 0);
}

// All four of group 0 are killed straight after start, before any has settled, so the bonus
// applies.
TEST_F(GameSceneTest, GroupBonusPaysTimesTheMultiplierAndRisesForItsTime)
{
    start();
    game->riskMultiplier = 1.5;
    auto& enemies = game->waveSystem->enemies;
    for (int i = 0; i < 4; ++i) {
        Enemy& e = enemies[static_cast<std::size_t>(i)];
        e.kill(); // still queued or entering
        game->collisionSystem.onEnemyKilled(e);
    }
    // Each kill pays 50 x 1.5 = 75, and the bonus adds 1500, which is 1000 x 1.5, the same product
    // as the 1000-point row of the award table.
    EXPECT_EQ(game->score, 4 * 75 + 1500);
    ASSERT_EQ(game->_floatingTexts.size(), 1u);
    // The bonus text appears at the x of the last enemy killed and lasts 1.2 s.
    EXPECT_EQ(game->_floatingTexts[0].x, enemies[3].x);
    EXPECT_EQ(game->_floatingTexts[0].duration, 1.2);
    // Still shown at 1.1 s; after 0.15 s more, 1.25 s in total, it has gone.
    runFor(1.1);
    EXPECT_EQ(game->_floatingTexts.size(), 1u);
    runFor(0.15);
    EXPECT_TRUE(game->_floatingTexts.empty());
}

// ---- Extra life ----

struct ExtraLifeCase
{
    const char* name;
    int lives;
    int expectedLives;
};

class ExtraLife : public GameSceneTest, public testing::WithParamInterface<ExtraLifeCase>
{
};

// At 19990 nothing happens. At 20000 a ship is added only when fewer than three are held. The
// threshold index moves to 1 in every row, even when no ship was given, so the threshold counts as
// spent either way.
TEST_P(ExtraLife, At20000OnlyBelowThreeShipsAndOnlyOnce)
{
    const ExtraLifeCase& c = GetParam();
    start();
    game->player.lives = c.lives;
    game->score = 19990;
    frame();
    EXPECT_EQ(game->player.lives, c.lives);
    game->score = 20000;
    frame();
    EXPECT_EQ(game->player.lives, c.expectedLives);
    const bool earned = c.expectedLives > c.lives;
    EXPECT_EQ(sounds.count(Sound::ExtraLife), earned ? 1 : 0);
    EXPECT_EQ(game->hud->extraLifeText.text, earned ? "EXTRA SHIP" : "");
    EXPECT_EQ(game->_nextExtraLifeIndex, 1);

    // The threshold is used up: losing ships later does not bring the life back.
    game->player.lives = 1;
    // Even with one ship and a much higher score, no further ship is given in this frame.
    game->score = 45000;
    frame();
    EXPECT_EQ(game->player.lives, 1);
}

INSTANTIATE_TEST_SUITE_P(Ships, ExtraLife,
    testing::Values(ExtraLifeCase { "TwoShipsGetAThird", 2, 3 }, ExtraLifeCase { "ThreeShipsGetNothing", 3, 3 },
        ExtraLifeCase { "OneShipGetsASecond", 1, 2 }),
    test::CaseName {});

// ---- High score ----

struct ParseCase
{
    const char* name;
    const char* text;
    std::optional<long long> expected;
};

class HighScoreText : public testing::TestWithParam<ParseCase>
{
};

// From the rows: leading blanks are skipped, one optional sign is taken, and digits are read up to
// the first other character. So "12.9" gives 12 and "0x10" gives 0. No digits at all, or a value
// that overflows, gives nullopt.
TEST_P(HighScoreText, ReadsTheLeadingInteger)
{
    EXPECT_EQ(parseHighScore(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, HighScoreText,
    testing::Values(ParseCase { "Plain", "5000", 5000 }, ParseCase { "TrailingNewline", "5000\n", 5000 },
        ParseCase { "LeadingBlanks", "  \t42", 42 }, ParseCase { "Signed", "+7", 7 },
        ParseCase { "Negative", "-30", -30 }, ParseCase { "TrailingText", "42abc", 42 },
        ParseCase { "Fraction", "12.9", 12 }, ParseCase { "HexIsZero", "0x10", 0 },
        ParseCase { "Word", "abc", std::nullopt }, ParseCase { "Empty", "", std::nullopt },
        ParseCase { "SignAlone", "-", std::nullopt }, ParseCase { "TwoSigns", "+-5", std::nullopt },
        ParseCase { "TooLarge", "99999999999999999999999", std::nullopt }),
    test::CaseName {});

// A store whose value exists but cannot be read, or that refuses every write. Like a directory of mode 0300, it
// never lists an unreadable value among its keys.
class TroubledStore final : public KeyValueStore
{
public:
    // When set, get reports nothing while read reports Unreadable. This lets a test tell "missing"
    // from "exists but unreadable" only through read.
    bool unreadable = false;
    bool refuseWrites = false;
    std::optional<std::string> value;
    // Counts every write attempt, refused ones included.
    int writes = 0;

    std::optional<std::string> get(std::string_view) const override { return unreadable ? std::nullopt : value; }
    StoredText read(std::string_view key) const override
    {
        // Unreadable is reported only when a value exists; an unset value falls through to the
        // base read.
        if (value && unreadable)
            return { StoredText::State::Unreadable, {} };
        return KeyValueStore::read(key);
    }
    bool set(std::string_view, std::string_view v) override
    {
        ++writes;
        if (refuseWrites)
            return false;
        value = std::string(v);
        return true;
    }
    std::vector<std::string> keys() const override
    {
        // The key is listed only for a value that exists and is readable, mirroring a directory
        // that cannot be listed.
        return value && !unreadable ? std::vector<std::string> { std::string(HIGH_SCORE_KEY) }
                                    : std::vector<std::string> {};
    }
};

// The stored value cannot be read, so storeHighScore must return false without even attempting a
// write.
TEST(HighScoreStore, AValueThatCannotBeReadIsNeverOverwritten)
{
    TroubledStore store;
    store.value = "90000";
    store.unreadable = true;
    EXPECT_FALSE(storeHighScore(store, 500));
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.value, "90000");
}

// With no stored value the old best counts as zero, so 10 is written and true returned. Once
// writes are refused, 20 returns false and the stored 10 stays.
TEST(HighScoreStore, AMissingValueReadsAsZeroAndARefusedWriteIsAbsorbed)
{
    TroubledStore store;
    EXPECT_TRUE(storeHighScore(store, 10));
    EXPECT_EQ(store.value, "10");
    store.refuseWrites = true;
    EXPECT_FALSE(storeHighScore(store, 20));
    EXPECT_EQ(store.value, "10");
}

TEST(HighScoreStore, FileKeepsTheBestOfSeveralGamesAndLeavesGarbageAlone)
{
    // Named after the process id, and removed first, so leftovers from an earlier run cannot
    // change the outcome.
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("zb-highscore-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    FileKeyValueStore store(dir);
    EXPECT_TRUE(storeHighScore(store, 300));
    // 200 is not better than the stored 300, so nothing is written and false is returned.
    EXPECT_FALSE(storeHighScore(store, 200));
    EXPECT_TRUE(storeHighScore(store, 5010));
    EXPECT_EQ(store.get(HIGH_SCORE_KEY), "5010");

    // The explicit length of 7 keeps the embedded NUL and the bytes after it in the string.
    const std::string garbage("\xff\xfe\0junk", 7);
    // Written straight into the key's file, bypassing the store, so the store meets a value it
    // cannot parse.
    std::ofstream(dir / std::string(HIGH_SCORE_KEY), std::ios::binary) << garbage;
    // Even a far higher score must not replace a value that does not parse; the bytes stay exactly
    // as written.
    EXPECT_FALSE(storeHighScore(store, 999999));
    EXPECT_EQ(store.get(HIGH_SCORE_KEY), garbage);
    std::filesystem::remove_all(dir);
}

// Forms of a stored best that exist but cannot be read, made so that they cannot be read even by root (the
// tests run as root in CI, where permission bits do not stop a read).
enum class Unreadable { SymlinkLoop, Directory, Fifo, TooLong };

class UnreadableHighScore : public testing::TestWithParam<Unreadable>
{
};

TEST_P(UnreadableHighScore, IsKeptAndNotReplacedByAnyScore)
{
    namespace fs = std::filesystem;
    // A fresh directory per process, holding one of the four unreadable forms under the high-score
    // key.
    const fs::path dir = fs::temp_directory_path() / ("zb-unreadable-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path value = dir / std::string(HIGH_SCORE_KEY);
    switch (GetParam()) {
    case Unreadable::SymlinkLoop:
        // A symlink whose target is its own name, so following it loops.
        fs::create_symlink(value.filename(), value);
        break;
    case Unreadable::Directory:
        fs::create_directory(value);
        break;
    case Unreadable::Fifo:
#ifdef __EMSCRIPTEN__
        // Removed before skipping, because a skipped test does not reach the clean-up at the end.
        fs::remove_all(dir);
        GTEST_SKIP() << "emscripten's file emulation has no named pipes";
#endif
        ASSERT_EQ(::mkfifo(value.c_str(), 0600), 0);
        break;
    case Unreadable::TooLong:
        // A small number padded past what any store reads: left whole, though 500 beats the number it starts with.
        std::ofstream(value, std::ios::binary) << "1" << std::string(kMaxStoreValueSize, ' ');
        break;
    }
    // symlink_status does not follow links, so the loop's type can be compared without resolving
    // it. The size is recorded only for a regular file.
    const fs::file_type before = fs::symlink_status(value).type();
    const auto sizeBefore = before == fs::file_type::regular ? fs::file_size(value) : 0;

    FileKeyValueStore store(dir);
    // Notices the store prints about the unreadable value are captured and discarded, keeping them
    // out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(storeHighScore(store, 500));
    testing::internal::GetCapturedStderr();
    // Afterwards the entry must have the same type, and for a regular file the same size, as
    // before.
    EXPECT_EQ(fs::symlink_status(value).type(), before);
    if (before == fs::file_type::regular) {
        EXPECT_EQ(fs::file_size(value), sizeBefore);
    }
    fs::remove_all(dir);
}

// Gives each row a readable lowercase name in place of a numeric index.
INSTANTIATE_TEST_SUITE_P(HighScoreStore, UnreadableHighScore,
    testing::Values(Unreadable::SymlinkLoop, Unreadable::Directory, Unreadable::Fifo, Unreadable::TooLong),
    [](const testing::TestParamInfo<Unreadable>& row) {
        switch (row.param) {
        case Unreadable::SymlinkLoop:
            return std::string("symlink_loop");
        case Unreadable::Directory:
            return std::string("directory");
        case Unreadable::Fifo:
            return std::string("fifo");
        case Unreadable::TooLong:
            return std::string("too_long");
        }
        // Reached only for a value outside the four listed.
        return std::string();
    });

#ifndef __EMSCRIPTEN__
// A game whose write of the new best is held up after it has read the old one. The game that ends meanwhile with a
// better score must wait for it and then compare against what it wrote.
TEST(HighScoreStore, TwoGamesEndingTogetherKeepTheBetterScore)
{
    namespace fs = std::filesystem;
    // The slow store's write runs whileWriting once. That callback starts the quick store saving
    // the better 3721 on another thread and waits up to 300 ms for it. If nothing held the second
    // save back, it could finish before the slow write and then be overwritten by 3265.
    const fs::path dir = fs::temp_directory_path() / ("zb-race-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    SlowWritingStore slow(dir);
    FileKeyValueStore quick(dir);
    std::future<bool> better;
    slow.whileWriting = [&] {
        better = std::async(std::launch::async, [&] { return storeHighScore(quick, 3721); });
        // Long enough for the better game to finish when nothing stops it; with the lock it cannot, and waits.
        better.wait_for(std::chrono::milliseconds(300));
    };
    EXPECT_TRUE(storeHighScore(slow, 3265));
    // valid confirms the callback really ran and started the second save.
    ASSERT_TRUE(better.valid());
    EXPECT_TRUE(better.get());
    // Read through a new store so the check sees only what is on disk.
    EXPECT_EQ(FileKeyValueStore(dir).get(HIGH_SCORE_KEY), "3721");
    fs::remove_all(dir);
}
#endif

// A demo game still writes its score at game over, and only once.
TEST_F(GameSceneTest, ADemoGameStoresItsScoreToo)
{
    // The store starts with a best of 100, below the demo's 150.
    store.set(std::string(HIGH_SCORE_KEY), "100");
    start({ { "demo", true } });
    game->score = 150;
    game->player.lives = 1;
    // With one ship left, the capture ends the game in the next frame.
    ASSERT_TRUE(game->player.capture());
    frame();
    ASSERT_TRUE(game->gameOver);
    EXPECT_EQ(store.get(HIGH_SCORE_KEY), "150");
    frames(10);
    // Changing the score after game over must not reach the store in later frames.
    game->score = 900; // written once, at the end, and never again
    frames(10);
    EXPECT_EQ(store.get(HIGH_SCORE_KEY), "150");
}

} // namespace
} // namespace zb
