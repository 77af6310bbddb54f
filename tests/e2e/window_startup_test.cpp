// The real window on machines where it cannot run: a display whose GL is missing or too old. The program must say
// so in one line and exit with status 1, not abort or crash inside Qt or the GL loader.

#include "tests/e2e/run_program.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>

namespace zb::test {
namespace {

struct BrokenGlCase
{
    const char* name;
    const char* environment;
    const char* says;
};

class BrokenGl : public testing::TestWithParam<BrokenGlCase>
{
};

TEST_P(BrokenGl, SaysWhatIsWrongInOneLineAndExitsWithOne)
{
    ScratchDir dir;
    const std::string command = "'" ZB_XRUN "' -s 1024x768x24 env " + std::string(GetParam().environment) + " '"
        + ZB_EXECUTABLE + "' --frames 30 --store " + (dir / "store") + " --dump-state " + (dir / "s.json") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer {};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by a signal:\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    const std::size_t at = output.find("zenoblast: ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    EXPECT_NE(line.find(GetParam().says), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(dir / "s.json"));
}

INSTANTIATE_TEST_SUITE_P(Window, BrokenGl,
    testing::Values(BrokenGlCase { "no_driver", "LIBGL_DRIVERS_PATH=/nonexistent", "OpenGL" },
        BrokenGlCase { "gl_1_1", "MESA_GL_VERSION_OVERRIDE=1.1 MESA_GLSL_VERSION_OVERRIDE=100", "OpenGL 1.1" }),
    [](const testing::TestParamInfo<BrokenGlCase>& row) { return std::string(row.param.name); });

TEST(Window, AScreenshotThatCannotBeWrittenEndsWithOne)
{
    ScratchDir dir;
    const std::string command = "'" ZB_XRUN "' -s 1024x768x24 '" + std::string(ZB_EXECUTABLE) + "' --frames 20 --store "
        + (dir / "store") + " --screenshot /dev/full > " + (dir / "log.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream log(dir / "log.txt");
    const std::string text { std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>() };
    EXPECT_NE(text.find("zenoblast: cannot write /dev/full"), std::string::npos) << text;
}

// Closed by the player (Ctrl+Q) long before the frames it was to run: the screenshot it was asked for was never
// taken, so the run fails and says so; the state, which is there at any moment, is still written.
TEST(Window, ClosedBeforeItsFramesItFailsForTheMissingScreenshot)
{
    ScratchDir dir;
    const std::string command = "'" ZB_XRUN "' -s 1024x768x24 bash -c '\"" + std::string(ZB_EXECUTABLE)
        + "\" --frames 100000 --store " + (dir / "store") + " --screenshot " + (dir / "shot.png") + " --dump-state "
        + (dir / "s.json") + " > " + (dir / "log.txt") + " 2>&1 & for i in $(seq 600); do grep -q display.ready "
        + (dir / "log.txt")
        + " && break; sleep 0.1; done; W=$(xdotool search --sync --onlyvisible --name Zenoblast"
          " | head -n 1); xdotool windowfocus --sync $W; sleep 0.3; xdotool key --window $W ctrl+q; wait $!'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream log(dir / "log.txt");
    const std::string text { std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>() };
    EXPECT_NE(text.find("no screenshot written to " + (dir / "shot.png")), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
    EXPECT_GT(readJsonFile(dir / "s.json")["frame"].number(), 0);
}

struct RecordCase
{
    const char* name;
    const char* arguments; // after the program, its store and its frame count; $D is the scratch directory
    int status;
    const char* says; // in the log, or nothing to look for
};

class WindowRecord : public testing::TestWithParam<RecordCase>
{
};

// A replay asked for with --record is an output like the screenshot: when the run ends without writing it (no game
// was played, or the file refused it), the run fails and says why.
TEST_P(WindowRecord, ARecordingThatWasNotWrittenFailsTheRun)
{
    ScratchDir dir;
    const std::string script = "\"$ZB\" --store $D/store --frames 40 " + std::string(GetParam().arguments)
        + " > $D/log.txt 2>&1; echo $? > $D/status.txt";
    runUnderX(dir, script);
    std::ifstream statusFile(dir / "status.txt");
    int status = -1;
    statusFile >> status;
    std::ifstream log(dir / "log.txt");
    const std::string text { std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>() };
    EXPECT_EQ(status, GetParam().status) << text;
    if (*GetParam().says) {
        EXPECT_NE(text.find(GetParam().says), std::string::npos) << text;
    }
    EXPECT_EQ(std::filesystem::exists(dir / "game.zbreplay"), GetParam().status == 0);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowRecord,
    testing::Values(RecordCase { "a_game_written", "--wave 1 --record $D/game.zbreplay", 0, "" },
        RecordCase { "no_game", "--record $D/game.zbreplay", 1, "no game was played" },
        RecordCase { "a_full_device", "--wave 1 --record /dev/full", 1, "cannot write /dev/full" }),
    [](const testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace zb::test
