// The cost of the synthesiser: 64 voices sounding at once (far more than the game ever plays), each an oscillator
// sweeping its frequency through its own enveloped gain stage into a master gain, rendered offline.
// realtime_fraction is CPU seconds per second of audio on one core; the budget is 0.02.

#include "platform/audio/audio_graph.h"
#include "platform/audio/offline_render.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace zb;

constexpr int VOICES = 64;

void scheduleVoices(AudioGraph& graph, AudioNode master, double from, double length)
{
    const Waveform shapes[] = { Waveform::Square, Waveform::Sawtooth, Waveform::Triangle, Waveform::Sine };
    for (int v = 0; v < VOICES; ++v) {
        const AudioNode gain = graph.createGain(master);
        graph.setValueAtTime(gain, 0.2, from);
        graph.exponentialRampToValueAtTime(gain, 0.01, from + length);
        const double hz = 110.0 + 37.0 * v;
        const AudioNode osc = graph.createOscillator(shapes[v % 4], gain, hz);
        graph.setValueAtTime(osc, hz, from);
        graph.exponentialRampToValueAtTime(osc, hz * 0.25, from + length);
        graph.start(osc, from);
        graph.stop(osc, from + length);
        graph.release(osc);
        graph.release(gain);
    }
    graph.commit();
}

void BM_SixtyFourVoices(benchmark::State& state)
{
    AudioGraph graph;
    const AudioNode master = graph.createGain(graph.destination(), 0.4);
    graph.commit();
    constexpr double SECONDS = 1.0;
    std::vector<float> out(static_cast<std::size_t>(SECONDS * 48000) * AudioGraph::CHANNELS);
    double rendered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scheduleVoices(graph, master, graph.currentTime(), SECONDS);
        state.ResumeTiming();
        graph.render(out.data(), out.size() / AudioGraph::CHANNELS);
        benchmark::DoNotOptimize(out.data());
        rendered += SECONDS;
    }
    state.counters["realtime_fraction"]
        = benchmark::Counter(rendered, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SixtyFourVoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
