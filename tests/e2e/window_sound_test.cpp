// The real window's sound: into a PulseAudio server of the test's own (a null sink whose monitor is recorded), and
// silence with a single warning when there is no server at all.

#include "tests/e2e/run_program.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>

namespace zb::test {
namespace {

int runShell(const std::string& script)
{
    const std::string command = "bash -c '" + script + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t countOf(const std::string& text, const std::string& word)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// For a script inside double quotes: waits until the window is on screen with its display programs built (their
// compilation stalls the first frames, and a key pressed and released during a stall counts as never held),
// then gives it the keyboard.
std::string waitUntilShowing(const std::string& log)
{
    return "for i in \\$(seq 600); do grep -q display.ready " + log
        + " && break; sleep 0.1; done; W=\\$(xdotool search --sync --onlyvisible --name Zenoblast | head -n 1);"
          " xdotool windowfocus --sync \\$W; sleep 0.5;";
}

// Starting a game plays the intro music: a game starts from the title on Enter, and the null sink's monitor
// is recorded for two seconds while the intro plays.
TEST(WindowSound, AGameStartReachesThePulseAudioServer)
{
    ScratchDir dir;
    const std::string pulseDir = dir / "pulse";
    const std::string socket = pulseDir + "/native";
    const std::string script = "set -e; mkdir -p " + pulseDir + "; export XDG_RUNTIME_DIR=" + pulseDir
        + " HOME=" + pulseDir
        + "; pulseaudio -D -n --exit-idle-time=-1 --use-pid-file=yes"
          " -L \"module-null-sink sink_name=zbnull rate=48000\""
          " -L \"module-native-protocol-unix auth-anonymous=1 socket="
        + socket + "\"; export PULSE_SERVER=unix:" + socket + "; ZB=" + ZB_EXECUTABLE
        + " xvfb-run -a -s \"-screen 0 1024x768x24\" bash -c \""
          "\\$ZB --frames 360 --store "
        + (dir / "store") + " > " + (dir / "log.txt") + " & " + waitUntilShowing(dir / "log.txt")
        + " xdotool keydown Return; sleep 0.3; xdotool keyup Return; sleep 0.7;"
          " timeout -s INT 2 parec -d zbnull.monitor --raw --format=s16le --rate=48000 --channels=2 > "
        + (dir / "monitor.raw") + "; wait\"; kill $(cat " + pulseDir + "/pulse/pid) || true";
    ASSERT_EQ(runShell(script), 0);

    std::ifstream in(dir / "monitor.raw", std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    ASSERT_GT(bytes.size(), 48000u) << "the monitor recorded too little";
    double sum = 0;
    const std::size_t count = bytes.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + 2 * i, 2);
        sum += double(sample) * sample;
    }
    const double rms = std::sqrt(sum / double(count)) / 32768.0;
    EXPECT_GT(rms, 0.002) << "the server heard silence";
}

TEST(WindowSound, WithoutAServerTheGameIsSilentAndSaysSoOnce)
{
    ScratchDir dir;
    const std::string script = "PULSE_SERVER=unix:" + (dir / "none") + " ZB=" + ZB_EXECUTABLE
        + " xvfb-run -a -s \"-screen 0 1024x768x24\" bash -c \"\\$ZB --frames 240 --store " + (dir / "store") + " 2> "
        + (dir / "err.txt") + " > " + (dir / "log.txt") + " & " + waitUntilShowing(dir / "log.txt")
        + " xdotool keydown Return; sleep 0.3; xdotool keyup Return;"
          " xdotool keydown space; sleep 0.3; xdotool keyup space; wait\"";
    ASSERT_EQ(runShell(script), 0);
    std::ifstream in(dir / "err.txt");
    const std::string err { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    EXPECT_EQ(countOf(err, "Web Audio not available"), 1u) << err;
}

} // namespace
} // namespace zb::test
