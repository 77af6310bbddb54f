// What a desktop player expects of the real window beyond the game's own keys: a game pauses when the focus moves
// to another window, M silences the sound and the choice outlives the program, and a high-density screen gets a
// picture made at its own resolution. Each test runs the window under a virtual X server, from a script written
// into its scratch directory.

#include "tests/e2e/run_program.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace zb::test {
namespace {

void press(std::string& script, const std::string& key, double seconds = 0.3)
{
    script += "xdotool keydown " + key + "; sleep " + std::to_string(seconds) + "; xdotool keyup " + key + "\n";
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(WindowDesktop, FocusMovedToAnotherWindowPausesTheGameUntilThePlayerResumes)
{
    ScratchDir dir;
    // A challenge stage (wave 5) keeps the fighter alive. Another window takes the focus, then the game window
    // gets it back: the game stays paused, since resuming is the player's.
    std::string script = "$ZB --wave 5 --seed 1 --frames 420 --store $D/store --dump-state $D/s.json"
                         " > $D/log.txt 2>&1 &\n";
    script += kWaitUntilShowing;
    script += "xmessage -name other -geometry 200x100+0+0 other & M=$!\n"
              "O=$(xdotool search --sync --onlyvisible --name other | head -n 1)\n"
              "xdotool windowfocus --sync $O; sleep 1\n"
              "xdotool windowfocus --sync $W; sleep 0.5\n";
    press(script, "Left", 1.0);
    script += "wait %1; kill $M\n";
    ASSERT_EQ(runUnderX(dir, script), 0) << readText(dir / "run.txt");
    const JsonValue state = readJsonFile(dir / "s.json");
    ASSERT_EQ(state["scene"].string(), "GameScene");
    EXPECT_TRUE(state["paused"].boolean());
    EXPECT_EQ(state["player"]["x"].number(), 384) << "the paused fighter moved";
}

// RMS of a raw recording (16-bit stereo), 0..1; -1 when it holds less than a quarter of a second.
double rmsOfRecording(const std::string& path)
{
    const std::string bytes = readText(path);
    const std::size_t count = bytes.size() / 2;
    if (count < 2 * 48000 / 5)
        return -1;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + 2 * i, 2);
        sum += double(sample) * sample;
    }
    return std::sqrt(sum / double(count)) / 32768.0;
}

// Starts a PulseAudio server of the test's own with a null sink, for the script to play into; $P is the
// server's directory, and the script must end by calling stopPulse.
std::string withPulse()
{
    return "set -e\nP=$D/pulse; mkdir -p $P\n"
           "export XDG_RUNTIME_DIR=$P HOME=$P PULSE_SERVER=unix:$P/native\n"
           "pulseaudio -D -n --exit-idle-time=-1 --use-pid-file=yes"
           " -L 'module-null-sink sink_name=zbnull rate=48000'"
           " -L \"module-native-protocol-unix auth-anonymous=1 socket=$P/native\"\n"
           "stopPulse() { kill $(cat $P/pulse/pid) || true; }\n"
           "record() { timeout -s INT $2 parec -d zbnull.monitor --raw --format=s16le --rate=48000"
           " --channels=2 > $D/$1 || true; }\n";
}

// The intro plays from the start of a game: heard until M, silent after it; the next run starts silent.
TEST(WindowDesktop, MSilencesTheGameAndTheChoiceSurvivesARestart)
{
    ScratchDir dir;
    std::string script = withPulse();
    script += "$ZB --frames 420 --store $D/store > $D/log.txt 2>&1 &\n";
    script += kWaitUntilShowing;
    press(script, "Return");
    script += "sleep 0.4; record loud.raw 1.5\n";
    press(script, "m");
    script += "sleep 0.3; record muted.raw 1.5\nwait %1\n";
    script += "$ZB --frames 300 --store $D/store > $D/log.txt 2>&1 &\n";
    script += kWaitUntilShowing;
    press(script, "Return");
    script += "sleep 0.4; record restarted.raw 1.5\nwait %1\nstopPulse\n";
    ASSERT_EQ(runUnderX(dir, script), 0) << readText(dir / "run.txt");

    EXPECT_GT(rmsOfRecording(dir / "loud.raw"), 0.002) << "the intro was not heard before M";
    const double muted = rmsOfRecording(dir / "muted.raw");
    EXPECT_GE(muted, 0.0) << "the monitor recorded too little";
    EXPECT_LT(muted, 1e-4) << "still sounding after M";
    EXPECT_EQ(readText(dir / "store/zenoblast-sound"), "off");
    const double restarted = rmsOfRecording(dir / "restarted.raw");
    EXPECT_GE(restarted, 0.0) << "the monitor recorded too little";
    EXPECT_LT(restarted, 1e-4) << "the next run forgot the sound was off";
}

// With the device pixel ratio at 2 the window keeps its 768 x 672 layout and the overlay works at 1536 x 1344:
// the CRT's aperture grille, stripes one output column wide, repeats every three physical columns (every six
// if the picture had been made at 768 x 672 and scaled up).
TEST(WindowDesktop, AtDevicePixelRatioTwoTheOverlayWorksAtThePhysicalResolution)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "store");
    writeTextFile(dir / "store/zenoblast-display-mode", "crt");
    std::string script = "$ZB --ships --frames 60 --store $D/store --screenshot $D/w.png --dump-state $D/s.json"
                         " > $D/log.txt 2>&1\n";
    ASSERT_EQ(runUnderX(dir, script, "2048x1600x24", "QT_SCALE_FACTOR=2"), 0) << readText(dir / "run.txt");
    const Picture picture = readPng(dir / "w.png");
    ASSERT_EQ(picture.width, 1536);
    ASSERT_EQ(picture.height, 1344);

    // Over the lit parts of the middle of the picture, the mean of each channel per column position modulo 6, and
    // for each position the channel most above its own average: the grille's stripe there.
    double sums[6][3] = {};
    int counts[6] = {};
    for (int y = 300; y < 1100; ++y)
        for (int x = 300; x < 1236; ++x) {
            const std::uint8_t* p = &picture.rgba[(std::size_t(y) * 1536 + std::size_t(x)) * 4];
            if (p[0] + p[1] + p[2] < 150)
                continue;
            for (int c = 0; c < 3; ++c)
                sums[x % 6][c] += p[c];
            ++counts[x % 6];
        }
    double average[3] = {};
    for (int k = 0; k < 6; ++k) {
        ASSERT_GT(counts[k], 500) << "too little of the picture is lit to see the grille";
        for (int c = 0; c < 3; ++c) {
            sums[k][c] /= counts[k];
            average[c] += sums[k][c] / 6;
        }
    }
    std::string stripes; // one letter per column position: r, g or b
    for (int k = 0; k < 6; ++k) {
        int lead = 0;
        for (int c = 1; c < 3; ++c)
            if (sums[k][c] / average[c] > sums[k][lead] / average[lead])
                lead = c;
        stripes += "rgb"[lead];
    }
    EXPECT_EQ(stripes, "rgbrgb");
}

} // namespace
} // namespace zb::test
