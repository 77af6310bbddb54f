// One game frame of wave 1 with the whole formation in place: the update and the redraw into the scene's MeshLayers
// (tessellated as they are drawn), target below 0.5 ms median; the same with every enemy of wave 18 diving and
// shooting; the same with the bonus saucer and every power-up running at once; and the game simulation alone with
// drawing switched off, target above 20,000 frames per second.
//
// The enemies win in the end, so the fighter's ships are topped up every frame: deaths, captures and respawns
// happen and are measured, but the game never ends.

#include "game/enemies/dive_schedule.h"
#include "game/play/game_scene.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"
#include "tests/support/game_scene_test_api.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

namespace {

using namespace zb;

constexpr double FRAME_MS = 1000.0 / 60.0;

struct RunningGame
{
    ManualClock clock;
    SeededRandom random { 1 };
    MemoryKeyValueStore store;
    Surface surface { 768, 672, clock, random, store };
    GameScene* scene = nullptr;
    std::optional<GameSceneTestApi> game; // the scene's state, to keep every power-up and the saucer running
    long frameCount = 0;

    explicit RunningGame(bool drawing, int wave = 1)
    {
        scene = static_cast<GameScene*>(&surface.addScene(std::make_unique<GameScene>()));
        scene->setDrawingEnabled(drawing);
        game.emplace(*scene);
        Values data;
        data.set("wave", static_cast<double>(wave));
        surface.startScene("GameScene", std::move(data));
        // Long enough for all forty enemies to fly in and settle.
        for (int i = 0; i < 900; ++i)
            frame();
    }

    // A frame with the fighter sweeping the field and firing in bursts, so shots are always in flight.
    void frame()
    {
        const long f = frameCount++;
        if (f % 120 == 0)
            surface.keyDown(f % 240 == 0 ? KeyCode::Left : KeyCode::Right);
        if (f % 120 == 100)
            surface.keyUp(f % 240 == 100 ? KeyCode::Left : KeyCode::Right);
        if (f % 10 == 0)
            surface.keyDown(KeyCode::Space);
        if (f % 10 == 1)
            surface.keyUp(KeyCode::Space);
        game->player.lives = std::max(game->player.lives, 2);
        clock.advance(FRAME_MS);
        surface.refresh(FRAME_MS);
    }

    // Sends every enemy back in its slot out again at once, on its own type's pattern, and a sortie every frame.
    void sendEveryoneDiving()
    {
        WaveSystem& waves = *game->waveSystem;
        waves.diveTimer = waves.diveInterval;
        for (Enemy& enemy : waves.enemies) {
            if (!enemy.alive || enemy.state != EnemyState::Holding)
                continue;
            const DivePlan plan = ordinaryDive(enemy, waves.waveNumber, waves.speedMultiplier, 1, game->player.x);
            enemy.startDive(plan.path, plan.speed);
        }
    }
};

void BM_GameFrame(benchmark::State& state)
{
    RunningGame run(true);
    for (auto _ : state)
        run.frame();
    std::size_t vertices = 0;
    for (const MeshLayer* layer : run.surface.layersInDrawOrder())
        vertices += layer->vertices().size();
    state.counters["vertices"] = double(vertices);
    state.counters["enemies"] = double(run.game->waveSystem->enemies.size());
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GameFrameEveryEnemyDiving(benchmark::State& state)
{
    RunningGame run(true, 18);
    for (int i = 0; i < 300; ++i) {
        run.sendEveryoneDiving();
        run.frame();
    }
    long out = 0;
    for (auto _ : state) {
        run.sendEveryoneDiving();
        run.frame();
        out += std::count_if(run.game->waveSystem->enemies.begin(), run.game->waveSystem->enemies.end(),
            [](const Enemy& e) { return e.alive && e.state != EnemyState::Holding; });
    }
    state.counters["enemies_out"] = double(out) / double(state.iterations());
    state.counters["enemy_shots"] = double(std::count_if(run.game->bulletManager.bullets.begin(),
        run.game->bulletManager.bullets.end(), [](const Bullet& b) { return b.alive && !b.isPlayer; }));
}
BENCHMARK(BM_GameFrameEveryEnemyDiving)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The saucer crossing and every power-up at once: rapid fire with fire held, shield, slow-down, magnetic shots and
// time freeze, each granted again before it runs out, and a new saucer as soon as one is gone. Magnetic rapid fire
// at a frozen formation empties it within seconds, and a frozen wave director never brings the next wave, so the
// settled formation is put back whenever ten more of it have been shot.
void BM_GameFrameSaucerAndEveryPowerUp(benchmark::State& state)
{
    RunningGame run(true);
    GameSceneTestApi& game = *run.game;
    const auto aliveIn = [](const std::vector<Enemy>& enemies) {
        return std::count_if(enemies.begin(), enemies.end(), [](const Enemy& e) { return e.alive; });
    };
    const std::vector<Enemy> formationInPlace = game.waveSystem->enemies;
    const auto aliveInPlace = aliveIn(formationInPlace);
    long restores = 0;
    const auto keepEverythingRunning = [&] {
        WaveSystem& waves = *game.waveSystem;
        if (aliveIn(waves.enemies) < aliveInPlace - 10 || waves.waveComplete) {
            waves.enemies = formationInPlace;
            waves.waveComplete = false;
            ++restores;
        }
        if (!game._ufo)
            game._ufo = Ufo::entering(run.frameCount % 2 == 0);
        if (game._rapidFireTimer < 1000)
            game.grantPowerUp(PowerUpKind::RapidFire);
        if (game._slowdownTimer < 1000)
            game.grantPowerUp(PowerUpKind::Slowdown);
        if (game._magnetTimer < 1000)
            game.grantPowerUp(PowerUpKind::Magnet);
        if (game._timeFreezeTimer < 1000)
            game.grantPowerUp(PowerUpKind::TimeFreeze);
        if (!game.player.shieldActive)
            game.grantPowerUp(PowerUpKind::Shield);
        run.surface.keyDown(KeyCode::Space);
    };
    for (int i = 0; i < 120; ++i) {
        keepEverythingRunning();
        run.frame();
    }
    for (auto _ : state) {
        keepEverythingRunning();
        run.frame();
    }
    std::size_t vertices = 0;
    for (const MeshLayer* layer : run.surface.layersInDrawOrder())
        vertices += layer->vertices().size();
    state.counters["vertices"] = double(vertices);
    state.counters["player_shots"] = double(game.bulletManager.playerBulletCount());
    state.counters["enemies_alive"] = double(aliveIn(game.waveSystem->enemies));
    state.counters["restores_per_1000"] = 1000.0 * double(restores) / double(state.iterations() + 120);
}
BENCHMARK(BM_GameFrameSaucerAndEveryPowerUp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GameSimulation(benchmark::State& state)
{
    RunningGame run(false);
    for (auto _ : state)
        run.frame();
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameSimulation)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
