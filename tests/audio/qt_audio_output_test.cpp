// The Qt sink against a private PulseAudio server with a null sink (whose monitor is recorded), and against no
// server at all. Each case runs in its own process: Qt picks its audio back end once per process.

#include "platform/audio/audio_graph.h"
#include "shell/qt_audio_output.h"

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

namespace zb {
namespace {

std::unique_ptr<QCoreApplication> makeApplication()
{
    static int argc = 1;
    static char name[] = "qt_audio_output_test";
    static char* argv[] = { name, nullptr };
    return std::make_unique<QCoreApplication>(argc, argv);
}

bool onPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

void waitFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST(QtAudioOutput, WithoutASoundServerFailsToStartAndStaysRetryable)
{
    if (std::getenv("ZB_QT_AUDIO_CASE") == nullptr) {
        // Re-run this one case in a child whose Qt has never seen a server.
        const std::string self = std::filesystem::canonical("/proc/self/exe").string();
        const std::string command = "ZB_QT_AUDIO_CASE=none PULSE_SERVER=unix:/nonexistent/zb-no-server \"" + self
            + "\" --gtest_filter=QtAudioOutput.WithoutASoundServerFailsToStartAndStaysRetryable >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    auto app = makeApplication();
    AudioGraph graph;
    auto output = createQtAudioOutput(graph);
    std::string error;
    EXPECT_FALSE(output->start(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(output->start(&error)); // a retry is harmless
    EXPECT_FALSE(output->running());
    waitFor(0.1);
    EXPECT_EQ(graph.renderedFrames(), 0);
}

// A PulseAudio daemon of our own in a temporary directory, with one null sink; stopped by its pid.
class PrivatePulse
{
public:
    PrivatePulse()
    {
        m_dir = std::filesystem::temp_directory_path() / ("zb-pulse-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const std::string env = "XDG_RUNTIME_DIR=\"" + m_dir.string() + "\" HOME=\"" + m_dir.string() + "\" ";
        const std::string command = env
            + "pulseaudio -D -n --exit-idle-time=-1 --use-pid-file=yes "
              "-L 'module-null-sink sink_name=zbnull rate=48000' "
              "-L 'module-native-protocol-unix auth-anonymous=1 socket="
            + socket() + "' >/dev/null 2>&1";
        m_started = std::system(command.c_str()) == 0;
    }
    ~PrivatePulse()
    {
        std::ifstream pidFile(m_dir / "pulse" / "pid");
        pid_t pid = 0;
        if (pidFile >> pid && pid > 0)
            ::kill(pid, SIGTERM);
        waitFor(0.2);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    bool started() const { return m_started; }
    std::string socket() const { return (m_dir / "native").string(); }

private:
    std::filesystem::path m_dir;
    bool m_started = false;
};

TEST(QtAudioOutput, PlaysTheGraphIntoAPulseAudioNullSink)
{
    if (!onPath("pulseaudio") || !onPath("parec"))
        GTEST_SKIP() << "pulseaudio and parec are needed";
    PrivatePulse pulse;
    ASSERT_TRUE(pulse.started());
    ::setenv("PULSE_SERVER", ("unix:" + pulse.socket()).c_str(), 1);
    auto app = makeApplication();

    AudioGraph graph;
    auto output = createQtAudioOutput(graph);
    std::string error;
    ASSERT_TRUE(output->start(&error)) << error;
    EXPECT_TRUE(output->start(&error)); // already running

    const AudioNode gain = graph.createGain(graph.destination(), 0.5);
    const AudioNode tone = graph.createOscillator(Waveform::Sine, gain, 1000);
    graph.start(tone, graph.currentTime());
    ASSERT_TRUE(graph.commit());

    // An idle null sink starts with a long latency: wait until the stream flows, then record its monitor.
    for (int i = 0; i < 400 && graph.currentTime() < 1.5; ++i)
        waitFor(0.02);
    ASSERT_GE(graph.currentTime(), 1.5) << "the sink stopped pulling";
    const std::string record = "PULSE_SERVER=unix:" + pulse.socket()
        + " timeout -s INT 1.5 parec --latency-msec=20 -d zbnull.monitor --raw --format=s16le --rate=48000 "
          "--channels=2 2>/dev/null";
    FILE* pipe = ::popen(record.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::int16_t> samples;
    std::int16_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, sizeof(std::int16_t), 4096, pipe)) > 0)
        samples.insert(samples.end(), chunk, chunk + n);
    ::pclose(pipe);

    ASSERT_GT(samples.size(), 24000u);
    double sum = 0;
    for (std::int16_t s : samples)
        sum += double(s) * s;
    const double rms = std::sqrt(sum / double(samples.size())) / 32768.0;
    EXPECT_GT(rms, 0.1); // a sine of 0.5 has an RMS of 0.35 while it is heard
    output.reset();
}

} // namespace
} // namespace zb
