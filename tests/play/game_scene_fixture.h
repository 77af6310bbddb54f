#pragma once

#include "game/core/registry_keys.h"
#include "game/core/sound_player.h"
#include "game/play/game_scene.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"
#include "tests/support/game_scene_test_api.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace zb::test {

// A hum that counts its first stop, whether asked for or by dropping the handle.
class CountedHum final : public HeldSound
{
public:
    explicit CountedHum(int& stops)
        : m_stops(stops)
    {
    }
    ~CountedHum() override { stop(); }
    void stop() override
    {
        if (!m_stopped)
            ++m_stops;
        m_stopped = true;
    }

private:
    int& m_stops;
    bool m_stopped = false;
};

// Writes down every sound the game asks for.
class RecordingSoundPlayer final : public SoundPlayer
{
public:
    std::vector<Sound> played;
    int introPlays = 0;
    int introStops = 0;
    int humsStarted = 0;
    int humsStopped = 0; // first stop() of each hum; a dropped handle that was never stopped counts too

    void play(Sound sound) override { played.push_back(sound); }
    std::unique_ptr<HeldSound> playUfoFlying() override
    {
        ++humsStarted;
        return std::make_unique<CountedHum>(humsStopped);
    }
    void playIntro() override { ++introPlays; }
    void stopIntro() override { ++introStops; }

    int count(Sound sound) const
    {
        int n = 0;
        for (Sound s : played)
            n += s == sound;
        return n;
    }
};

// A seeded sequence that can be held at one value for a while, so a test can decide a draw made deep inside a frame
// (which power-up a saucer grants, which side it comes from) without counting the draws before it.
class HoldableRandom final : public Random
{
public:
    explicit HoldableRandom(std::uint64_t seed)
        : m_seeded(seed)
    {
    }
    std::optional<double> held; // answered by every draw while set

    double next() override { return held ? *held : m_seeded.next(); }

private:
    SeededRandom m_seeded;
};

// Stands in for the title screen, so leaving the game can be observed.
class StubTitleScene final : public Scene
{
public:
    StubTitleScene()
        : Scene("TitleScene")
    {
    }
    int starts = 0;
    void create() override { ++starts; }
};

// A surface with a manual clock, a seeded random source that can be held, a memory store and a recording sound player,
// holding the game scene and a stub title scene.
class GameHarness
{
public:
    static constexpr double FRAME_MS = 1000.0 / 60.0;

    ManualClock clock;
    HoldableRandom random;
    MemoryKeyValueStore store;
    RecordingSoundPlayer sounds;
    Surface surface { 768, 672, clock, random, store };
    GameScene* scene = nullptr;
    std::optional<GameSceneTestApi> game; // the scene's state, to set up a case and check it
    StubTitleScene* title = nullptr;

    explicit GameHarness(std::uint64_t seed = 1)
        : random(seed)
    {
        title = static_cast<StubTitleScene*>(&surface.addScene(std::make_unique<StubTitleScene>()));
        scene = static_cast<GameScene*>(&surface.addScene(std::make_unique<GameScene>()));
        game.emplace(*scene);
        surface.registry().set(kSoundEngineKey, static_cast<SoundPlayer*>(&sounds));
    }

    // Starts the game scene with the given start data; the first frame runs too.
    void start(Values data = {})
    {
        surface.startScene("GameScene", std::move(data));
        frame();
    }

    void frame(double ms = FRAME_MS)
    {
        clock.advance(ms);
        surface.refresh(ms);
    }

    void frames(int n, double ms = FRAME_MS)
    {
        for (int i = 0; i < n; ++i)
            frame(ms);
    }

    // Runs frames until the given time in s has passed.
    void runFor(double seconds, double ms = FRAME_MS) { frames(static_cast<int>(std::ceil(seconds * 1000 / ms)), ms); }

    // Down and up between two frames: a key-down event, but a press no frame sees.
    void press(int code)
    {
        surface.keyDown(code);
        surface.keyUp(code);
    }

    // Down for one frame.
    void tap(int code)
    {
        surface.keyDown(code);
        frame();
        surface.keyUp(code);
    }

    // The live bursts of the running game, in spawn order.
    std::span<const Explosion> bursts() const { return game->explosionRenderer->explosions(); }

    bool inGame() const { return surface.currentScene() == scene; }

    // What the collision tests do when an enemy shot reaches the fighter: the fighter's kill and the matching slot.
    void hitFighter()
    {
        Player& p = game->player;
        const bool dual = p.dualFighter, shield = p.shieldActive;
        if (p.kill()) {
            if (dual)
                game->collisionSystem.onDualHit();
            else
                game->collisionSystem.onPlayerHit();
        } else if (shield && !p.shieldActive) {
            game->collisionSystem.onShieldBreak();
        }
    }
};

class GameSceneTest : public testing::Test, public GameHarness
{
};

} // namespace zb::test
