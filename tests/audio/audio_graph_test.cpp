/*
 * Renders AudioGraph offline at 48 kHz and checks samples and node counts. It covers automation,
 * start and stop frames, channel mixing, batch commits, pool and command-queue limits, node reuse,
 * the block clock, muting, oscillator spectra and scheduling from a second thread. Every case
 * follows the same order: create nodes, schedule, release, commit, then render. Nothing scheduled
 * is heard before commit, and released nodes are freed once they end, which liveNodes shows.
 */
#include "platform/audio/audio_graph.h"
#include "platform/audio/offline_render.h"
#include "tests/audio/audio_analysis.h"
#include "tests/support/case_name.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zb {
namespace {

// Samples are planar: all left frames come first, then all right ones. A stereo buffer of 3 frames
// is L L L R R R, while mono holds one block of frames.
std::shared_ptr<AudioBuffer> constantBuffer(std::size_t frames, float left, float right, int channels)
{
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->channels = channels;
    buffer->frames = frames;
    buffer->samples.assign(frames * std::size_t(channels), left);
    if (channels == 2)
        std::fill(buffer->samples.begin() + std::ptrdiff_t(frames), buffer->samples.end(), right);
    return buffer;
}

// A steady 1 through a gain stage makes the rendered output equal to the gain itself.
struct GainProbe
{
    AudioGraph graph;
    AudioNode gain;

