// The enemy side of one game frame: the formation and the wave director with a full wave of forty, first while
// the wave flies in, then with everyone swaying in formation, then with every enemy out on a dive and firing its
// full budget while a captured fighter rides on a boss. Reports frames per second (target for the whole game
// simulation: above 20,000) and the heap allocations per frame once the wave is built (target: none).

#include "game/enemies/dive_schedule.h"
#include "game/enemies/formation.h"
#include "game/enemies/wave_system.h"
#include "platform/base/random.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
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

// Counts the shots, so the compiler cannot drop the calls and the report can show that enemies really fired.
struct ShotCounter final : EnemyFirePatterns
{
    long shots = 0;

    void fireEnemy(double, double, double) override { ++shots; }
    void fireEnemyAimed(double, double, double, double, double) override { ++shots; }
    void fireEnemyAimedPredictive(double, double, double, double, double, double) override { ++shots; }
    void fireEnemySpread(double, double, double, int count, double) override { shots += count; }
    void fireEnemyBomb(double, double, double) override { ++shots; }
};

constexpr double FRAME = 1.0 / 60; // s

// wave 7 has every type but the grunt's variety of colours and timers: phantoms, spinners, guardians and swarms.
void runFrames(benchmark::State& state, double warmUp)
{
    SeededRandom random(7);
    Formation formation;
    WaveSystem waves(random);
    ShotCounter shots;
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

// Wave 18: six shots per dive and four divers per sortie, a sortie every frame on top of which every enemy that is
// back in its slot leaves again at once, on its own type's pattern; the fighter weaves so aimed and leading shots
// have a moving target; one boss carries a captured fighter, which trails it on every dive.
void BM_EveryEnemyDivingAndShooting(benchmark::State& state)
{
    SeededRandom random(18);
    Formation formation;
    WaveSystem waves(random);
    ShotCounter shots;
    while (waves.waveNumber < 18)
        waves.startWave(formation);
    long frameCount = 0;
    double playerX = GameConstants.CENTER_X;
    auto frame = [&] {
        ++frameCount;
        playerX = GameConstants.CENTER_X + 200 * std::sin(static_cast<double>(frameCount) * 0.02);
        waves.diveTimer = waves.diveInterval; // a sortie every frame
        formation.update(FRAME);
        waves.update(FRAME, formation, playerX, GameConstants.PLAYER_Y, shots, false, 3);
        for (Enemy& enemy : waves.enemies) {
            if (!enemy.alive || enemy.state != EnemyState::Holding)
                continue;
            const DivePlan plan = ordinaryDive(enemy, waves.waveNumber, waves.speedMultiplier, 1, playerX);
            enemy.startDive(plan.path, plan.speed);
        }
    };
    for (double t = 0; t < 10.0; t += FRAME)
        frame();
    for (Enemy& enemy : waves.enemies) {
        if (enemy.isBoss && enemy.alive && waves.capturedShips.empty()) {
            enemy.state = EnemyState::Holding;
            waves.capturePlayer(enemy, playerX, GameConstants.PLAYER_Y);
        }
    }
    for (double t = 0; t < 5.0; t += FRAME)
        frame();
    const long shotsBefore = shots.shots;
    const long before = g_allocations.load();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(waves.enemies.data());
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / iterations;
    state.counters["shots_per_frame"] = static_cast<double>(shots.shots - shotsBefore) / iterations;
    const auto out = std::count_if(waves.enemies.begin(), waves.enemies.end(),
        [](const Enemy& e) { return e.alive && e.state != EnemyState::Holding; });
    state.counters["enemies_out"] = static_cast<double>(out);
    state.counters["frames_per_s"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EveryEnemyDivingAndShooting)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
