// Replays: what ten minutes of play weigh as a file, and how long checking one takes headless (the target is under
// 100 ms for ten minutes at 60 Hz, on one core). The game is played by the attract mode's autopilot through the
// keys; when no seed tried gives ten minutes, the longest game is measured and the figures scaled to ten minutes.
#include "bench/autopilot_game.h"
#include "host/host_frame.h"
#include "host/replay_check.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/replay/replay_file.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/keyboard.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <optional>

namespace zb {
namespace {

constexpr int kTenMinutes = kTenMinutesOfFrames;

const Replay& tenMinuteGame()
{
    static const Replay replay = recordAutopilotGame();
    return replay;
}

double perTenMinutes(const Replay& replay, double value)
{
    return value * kTenMinutes / static_cast<double>(replay.frames.size());
}

void BM_EncodeReplay(benchmark::State& state)
{
    const Replay& replay = tenMinuteGame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = encodeReplay(replay).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["frames"] = static_cast<double>(replay.frames.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_10min"] = perTenMinutes(replay, static_cast<double>(bytes));
}
BENCHMARK(BM_EncodeReplay)->Unit(benchmark::kMillisecond);

// What `zenoblast --headless --replay FILE` and the scores server do: decode, play every frame, compare the hashes.
void BM_VerifyReplay(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = encodeReplay(tenMinuteGame());
    int mismatches = 0;
    std::size_t frames = 0;
    const std::clock_t started = std::clock();
    for (auto _ : state) {
        const ReplayVerdict verdict = checkReplay(bytes);
        frames = verdict.frames;
        mismatches += !verdict.ok();
    }
    if (mismatches)
        state.SkipWithError("the replay did not play back to its recorded hashes");
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["game_s"] = static_cast<double>(frames) / 60;
    // The figure the target is set in: one core's time per ten minutes of play.
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC
        / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_10min"] = cpuMs * kTenMinutes / static_cast<double>(frames);
}
BENCHMARK(BM_VerifyReplay)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zb

BENCHMARK_MAIN();
