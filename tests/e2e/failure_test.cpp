// The real program where things go wrong around it: full disks, unreadable inputs and stores, bytes that are not
// text. Each run must end with a message and a non-zero status, and leave what was there before whole.

#include "tests/e2e/run_program.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace zb::test {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1
            : lead >= 0xC2 && lead <= 0xDF     ? 2
            : lead >= 0xE0 && lead <= 0xEF     ? 3
            : lead >= 0xF0 && lead <= 0xF4     ? 4
                                               : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// A disk that fills up after `blocks` of 512 bytes, as far as this one run can tell (sh counts 512-byte blocks): writes
// past it fail with EFBIG instead of killing the program.
std::string underFileSizeLimit(int blocks)
{
    return "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; ";
}

struct FullDiskCase
{
    const char* name;
    const char* option;
    const char* file;
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.option;
}

class FullDisk : public testing::TestWithParam<FullDiskCase>
{
};

TEST_P(FullDisk, FailsWithAMessageAndLeavesTheOldFileWhole)
{
    ScratchDir dir;
    const std::string target = dir / GetParam().file;
    writeTextFile(target, "the previous run's file\n");
    std::string output;
    // 1 KB: room for the old file, not for a game's state or a second of sound.
    const int status = runZenoblastWith(underFileSizeLimit(2),
        { "--headless", "--scene", "game", "--seed", "3", "--frames", "60", GetParam().option, target, "--store",
            dir / "store" },
        &output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(target), std::string::npos) << output;
    EXPECT_EQ(readBytes(target), "the previous run's file\n");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string> { GetParam().file }));
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullDisk,
    testing::Values(FullDiskCase { "dump_state", "--dump-state", "s.json" },
        FullDiskCase { "audio_out", "--audio-out", "a.wav" }, FullDiskCase { "screenshot", "--screenshot", "a.png" }),
    [](const testing::TestParamInfo<FullDiskCase>& row) { return std::string(row.param.name); });

TEST(Failures, AWindowWithNoDisplaySaysSoAndExitsWithOne)
{
    for (const char* display : { "", ":59" }) {
        std::string output;
        const std::string unset = *display ? std::string("DISPLAY=") + display + " " : "-u DISPLAY ";
        EXPECT_EQ(runZenoblastWith("env -u WAYLAND_DISPLAY " + unset, { "--frames", "5" }, &output), 1) << display;
        EXPECT_NE(output.find("zenoblast: "), std::string::npos) << output;
        EXPECT_NE(output.find("display"), std::string::npos) << output;
    }
}

TEST(Failures, ADeviceThatIsFullIsReported)
{
    for (const char* option : { "--screenshot", "--dump-state", "--audio-out" }) {
        std::string output;
        EXPECT_EQ(runZenoblast({ "--headless", "--frames", "2", option, "/dev/full" }, &output), 1) << option;
        EXPECT_NE(output.find("/dev/full"), std::string::npos) << output;
    }
    ASSERT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(Failures, AnInputThatCannotBeReadIsAnErrorNotAnEmptyScript)
{
    ScratchDir dir;
    fs::create_directory(dir / "scripts");
    // /dev/zero stands for any stream without an end: refused at the cap instead of growing until memory runs out.
    for (const std::string& input : { dir / "scripts", dir / "missing.txt", std::string("/dev/zero") }) {
        std::string output;
        EXPECT_EQ(runZenoblast({ "--headless", "--input", input, "--dump-state", dir / "s.json" }, &output), 2);
        EXPECT_NE(output.find("cannot read the input file " + input), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(dir / "s.json"));
    }
}

TEST(Failures, StoredBytesThatAreNotTextStillGiveValidJson)
{
    ScratchDir dir;
    fs::create_directories(dir / "store");
    std::ofstream(dir / "store/zenoblast-highscore", std::ios::binary) << "12\xff\xc0\xaf";
    ASSERT_EQ(
        runZenoblast({ "--headless", "--frames", "2", "--dump-state", dir / "s.json", "--store", dir / "store" }), 0);
    EXPECT_TRUE(isUtf8(readBytes(dir / "s.json")));
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["store"]["zenoblast-highscore"].string(), "12\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Failures, ABetterScoreInAStoreThatCannotBeListedIsKept)
{
    // Mode 0300 stops a listing only for a normal user: as root the run drops to nobody.
    const bool root = ::geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs setpriv to run as a normal user";
    ScratchDir dir;
    const fs::path store = dir.path() / "store";
    fs::create_directories(store);
    writeTextFile(store / "zenoblast-highscore", "90000");
    // Taps fire for the first 25 s, so the game scores before its undefended fighters are lost.
    std::string fire;
    for (int f = 10; f < 1500; f += 16)
        fire += std::to_string(f) + " down Space\n" + std::to_string(f + 4) + " up Space\n";
    writeTextFile(dir / "fire.txt", fire);
    std::string prefix;
    if (root) {
        // nobody must reach the scratch directory and own the store, as a player owns theirs.
        fs::permissions(dir.path(), fs::perms(0755));
        ASSERT_EQ(::chown(store.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((store / "zenoblast-highscore").c_str(), 65534, 65534), 0);
        prefix = "exec setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    fs::permissions(store / "zenoblast-highscore", fs::perms::none);
    fs::permissions(store, fs::perms(0300));
    std::string output;
    // An undefended game that ends with a score far below the stored one.
    const int status = runZenoblastWith(prefix,
        { "--headless", "--scene", "game", "--seed", "4", "--frames", "12000", "--input", dir / "fire.txt", "--store",
            store.string() },
        &output);
    fs::permissions(store, fs::perms(0700));
    fs::permissions(store / "zenoblast-highscore", fs::perms(0600));
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[GAME] stored high score cannot be read"), std::string::npos) << output;
    EXPECT_EQ(readBytes(store / "zenoblast-highscore"), "90000");
    EXPECT_EQ(entries(store), (std::vector<std::string> { ".lock", "zenoblast-highscore" }));
}

TEST(Failures, AStoredValueOverTheLimitIsKeptAndNotCopiedIntoTheDump)
{
    ScratchDir dir;
    fs::create_directories(dir / "store");
    const std::string huge = "1" + std::string(4 * 1024 * 1024, ' ');
    std::ofstream(dir / "store/zenoblast-highscore", std::ios::binary) << huge;
    std::string output;
    ASSERT_EQ(runZenoblast(
                  { "--headless", "--frames", "2", "--dump-state", dir / "s.json", "--store", dir / "store" }, &output),
        0);
    EXPECT_LT(fs::file_size(dir / "s.json"), 64u * 1024) << "the dump copied the value";
    EXPECT_TRUE(readJsonFile(dir / "s.json")["store"]["zenoblast-highscore"].isNull());
    EXPECT_NE(output.find("longer than"), std::string::npos) << output;
    EXPECT_EQ(readBytes(dir / "store/zenoblast-highscore"), huge);
}

} // namespace
} // namespace zb::test
