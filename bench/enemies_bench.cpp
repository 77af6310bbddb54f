// The enemy side of one game frame: the formation and the wave director with a full wave of forty, first while
// the wave flies in, then with everyone swaying in formation. Reports frames per second (target for the whole game
// simulation: above 20,000) and the heap allocations per frame once the wave is built (target: none).

#include "game/enemies/formation.h"
#include "game/enemies/wave_system.h"
#include "platform/surface/random.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

// Counts every heap allocation of the process. (GCC cannot see that the operator new below is malloc's twin.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> g_allocations { 0 };

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace zb;

struct NoShots final : EnemyFirePatterns
{
    void fireEnemy(double, double, double) override { }
    void fireEnemyAimed(double, double, double, double, double) override { }
    void fireEnemyAimedPredictive(double, double, double, double, double, double) override { }
    void fireEnemySpread(double, double, double, int, double) override { }
    void fireEnemyBomb(double, double, double) override { }
};

constexpr double FRAME = 1.0 / 60; // s

// wave 7 has every type but the grunt's variety of colours and timers: phantoms, spinners, guardians and swarms.
void runFrames(benchmark::State& state, double warmUp)
{
    SeededRandom random(7);
    Formation formation;
    WaveSystem waves(random);
    NoShots shots;
    while (waves.waveNumber < 7)
        waves.startWave(formation);
    double playerX = GameConstants.CENTER_X;
    auto frame = [&] {
        formation.update(FRAME);
        waves.update(FRAME, formation, playerX, GameConstants.PLAYER_Y, shots);
    };
    for (double t = 0; t < warmUp; t += FRAME)
        frame();
    const long before = g_allocations.load();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(waves.enemies.data());
    }
    state.counters["allocs_per_frame"]
        = static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["frames_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WaveFlyingIn(benchmark::State& state)
{
    runFrames(state, 2.0);
}
BENCHMARK(BM_WaveFlyingIn)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FullWaveInFormation(benchmark::State& state)
{
    runFrames(state, 10.0);
}
BENCHMARK(BM_FullWaveInFormation)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
