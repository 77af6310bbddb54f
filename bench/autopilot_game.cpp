/*
 * Plays up to twenty games through the attract mode's autopilot, one per seed from 1, each
 * recorded as a replay, and returns the longest, stopping early once one reaches ten minutes of
 * frames. Each seed gets a fresh host frame with an in-memory store, silent audio output and
 * drawing off, and a pilot seeded from the seed times 7919. Each frame, the pilot reads the game
 * scene's snapshot, Hands turns its wishes into key events, and then the frame advances.
 */
#include "bench/autopilot_game.h"

#include "game/front/demo_ai.h"
#include "game/play/game_scene.h"
#include "host/host_frame.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/keyboard.h"

#include <optional>

namespace zb {
namespace {

constexpr double kFrameMs = 1000.0 / 60;

// Keys as a player's hands would give them: a change of direction or of the fire button is a release and a press.
struct Hands
{
    int dir = 0;
    bool fire = false;

    // Key events go out only on a change: going from left to right sends a Left release, then a
    // Right press, and a held direction sends nothing.
    void follow(HostFrame& frame, DemoInput input)
    {
        if (input.inputDir != dir) {
            if (dir)
                frame.key(dir < 0 ? KeyCode::Left : KeyCode::Right, false);
            if (input.inputDir)
                frame.key(input.inputDir < 0 ? KeyCode::Left : KeyCode::Right, true);
            dir = input.inputDir;
        }
        if (input.shouldFire != fire) {
            frame.key(KeyCode::Space, input.shouldFire);
            fire = input.shouldFire;
        }
    }
};

} // namespace

Replay recordAutopilotGame()
{
    std::optional<Replay> longest;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SeededRandom random(seed);
        SeededRandom pilotRandom(seed * 7919);
        DemoAI pilot(pilotRandom);
        MemoryKeyValueStore store;
        AudioGraph audio;
        NullAudioOutput output;
        HostFrame frame(random, store, audio, output);
        std::optional<Replay> recorded;
        frame.onReplayRecorded = [&recorded](Replay&& replay) { recorded = std::move(replay); };
        frame.setRecording(true);
        // Started from the seed itself, as a scores server's ticket asks, so the server's figures can use it.
        frame.seedNextGame(seed);
        frame.setGameDrawing(false);
        frame.startGame(1);
        Hands hands;
        // Ends early once the game is over and its replay has come back through the callback.
        for (int i = 0; i < kTenMinutesOfFrames && !recorded; ++i) {
            // The pilot steers only while the game scene is current; other scenes just advance.
            if (const auto* game = dynamic_cast<const GameScene*>(frame.surface().currentScene())) {
                const GameScene::Snapshot s = game->snapshot();
                hands.follow(frame, pilot.update(kFrameMs / 1000, s.player, s.enemies, s.shots));
            }
            frame.advance(kFrameMs);
        }
        frame.finishRecording();
        // Only a strictly longer replay replaces the kept one, so on a tie the earlier seed's game
        // stays.
        if (recorded && (!longest || recorded->frames.size() > longest->frames.size()))
            longest = std::move(recorded);
        if (longest && longest->frames.size() >= kTenMinutesOfFrames)
            break;
    }
    return *longest;
}

} // namespace zb
