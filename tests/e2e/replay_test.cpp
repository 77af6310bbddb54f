// Replays through the real program: a game recorded headless plays back to the same state, a changed input is found
// at its second, and files that are not replays are refused with a reason.

#include "platform/replay/replay_file.h"
#include "platform/surface/keyboard.h"
#include "tests/e2e/run_program.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace zb::test {
namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    const std::string text = readText(path);
    return { text.begin(), text.end() };
}

// Steering, holding fire, a tap pressed and released between two frames (the game must still see the press), the
// pause pressed twice and a pad's button: what the game reads of each must come back.
constexpr const char* kScript = "5 down Space\n"
                                "6 up Space\n"
                                "10 down Left\n"
                                "41 down Space\n"
                                "41 up Space\n"
                                "60 up Left\n"
                                "61 down Right\n"
                                "90 down PadA\n"
                                "150 down Left\n"
                                "200 up PadA\n"
                                "240 down P\n"
                                "241 up P\n"
                                "300 down P\n"
                                "300 up P\n"
                                "310 up Right\n"
                                "400 up Left\n"
                                "420 down Z\n"
                                "700 up Z\n";

class ReplayRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeTextFile(dir / "input.txt", kScript);
        ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "11", "--frames", "900", "--input",
                      dir / "input.txt", "--store", dir / "store", "--record", dir / "game.zbreplay", "--dump-state",
                      dir / "recorded.json" }),
            0);
    }

    ScratchDir dir;
};

TEST_F(ReplayRun, PlaysBackToTheSameStateDump)
{
    std::string output;
    ASSERT_EQ(runZenoblast({ "--headless", "--replay", dir / "game.zbreplay", "--dump-state", dir / "played.json",
                               "--screenshot", dir / "played.png" },
                  &output),
        0)
        << output;
    std::string recorded = readText(dir / "recorded.json");
    std::string played = readText(dir / "played.json");
    const JsonValue state = readJsonFile(dir / "recorded.json");
    EXPECT_NE(output.find("score " + std::to_string(static_cast<long long>(state["score"].number())) + " frame 900"),
        std::string::npos)
        << output;
    // The one member that tells them apart says what is playing, with the state hash the recording ended on (what
    // the page's dump is compared by); every other byte is the game's.
    const ReplayReadResult read = decodeReplay(readBytes(dir / "game.zbreplay"));
    ASSERT_TRUE(read.replay) << read.error;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(read.replay->header.finalHash));
    const std::string recording = "\"replay\":null,";
    const std::string playing = "\"replay\":{\"source\":\"file\",\"frame\":900,\"frames\":900,\"hash\":\""
        + std::string(hash) + "\",\"parted\":null},";
    ASSERT_NE(recorded.find(recording), std::string::npos);
    ASSERT_NE(played.find(playing), std::string::npos) << played.substr(0, 400);
    recorded.erase(recorded.find(recording), recording.size());
    played.erase(played.find(playing), playing.size());
    EXPECT_EQ(played, recorded);
    EXPECT_GT(state["stats"]["shotsFired"].number(), 2); // the game was played, not left alone

    const Picture picture = readPng(dir / "played.png");
    EXPECT_GT(picture.peak(0, 560, 768, 640), 100); // the fighter, drawn at the bottom
}

TEST_F(ReplayRun, OneChangedInputIsFoundAtTheSecondItChangedTheGame)
{
    ReplayReadResult read = decodeReplay(readBytes(dir / "game.zbreplay"));
    ASSERT_TRUE(read.replay) << read.error;
    // Frame 150's press of Left (the first frame of the recording is the script's frame 0) becomes Right: one byte of
    // the input. Frame 150 ends 2.52 s in, so the hash of second 3 is the first to see it.
    std::vector<ReplayEvent>& events = read.replay->frames.at(150).events;
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].code, KeyCode::Left);
    events[0].code = KeyCode::Right;
    writeBytes(dir / "changed.zbreplay", encodeReplay(*read.replay));

    std::string output;
    EXPECT_EQ(runZenoblast({ "--headless", "--replay", dir / "changed.zbreplay" }, &output), 3);
    EXPECT_NE(output.find("parted from its recording at second 3"), std::string::npos) << output;
}

TEST_F(ReplayRun, FilesThatAreNotReplaysExitTwoWithTheReason)
{
    const std::vector<std::uint8_t> good = readBytes(dir / "game.zbreplay");
    std::mt19937 random(5);
    std::vector<std::uint8_t> noise(4096);
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> huge(kMaxReplayFileBytes + 1, 0);
    std::copy(good.begin(), good.begin() + 14, huge.begin());
    std::vector<std::uint8_t> otherFormat = good;
    otherFormat[8] = 2;
    std::vector<std::uint8_t> otherRules = good;
    otherRules[10] = 99;
    std::vector<std::uint8_t> noisyBody(good.begin(), good.begin() + 14);
    noisyBody.insert(noisyBody.end(), noise.begin(), noise.end());

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        { "empty", {}, "not a replay file: it is empty" },
        { "random", noise, "not a replay file" },
        { "text", { 'h', 'i', '\n' }, "not a replay file" },
        { "header only", { good.begin(), good.begin() + 6 }, "truncated" },
        { "truncated", { good.begin(), good.begin() + good.size() / 2 }, "truncated" },
        { "noise after the header", noisyBody, "damaged" },
        { "huge", huge, "too large" },
        { "another format", otherFormat, "format version 2" },
        { "another simulation", otherRules, "simulation version 99" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / "bad.zbreplay", c.bytes);
        std::string output;
        EXPECT_EQ(
            runZenoblast({ "--headless", "--replay", dir / "bad.zbreplay", "--dump-state", dir / "bad.json" }, &output),
            2);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.json"));
    }
}

} // namespace
} // namespace zb::test
