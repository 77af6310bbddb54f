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
        + " '" ZB_XRUN "' -s 1024x768x24 bash -c \""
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
        + " '" ZB_XRUN "' -s 1024x768x24 bash -c \"\\$ZB --frames 240 --store " + (dir / "store") + " 2> "
        + (dir / "err.txt") + " > " + (dir / "log.txt") + " & " + waitUntilShowing(dir / "log.txt")
        + " xdotool keydown Return; sleep 0.3; xdotool keyup Return;"
          " xdotool keydown space; sleep 0.3; xdotool keyup space; wait\"";
    ASSERT_EQ(runShell(script), 0);
    std::ifstream in(dir / "err.txt");
    const std::string err { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    EXPECT_EQ(countOf(err, "Web Audio not available"), 1u) << err;
}

// A sound server that takes the connection and then never says a word: the window must not wait for it, neither
// for its first frame nor later, when each sound asks for the output again. It is measured against the same run
// with no server at all, on the same machine at the same time, since the frame rate under xvfb depends on the load.
TEST(WindowSound, AServerThatNeverAnswersNeitherDelaysNorSlowsTheWindow)
{
    ScratchDir dir;
    writeTextFile(dir / "silent.py",
        "import socket, sys\n"
        "server = socket.socket(socket.AF_UNIX)\n"
        "server.bind(sys.argv[1])\n"
        "server.listen(64)\n"
        "held = []\n"
        "while True:\n"
        "    held.append(server.accept()[0])\n");
    // One run: 600 refreshes with a game started by Enter, whose intro music asks for sound too. $1 is the sound
    // server, $2 the folder for the run's files; the launch and the end of the frames (the state dump, written once
    // the window has closed and before the sound output is let go) go to times.txt.
    writeTextFile(dir / "run.sh",
        "mkdir -p \"$2\"; launched=$(date +%s.%N)\n"
        "PULSE_SERVER=\"$1\" \"$ZB\" --frames 600 --store \"$2/store\" --dump-state \"$2/s.json\""
        " > \"$2/log.txt\" 2> \"$2/err.txt\" &\n"
        "pid=$!\n"
        "for i in $(seq 600); do grep -q display.ready \"$2/log.txt\" && break; sleep 0.1; done\n"
        "W=$(xdotool search --sync --onlyvisible --name Zenoblast | head -n 1)\n"
        "xdotool windowfocus --sync $W; sleep 0.5; xdotool keydown Return; sleep 0.3; xdotool keyup Return\n"
        "wait $pid\n"
        "echo \"$launched $(stat -c %.9Y \"$2/s.json\")\" > \"$2/times.txt\"\n");
    const std::string socket = dir / "silent.sock";
    const std::string run = " '" ZB_XRUN "' -s 1024x768x24 bash " + (dir / "run.sh") + " ";
    const std::string script = "export ZB=" + std::string(ZB_EXECUTABLE) + "; python3 " + (dir / "silent.py") + " "
        + socket + " & SERVER=$!; for i in $(seq 50); do [ -S " + socket + " ] && break; sleep 0.1; done;" + run
        + "unix:" + (dir / "none.sock") + " " + (dir / "none") + ";" + run + "unix:" + socket + " " + (dir / "silent")
        + "; kill $SERVER";
    ASSERT_EQ(runShell(script), 0);

    struct Run
    {
        double startUp; // s from the launch to the first frame shown
        double frames; // s from the first frame to the state dump after the last
    };
    const auto measure = [&](const std::string& name) {
        std::ifstream in(dir / (name + "/log.txt"));
        const std::string log { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        const std::string mark = "first frame presented at ";
        const std::size_t at = log.find(mark);
        EXPECT_NE(at, std::string::npos) << name << ": " << log;
        const double firstFrame = at == std::string::npos ? 0 : std::stod(log.substr(at + mark.size()));
        double launched = 0, ended = 0;
        std::ifstream(dir / (name + "/times.txt")) >> launched >> ended;
        EXPECT_EQ(readJsonFile(dir / (name + "/s.json"))["scene"].string(), "GameScene") << name;
        return Run { firstFrame - launched, ended - firstFrame };
    };
    const Run none = measure("none"), silent = measure("silent");
    // A start that waited for the server took half a minute at each attempt, and every sound made one.
    EXPECT_LT(silent.startUp, none.startUp + 3) << "start-up without a server " << none.startUp << " s";
    EXPECT_LT(silent.frames, none.frames * 1.5 + 5) << "600 frames without a server " << none.frames << " s";
}

} // namespace
} // namespace zb::test
