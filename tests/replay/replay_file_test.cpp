/*
 * Checks the replay file format and the replay store. A sample replay is encoded, checked for its
 * leading "ZBREPLAY" bytes, decoded and compared whole, and every shorter prefix of its bytes must
 * fail with an error. The store tests work in a temporary directory named after the process id and
 * removed before and after each test. They keep replays, then read back the best list and the last
 * game. A damaged file found while reading is renamed with ".unreadable" and keeps its contents.
 */
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_store.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zb {
namespace {

namespace fs = std::filesystem;

// Every kind of content the format carries, including what the frame-to-frame encoding must not lose: a time that
// changes back, touch lifting and landing at the same x, an event list on a frame that repeats the last time.
Replay sampleReplay(std::int64_t score = 12345, std::int64_t date = 1700000000)
{
    Replay r;
    r.header.simulationVersion = 7;
    // The seed and one random-state word use all 64 bits, so an encoding that narrowed them would
    // decode to different values.
    r.header.seed = 0xFEDCBA9876543210ull;
    r.header.randomState = { 1, 2, 0xFFFFFFFFFFFFFFFFull, 4 };
    r.header.startWave = 5;
    r.header.date = date;
    r.header.finalScore = score;
    r.header.finalWave = 9;
    r.header.finalHash = 0x0123456789ABCDEFull;
    r.header.platform = "linux-x86_64";
    r.header.heldKeys = { 32, 37 };
    const std::vector<ReplayFrame> frames = {
        { 16667, {}, std::nullopt, false },
        { 16667, { { ReplayEvent::Kind::Key, 32, true, false }, { ReplayEvent::Kind::Key, 32, false, false } },
            std::nullopt, false },
        { 6944, {}, 300.25, true },
        { 16667, { { ReplayEvent::Kind::FocusPause, 0, true, false } }, std::nullopt, true },
        { 16667, { { ReplayEvent::Kind::Key, 0x100 + 13, true, true } }, 300.25, false },
        { 0, {}, -0.0, false },
    };
    r.frames = frames;
    // Derived from the list so the header agrees with the six frames.
    r.header.frameCount = static_cast<std::uint32_t>(r.frames.size());
    r.checks = { { 2, 42 }, { 5, 0xFFFFFFFFFFFFFFFFull } };
    return r;
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame)
{
    const Replay replay = sampleReplay();
    const std::vector<std::uint8_t> bytes = encodeReplay(replay);
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZBREPLAY");
    const ReplayReadResult read = decodeReplay(bytes);
    ASSERT_TRUE(read.replay) << read.error;
    // The whole replay is compared, so any field the encoding drops or changes fails here.
    EXPECT_EQ(*read.replay, replay);
}

TEST(ReplayFile, EveryCutShortFileIsRefused)
{
    const std::vector<std::uint8_t> bytes = encodeReplay(sampleReplay());
    // Sizes run from 0, the empty input, up to one byte short of the full encoding, which is the
    // only length expected to decode.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const ReplayReadResult read = decodeReplay(std::span(bytes.data(), size));
        EXPECT_FALSE(read.replay) << size;
        EXPECT_FALSE(read.error.empty()) << size;
    }
}

class ReplayStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart, and removing first
        // clears what an earlier run left behind.
        dir = fs::temp_directory_path() / ("zb-replays-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(ReplayStoreTest, KeepsTheLastGameAndTheTenBestByScore)
{
    ReplayStore store(dir);
    std::string error;
    // Scores 10, 20, ... 120 in a shuffled order, then a tie with the best that came later.
    std::int64_t date = 1000;
    // Thirteen keeps with dates 1001 to 1013: 120 comes at 1002 and again at 1013. The best ten
    // are 120, 120, 110, 100, 90, 80, 70, 60, 50, 40, so 30, 20 and 10 are not among them.
    for (const int score : { 50, 120, 10, 80, 30, 110, 20, 100, 60, 40, 90, 70, 120 })
        ASSERT_TRUE(store.keep(sampleReplay(score, ++date), &error)) << error;
    const std::vector<ReplayStore::Kept> best = store.best();
    ASSERT_EQ(best.size(), static_cast<std::size_t>(ReplayStore::kBestKept));
    EXPECT_EQ(best.front().replay.header.finalScore, 120);
    // Of two equal scores, the earlier date comes first.
    EXPECT_EQ(best.front().replay.header.date, 1002); // the first to reach it
    EXPECT_EQ(best[1].replay.header.finalScore, 120);
    EXPECT_EQ(best.back().replay.header.finalScore, 40);
    ASSERT_TRUE(store.last());
    // The last game is the most recent keep, whatever its rank.
    EXPECT_EQ(store.last()->header.finalScore, 120);
    EXPECT_EQ(store.last()->header.date, 1013);
}

TEST_F(ReplayStoreTest, AnUnreadableFileIsSetAsideNeverDeleted)
{
    ReplayStore store(dir);
    std::string error;
    ASSERT_TRUE(store.keep(sampleReplay(500), &error)) << error;
    const fs::path broken = dir / "best-1-900.zbreplay";
    // The text starts with the magic but ends too soon to decode, and it is written after the
    // keep, so reading best() meets it.
    std::ofstream(broken) << "ZBREPLAY but not much else";

    testing::internal::CaptureStderr();
    const std::vector<ReplayStore::Kept> best = store.best();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].replay.header.finalScore, 500);
    EXPECT_FALSE(fs::exists(broken));
    std::ifstream aside(dir / "best-1-900.zbreplay.unreadable");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "ZBREPLAY but not much else");
#ifndef __EMSCRIPTEN__
    // (The browser build's standard error cannot be captured under Node: the message is checked natively.)
    EXPECT_NE(said.find("[REPLAY]"), std::string::npos) << said;
    EXPECT_NE(said.find("set aside"), std::string::npos) << said;
#endif
}

} // namespace
} // namespace zb