    // The buffer covers `seconds` at 48 kHz. The source is released right after start so the graph
    // frees it when it ends, while the gain stays held so the case can automate it.
    explicit GainProbe(double seconds)
    {
        gain = graph.createGain(graph.destination());
        const AudioNode source = graph.createBufferSource(constantBuffer(std::size_t(seconds * 48000), 1, 1, 1), gain);
        graph.start(source, 0);
        graph.release(source);
    }
};

struct RampCase
{
    std::string name;
    std::vector<AutomationEvent> events;
    double time; // s
    double expected; // gain
};

class RenderedGain : public testing::TestWithParam<RampCase>
{
};

TEST_P(RenderedGain, IsTheAutomatedValueAtThatFrame)
{
    const RampCase& c = GetParam();
    GainProbe probe(1);
    for (const AutomationEvent& e : c.events) {
        if (e.kind == AutomationKind::Set)
            probe.graph.setValueAtTime(probe.gain, e.value, e.time);
        else if (e.kind == AutomationKind::Linear)
            probe.graph.linearRampToValueAtTime(probe.gain, e.value, e.time);
        else
            probe.graph.exponentialRampToValueAtTime(probe.gain, e.value, e.time);
    }
    // The gain is released before the commit, and it still plays its scheduled values while its
    // source lasts.
    probe.graph.release(probe.gain);
    ASSERT_TRUE(probe.graph.commit());
    const RenderedAudio audio = renderOffline(probe.graph, 0.5);
    const std::size_t frame = test::frameAt(audio, c.time);
    // The tolerance is 2e-6 absolute plus 1e-5 of the expected value.
    EXPECT_NEAR(audio.left(frame), c.expected, 2e-6 + 1e-5 * c.expected);
    EXPECT_EQ(audio.left(frame), audio.right(frame)); // a mono source reaches both sides
}

// The exponential midpoint is the geometric mean, sqrt(0.18 * 0.001) = 0.0134164. The linear ramp
// from 0.22 to 0 over 0.12 s gives 0.11 at 0.06 s. The ramp from the default 1 to 0 over 0.2 s is
// a quarter done at 0.05 s, giving 0.75.
INSTANTIATE_TEST_SUITE_P(Automation, RenderedGain,
    testing::Values(RampCase { "exponential_midpoint",
                        { { AutomationKind::Set, 0, 0.18 }, { AutomationKind::Exponential, 0.1, 0.001 } }, 0.05,
                        0.18 * std::sqrt(0.001 / 0.18) }, // 0.0134164
        RampCase {
            "linear_midpoint", { { AutomationKind::Set, 0, 0.22 }, { AutomationKind::Linear, 0.12, 0 } }, 0.06, 0.11 },
        RampCase { "held_after_the_last_event",
            { { AutomationKind::Set, 0, 0.18 }, { AutomationKind::Exponential, 0.1, 0.001 } }, 0.3, 0.001 },
        RampCase { "ramp_end_reached_exactly",
            { { AutomationKind::Set, 0, 0.5 }, { AutomationKind::Linear, 0.25, 0.3 } }, 0.25, 0.3 },
        // No event before the ramp: it starts from the default (1) at the time it was scheduled (0).
        RampCase { "ramp_without_a_start", { { AutomationKind::Linear, 0.2, 0 } }, 0.05, 0.75 }),
    test::CaseName {});

// 0.01 s and 0.02 s are frames 480 and 960 at 48 kHz; frame 480 sounds and frame 960 does not, so
// the stop frame is exclusive.
TEST(AudioGraph, SourcesPlayFromTheirStartFrameUpToTheirStopFrame)
{
    AudioGraph graph;
    const AudioNode source = graph.createBufferSource(constantBuffer(48000, 0.5f, 0.5f, 1), graph.destination());
    graph.start(source, 0.01);
    graph.stop(source, 0.02);
    graph.release(source);
    ASSERT_TRUE(graph.commit());
    const RenderedAudio audio = renderOffline(graph, 0.05);
    EXPECT_EQ(audio.left(479), 0.0f);
    EXPECT_EQ(audio.left(480), 0.5f);
    EXPECT_EQ(audio.left(959), 0.5f);
    EXPECT_EQ(audio.left(960), 0.0f);
    EXPECT_EQ(graph.liveNodes(), 0u);
}

// The 300-frame buffer ends at frame 300 even though the stop is set for 10 s; the 0.5 gain halves
// the steady 1.
TEST(AudioGraph, ABufferThatRunsOutEndsItsSourceBeforeTheStopTime)
{
    AudioGraph graph;
    const AudioNode gain = graph.createGain(graph.destination(), 0.5);
    const AudioNode source = graph.createBufferSource(constantBuffer(300, 1, 1, 1), gain);
    graph.start(source, 0);
    graph.stop(source, 10);
    graph.release(source);
    graph.release(gain);
    ASSERT_TRUE(graph.commit());
    const RenderedAudio audio = renderOffline(graph, 0.02);
    EXPECT_EQ(audio.left(299), 0.5f);
    EXPECT_EQ(audio.left(300), 0.0f);
    EXPECT_EQ(graph.liveNodes(), 0u); // the gain stage went with its only source
}

// Left is 0.5 * (0.25 + 0.125) = 0.1875 and right is 0.5 * (-0.5 + 0.125) = -0.1875: the mono
// value is added to both sides.
TEST(AudioGraph, StereoBuffersKeepTheirSidesAndMonoBuffersFillBoth)
{
    AudioGraph graph;
    const AudioNode gain = graph.createGain(graph.destination(), 0.5);
    const AudioNode stereo = graph.createBufferSource(constantBuffer(1000, 0.25f, -0.5f, 2), gain);
    const AudioNode mono = graph.createBufferSource(constantBuffer(1000, 0.125f, 0, 1), gain);
    graph.start(stereo, 0);
    graph.start(mono, 0);
    ASSERT_TRUE(graph.commit());
    const RenderedAudio audio = renderOffline(graph, 0.01);
    EXPECT_FLOAT_EQ(audio.left(10), 0.5f * (0.25f + 0.125f));
    EXPECT_FLOAT_EQ(audio.right(10), 0.5f * (-0.5f + 0.125f));
}

// Rendering before the commit already moves the clock 0.01 s past the start time of 0.
TEST(AudioGraph, NothingIsHeardUntilTheBatchIsCommitted)
{
    AudioGraph graph;
    const AudioNode source = graph.createBufferSource(constantBuffer(48000, 1, 1, 1), graph.destination());
    graph.start(source, 0);
    graph.release(source);
    const RenderedAudio before = renderOffline(graph, 0.01);
    EXPECT_EQ(test::peak(before, 0, 0.01), 0.0f);
    ASSERT_TRUE(graph.commit());
    // The start time has passed: the source starts with the next block rendered, from its first frame.
    const RenderedAudio after = renderOffline(graph, 0.01);
    EXPECT_EQ(after.left(after.frames() - 1), 1.0f);
}

// The kept gain uses 1 of the 8 slots, and ten more overflow the pool. The failed commit returns
// all ten, and a single new node then fits.
TEST(AudioGraph, AFullPoolFailsTheWholeBatchAndReturnsItsNodes)
{
    AudioGraph graph({ .nodeCapacity = 8 });
    const AudioNode keep = graph.createGain(graph.destination());
    ASSERT_TRUE(graph.commit());
    for (int i = 0; i < 10; ++i)
        graph.createGain(keep);
    EXPECT_FALSE(graph.commit());
    EXPECT_EQ(graph.liveNodes(), 1u);
    EXPECT_TRUE(graph.createGain(keep).valid());
    EXPECT_TRUE(graph.commit());
}

// Twenty value commands exceed a 16-command queue, so the whole batch is dropped, the gain's
// creation included; the next, smaller batch goes through.
TEST(AudioGraph, AFullCommandQueueDropsTheBatchUntilTheAudioThreadCatchesUp)
{
    AudioGraph graph({ .commandCapacity = 16 });
    const AudioNode gain = graph.createGain(graph.destination());
    for (int i = 0; i < 20; ++i)
        graph.setValueAtTime(gain, 0.5, 0.001 * i);
    EXPECT_FALSE(graph.commit());
    EXPECT_EQ(graph.liveNodes(), 0u);

    const AudioNode source = graph.createBufferSource(constantBuffer(1000, 1, 1, 1), graph.destination());
    graph.start(source, 0);
    graph.release(source);
    ASSERT_TRUE(graph.commit());
    EXPECT_EQ(renderOffline(graph, 0.001).left(0), 1.0f);
}

// 200 rounds of 5 voices with 2 nodes each send 2000 nodes through 16 slots. Each round's 10 nodes
// end after 4 ms, and the 10 ms render frees them before the next round.
TEST(AudioGraph, EndedNodesAreReusedForeverWithoutGrowingThePool)
{
    AudioGraph graph({ .nodeCapacity = 16 });
    for (int round = 0; round < 200; ++round) {
        const double t = graph.currentTime();
        for (int v = 0; v < 5; ++v) {
            const AudioNode gain = graph.createGain(graph.destination(), 0.1);
            const AudioNode osc = graph.createOscillator(Waveform::Square, gain, 300 + 10 * v);
            graph.start(osc, t);
            graph.stop(osc, t + 0.004);
            graph.release(osc);
            graph.release(gain);
        }
        ASSERT_TRUE(graph.commit()) << "round " << round;
        renderOffline(graph, 0.01);
    }
    EXPECT_EQ(graph.liveNodes(), 0u);
}

// valueAt answers from the schedule without any rendering: halfway along, 0.06 * sqrt(0.001 /
// 0.06).
TEST(AudioGraph, ValueAtAnswersFromTheScheduledEvents)
{
    AudioGraph graph;
    const AudioNode gain = graph.createGain(graph.destination(), 0.06);
    graph.setValueAtTime(gain, 0.06, 0);
    graph.exponentialRampToValueAtTime(gain, 0.001, 1);
    EXPECT_DOUBLE_EQ(graph.valueAt(gain, 0.5), 0.06 * std::sqrt(0.001 / 0.06));
    graph.release(gain);
    EXPECT_EQ(graph.valueAt(gain, 0.5), 0.0); // a released node answers nothing
}

// Rendering runs in 128-frame blocks. 100 frames need one block, so the clock reads 128; the next
// 28 come from that block's rest, and 1 more frame starts the second block, at 256.
TEST(AudioGraph, TheClockAdvancesWithRenderedBlocks)
{
    AudioGraph graph;
    EXPECT_EQ(graph.currentTime(), 0.0);
    std::vector<float> out(2 * 100);
    graph.render(out.data(), 100); // one block rendered, 100 frames of it delivered
    EXPECT_DOUBLE_EQ(graph.currentTime(), 128.0 / 48000.0);
    graph.render(out.data(), 28);
    EXPECT_DOUBLE_EQ(graph.currentTime(), 128.0 / 48000.0);
    graph.render(out.data(), 1);
    EXPECT_DOUBLE_EQ(graph.currentTime(), 256.0 / 48000.0);
}

// Muting silences the destination alone: a tone muted from 0.2 s to 0.5 s is the same tone as an unmuted one
// before the mute and again once the fade back up is over, at the same phase, because nothing stopped meanwhile.
TEST(AudioGraph, MutingSilencesTheOutputWhileTheClockAndTheVoicesGoOn)
{
    // The same tone is built in two graphs so the muted render can be compared frame by frame with
    // the plain one.
    const auto toneGraph = [](AudioGraph& graph) {
        const AudioNode osc = graph.createOscillator(Waveform::Sine, graph.destination(), 440);
        graph.start(osc, 0);
        graph.stop(osc, 0.8);
        graph.release(osc);
        graph.commit();
    };
    AudioGraph plain, muted;
    toneGraph(plain);
    toneGraph(muted);
    const RenderedAudio reference = renderOffline(plain, 1.0);
    RenderedAudio heard;
    // The three calls append 0.2 + 0.3 + 0.5 = 1.0 s to `heard`, the same length as the reference.
    renderOffline(muted, 0.2, heard);
    muted.setMuted(true);
    renderOffline(muted, 0.3, heard);
    EXPECT_TRUE(muted.muted());
    muted.setMuted(false);
    renderOffline(muted, 0.5, heard);

    ASSERT_EQ(heard.frames(), reference.frames());
    EXPECT_DOUBLE_EQ(muted.currentTime(), plain.currentTime());
    // After each toggle, the fade time plus one 128-frame block is left unchecked before the spans
    // compare again.
    const double fade = AudioGraph::MUTE_FADE_SECONDS + double(AudioGraph::QUANTUM) / 48000;
    struct Span
    {
        double from, to; // s
        bool sameAsReference; // else silent
    };
    // The spans compare exactly: equal to the reference before the mute and after the fade back
    // up, and zero in between.
    for (const Span span :
        { Span { 0.0, 0.2, true }, Span { 0.2 + fade, 0.5, false }, Span { 0.5 + fade, 1.0, true } }) {
        for (std::size_t f = test::frameAt(heard, span.from); f < test::frameAt(heard, span.to); ++f) {
            const float expected = span.sameAsReference ? reference.left(f) : 0.0f;
            ASSERT_EQ(heard.left(f), expected) << "frame " << f;
            ASSERT_EQ(heard.right(f), span.sameAsReference ? reference.right(f) : 0.0f) << "frame " << f;
        }
    }
    // The fades themselves never jump: no sample step larger than the tone's own.
    float largestStep = 0;
    for (std::size_t f = 1; f < heard.frames(); ++f)
        largestStep = std::max(largestStep, std::abs(heard.left(f) - heard.left(f - 1)));
    // The bound is 2 * sin(2π * 440 / 48000), about 0.115, plus 1e-3.
    EXPECT_LT(largestStep, 2 * std::sin(2 * 3.1415927f * 440 / 48000) + 1e-3f);
}

// ---- oscillators ----

// The largest spectral component away from every partial below half the sample rate, relative to the
// fundamental. Aliases of partials above half the rate land between the partials unless the frequency divides
// the rate.
double strayComponent(const std::vector<float>& signal, double hz)
{
    // The whole signal is transformed, so its length must be a power of two.
    const std::size_t n = signal.size();
    const std::vector<double> spectrum = test::spectrum(signal, n);
    const double binHz = 48000.0 / double(n);
    // With 16384 samples a bin is 48000 / 16384 ≈ 2.93 Hz, so 1200 Hz reads bin 410.
    const double fundamental = spectrum[std::size_t(std::lround(hz / binHz))];
    double stray = 0;
    for (std::size_t k = 2; k < spectrum.size(); ++k) {
        const double f = double(k) * binHz;
        // A bin counts as a partial's when it lies within 8 bins of a multiple of hz (at least the
        // fundamental) below 24 kHz. Bins 0 and 1 are never measured.
        const double nearestPartial = std::max(1.0, std::round(f / hz)) * hz;
        const bool onPartial = std::abs(f - nearestPartial) < 8 * binHz && nearestPartial < 24000;
        if (!onPartial)
            stray = std::max(stray, spectrum[k]);
    }
    return stray / fundamental;
}

struct AliasCase
{
    std::string name;
    Waveform waveform;
    double hz;
};

class OscillatorSpectrum : public testing::TestWithParam<AliasCase>
{
};

// The 16384 frames are taken from 0.1 s on, past the onset; the peak must lie between 0.85 and
// 1.001.
TEST_P(OscillatorSpectrum, HasNothingButPartialsBelowHalfTheSampleRate)
{
    const AliasCase& c = GetParam();
    AudioGraph graph;
    const AudioNode osc = graph.createOscillator(c.waveform, graph.destination(), c.hz);
    graph.start(osc, 0);
    ASSERT_TRUE(graph.commit());
    const RenderedAudio audio = renderOffline(graph, 0.5);
    const std::vector<float> signal = test::leftChannel(audio, 0.1, 16384);
    EXPECT_LT(strayComponent(signal, c.hz), 3e-5); // below -90 dB
    EXPECT_LE(test::peak(audio, 0, 0.5), 1.0f + 1e-3f);
    EXPECT_GT(test::peak(audio, 0, 0.5), 0.85f);
}

// 1200 and 2400 Hz divide 48000, while 1234.5 and 3571 Hz do not, so their aliases would fall
// between the partials.
INSTANTIATE_TEST_SUITE_P(Waveforms, OscillatorSpectrum,
    testing::Values(AliasCase { "square_1200", Waveform::Square, 1200 },
        AliasCase { "square_1234_5", Waveform::Square, 1234.5 },
        AliasCase { "sawtooth_1200", Waveform::Sawtooth, 1200 },
        AliasCase { "sawtooth_3571", Waveform::Sawtooth, 3571 },
        AliasCase { "triangle_2400", Waveform::Triangle, 2400 }, AliasCase { "sine_4800", Waveform::Sine, 4800 }),
    test::CaseName {});

TEST(OscillatorSpectrum, TheMeasureCatchesANaiveSquare)
{
    // The same measure on a square wave switched at every half period, as a naive oscillator would.
    std::vector<float> naive(16384);
    // Each period is +1 for its first half and -1 for its second, switching on whole samples only.
    for (std::size_t i = 0; i < naive.size(); ++i)
        naive[i] = std::fmod(double(i) * 1234.5 / 48000.0, 1.0) < 0.5 ? 1.0f : -1.0f;
    // The measure has to see this aliasing above 1e-3, or the bound used on the real oscillators
    // would prove nothing.
    EXPECT_GT(strayComponent(naive, 1234.5), 1e-3);
}

TEST(OscillatorSpectrum, AtExactly1200HzTheSquareStopsBelowHalfTheRate)
{
    // 48000 / 1200 = 40: aliases of a naive square would fall back onto the odd partials (21 onto 19, 23 onto
    // 17, ...), so check those instead: partial n keeps exactly 1 / n of the fundamental, up to 19 (22.8 kHz).
    AudioGraph graph;
    const AudioNode osc = graph.createOscillator(Waveform::Square, graph.destination(), 1200);
    graph.start(osc, 0);
    ASSERT_TRUE(graph.commit());
    const RenderedAudio audio = renderOffline(graph, 0.3);
    const double first = test::toneAmplitude(audio, 1200, 0.1, 0.3);
    // Odd partials 3 to 19 must keep 1/n of the fundamental within 1e-3.
    for (int n : { 3, 5, 7, 9, 11, 13, 15, 17, 19 })
        EXPECT_NEAR(test::toneAmplitude(audio, 1200.0 * n, 0.1, 0.3) / first, 1.0 / n, 1e-3) << "partial " << n;
    // Even partials, where a square has nothing, must stay below 1e-4 of the fundamental.
    for (int n : { 2, 4, 10, 18 })
        EXPECT_LT(test::toneAmplitude(audio, 1200.0 * n, 0.1, 0.3) / first, 1e-4) << "partial " << n;
}

TEST(Oscillator, RunsAtItsFrequency)
{
    AudioGraph graph;
    const AudioNode osc = graph.createOscillator(Waveform::Sine, graph.destination(), 1000);
    graph.start(osc, 0);
    ASSERT_TRUE(graph.commit());
    const RenderedAudio audio = renderOffline(graph, 0.1);
    EXPECT_NEAR(test::frequencyAround(audio, 0.05), 1000, 0.5);
    EXPECT_NEAR(test::toneAmplitude(audio, 1000, 0, 0.1), 1.0, 1e-3);
    // Frame 12 at 1000 Hz is a quarter period, sin(π/2) = 1, which holds only if the phase starts
    // at 0.
    EXPECT_NEAR(audio.left(12), std::sin(2 * std::numbers::pi * 1000 * 12 / 48000.0), 1e-4); // phase 0 at start
}

// ---- threads ----

TEST(AudioGraph, SchedulingWhileAnotherThreadRendersLosesNothing)
{
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build runs on one thread: the page renders the graph between its frames";
#endif
    AudioGraph graph({ .nodeCapacity = 64 });
    std::atomic<bool> done { false };
    // Renders 256-frame blocks nonstop until `done` is set, while the main thread schedules.
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!done.load())
            graph.render(out.data(), 256);
    });
    int committed = 0;
    // Each iteration schedules one gain and one sawtooth lasting 1 ms; a commit may fail while the
    // pool or queue is full, and only successful commits are counted.
    for (int i = 0; i < 3000; ++i) {
        const double t = graph.currentTime();
        const AudioNode gain = graph.createGain(graph.destination(), 0.01);
        const AudioNode osc = graph.createOscillator(Waveform::Sawtooth, gain, 200);
        graph.exponentialRampToValueAtTime(osc, 100, t + 0.001);
        graph.start(osc, t);
        graph.stop(osc, t + 0.001);
        graph.release(osc);
        graph.release(gain);
        committed += graph.commit() ? 1 : 0;
        if (i % 16 == 0)
            std::this_thread::yield();
    }
    // Waits until the render thread has ended every voice; if nodes were never freed this loop
    // would not return.
    while (graph.liveNodes() != 0)
        std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_GT(committed, 0);
    EXPECT_EQ(graph.liveNodes(), 0u);
}

} // namespace
} // namespace zb
