// The same seed, frame times and keys play the same game in every build: the real host (title, attract-mode demos
// with their autopilot, then a real game over several waves) runs for minutes of game time, and the game's state,
// hashed to the bit along the way, is pinned. The native and the WebAssembly unit tests pin the same numbers, so a
// difference between the platforms' arithmetic or maths libraries fails one of them. A replay recorded in one build
// must play out the same in the other; this is what keeps it so.

#include "game/core/simulation_version.h"
#include "game/front/demo_ai.h"
#include "game/host/startup.h"
#include "game/play/game_scene.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "tests/support/game_scene_test_api.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace zb {
namespace {

constexpr double FRAME_MS = 1000.0 / 60.0;

// FNV-1a over the bytes of each value: doubles by their bits, so a difference in the last place counts.
class StateHash
{
public:
    void add(double v)
    {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        add(b);
    }
    void add(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (v >> (8 * i)) & 0xff;
            m_hash *= 1099511628211ULL;
        }
    }
    void add(long long v) { add(static_cast<std::uint64_t>(v)); }
    void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    void add(bool v) { add(static_cast<std::uint64_t>(v)); }
    void add(std::string_view text)
    {
        add(static_cast<std::uint64_t>(text.size()));
        for (const char c : text) {
            m_hash ^= static_cast<unsigned char>(c);
            m_hash *= 1099511628211ULL;
        }
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 1469598103934665603ULL;
};

// Everything the game's rules move: the fighter, every enemy with its progress along its path, the shots, the
// captured ships, the saucer, the score and the timers.
void addGameState(GameSceneTestApi& game, StateHash& h)
{
    const Player& p = game.player;
    h.add(p.x), h.add(p.y), h.add(p.alive), h.add(p.lives), h.add(p.dualFighter), h.add(p.captured);
    h.add(p.shieldActive), h.add(p.invulnerable);
    h.add(game.score), h.add(game.riskMultiplier), h.add(game.riskBuildTimer), h.add(game.gameOver);
    h.add(game._ufoTimer), h.add(game._rapidFireTimer), h.add(game._slowdownTimer), h.add(game._magnetTimer);
    h.add(game._timeFreezeTimer), h.add(game._freezeTimer);
    if (const WaveSystem* waves = game.waveSystem.get()) {
        h.add(waves->waveNumber), h.add(waves->isChallenge), h.add(waves->diveTimer);
        for (const Enemy& e : waves->enemies) {
            h.add(e.typeName()), h.add(e.stateName()), h.add(e.alive), h.add(e.hp);
            h.add(e.x), h.add(e.y), h.add(e.z), h.add(e.entranceT), h.add(e.diveT), h.add(e.tractorT);
            h.add(e.spinAngle), h.add(e.beamTimer);
        }
        for (const auto& ship : waves->capturedShips)
            if (ship)
                h.add(ship->stateName()), h.add(ship->x), h.add(ship->y), h.add(ship->alive);
    }
    for (const Bullet& b : game.bulletManager.bullets)
        h.add(b.x), h.add(b.y), h.add(b.z), h.add(b.vx), h.add(b.vy), h.add(b.isPlayer), h.add(b.alive);
    if (game._ufo)
        h.add(game._ufo->x), h.add(game._ufo->y), h.add(game._ufo->speed), h.add(game._ufo->alive);
}

struct Outcome
{
    std::uint64_t hash;
    int demos; // demo games the attract mode played
    int wave; // the wave the real game reached
    long long score; // the real game's
};

// Minutes of the attract mode left alone (title, demo, title, ...), then a real game from the given wave, played
// through key events by an autopilot of its own (the demo's, on a random source of its own) with its ships topped
// up, so it runs through wave after wave. The state is hashed every half second of a game, so a run that parts
// from the pinned one early cannot meet it again by chance. Drawing is left out: it is the same code in every
// build, but not the game's state, and it would make the run ten times as long.
Outcome playEverywhere(std::uint64_t seed, int startWave, int attractFrames, int gameFrames)
{
    ManualClock clock;
    SeededRandom random(seed);
    MemoryKeyValueStore store;
    AudioGraph audio;
    NullAudioOutput silent;
    GameHost host(clock, random, store, audio, silent, StartupOptions {});
    Surface& surface = host.surface();
    StateHash h;
    Outcome out {};
    std::optional<GameSceneTestApi> game;
    const Scene* previous = nullptr;
    const auto frame = [&](long f) {
        clock.advance(FRAME_MS);
        host.refresh(FRAME_MS);
        Scene* scene = surface.currentScene();
        if (scene != previous) {
            h.add(scene->key());
            if (scene->key() == GameScene::KEY) {
                static_cast<GameScene*>(scene)->setDrawingEnabled(false);
                game.emplace(*static_cast<GameScene*>(scene));
                out.demos += game->isDemo();
            } else {
                game.reset();
            }
            previous = scene;
        }
        if (game && f % 30 == 0)
            addGameState(*game, h);
    };
    long f = 0;
    for (; f < attractFrames; ++f)
        frame(f);

    Values data;
    data.set("wave", static_cast<double>(startWave));
    surface.startScene("GameScene", std::move(data));
    SeededRandom pilotRandom(seed + 100);
    DemoAI pilot(pilotRandom);
    DemoInput held;
    const auto hold = [&](bool was, bool now, int key) {
        if (now && !was)
            surface.keyDown(key);
        if (was && !now)
            surface.keyUp(key);
    };
    for (long g = 0; g < gameFrames; ++g, ++f) {
        if (game) {
            game->player.lives = std::max(game->player.lives, 2);
            const DemoInput in
                = pilot.update(FRAME_MS / 1000, game->player, game->waveSystem->enemies, game->bulletManager.bullets);
            hold(held.inputDir < 0, in.inputDir < 0, KeyCode::Left);
            hold(held.inputDir > 0, in.inputDir > 0, KeyCode::Right);
            hold(held.shouldFire, in.shouldFire, KeyCode::Space);
            held = in;
        }
        frame(f);
    }
    if (game) {
        addGameState(*game, h);
        out.wave = game->waveSystem ? game->waveSystem->waveNumber : 0;
        out.score = game->score;
    }
    out.hash = h.value();
    return out;
}

struct Pin
{
    std::uint64_t seed;
    int startWave; // of the real game
    std::uint64_t hash; // the same in the native and the WebAssembly build
};

class SameGameEverywhere : public testing::TestWithParam<Pin>
{
};

// A changed number here means the game plays differently: in every build alike (then the rules changed: raise
// kSimulationVersion, so replays recorded before are refused, and pin the new numbers), or in one build only
// (then something platform-dependent reached the game's state: find it, do not re-pin).
TEST_P(SameGameEverywhere, MinutesOfDemosAndARealGamePlayTheSameInEveryBuild)
{
    static_assert(kSimulationVersion == 2, "the pins below are the games of simulation version 2");
    const Pin pin = GetParam();
    const Outcome out = playEverywhere(pin.seed, pin.startWave, 3 * 60 * 60, 5 * 60 * 60);
    std::printf("seed %llu: %d demos, then a real game to wave %d with %lld points; state hash %llu\n",
        static_cast<unsigned long long>(pin.seed), out.demos, out.wave, out.score,
        static_cast<unsigned long long>(out.hash));
    EXPECT_GE(out.demos, 5);
    EXPECT_GE(out.wave, pin.startWave + 3);
    EXPECT_EQ(out.hash, pin.hash);
}

INSTANTIATE_TEST_SUITE_P(Pinned, SameGameEverywhere,
    testing::Values(Pin { 1, 1, 148774096653742799ULL }, Pin { 2, 5, 4091945095278070279ULL },
        Pin { 3, 12, 11594297847087712784ULL }),
    [](const testing::TestParamInfo<Pin>& param) { return "Seed" + std::to_string(param.param.seed); });

} // namespace
} // namespace zb
