/*
 * Plays a recorded replay back without a player and reports whether it reproduces the recording.
 * checkReplay first refuses bytes that do not decode, a simulation version other than this
 * program's, or more frames than maxFrames. It then builds a HostFrame on a memory store and
 * silent audio, lets the caller's prepare hook set it up, starts the replay and steps it once per
 * recorded frame, calling afterFrame each time. The verdict gathers the first mismatching second,
 * the frames played and, when the last scene is a game, its score and wave.
 */
#include "host/replay_check.h"

#include "game/core/simulation_version.h"
#include "game/play/game_scene.h"
#include "host/host_frame.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"

#include <utility>

namespace zb {

ReplayVerdict checkReplay(std::span<const std::uint8_t> bytes, const ReplayCheckOptions& options)
{
    ReplayVerdict verdict;
    ReplayReadResult read = decodeReplay(bytes);
    if (!read.replay) {
        verdict.error = read.error;
        return verdict;
    }
    verdict.header = read.replay->header;
    if (read.replay->header.simulationVersion != kSimulationVersion) {
        verdict.error = "recorded under simulation version " + std::to_string(read.replay->header.simulationVersion)
            + "; this program plays version " + std::to_string(kSimulationVersion);
        return verdict;
    }
    // Counted here because startReplay later moves the replay into the frame, and the loop must
    // still run over every recorded frame.
    const auto frames = static_cast<std::uint32_t>(read.replay->frames.size());
    if (options.maxFrames && frames > options.maxFrames) {
        verdict.error = "longer than any game accepted here (" + std::to_string(frames) + " frames)";
        return verdict;
    }
    // Summed from the recording itself, so it holds even when the played game parts from it.
    for (const ReplayFrame& frame : read.replay->frames)
        verdict.gameTimeUs += frame.dtUs;

    // Its own store: a replay's game over must not set anyone's high score, nor its keys change settings.
    SeededRandom random(read.replay->header.seed);
    MemoryKeyValueStore store;
    AudioGraph audio;
    NullAudioOutput silentOutput;
    // Nobody hears it: its sound has nothing to say (the scores server's log is JSON only), and the intro music is
    // not decoded for nothing.
    StartupOptions startup;
    startup.soundLog = [](std::string_view) {};
    startup.loadIntro = false;
    HostFrame frame(random, store, audio, silentOutput, startup);
    if (options.prepare && !options.prepare(frame, &verdict.error)) {
        verdict.outcome = ReplayVerdict::Outcome::HostFailed;
        return verdict;
    }
    frame.setGameDrawing(options.drawn);
    if (!frame.startReplay(std::move(*read.replay), ReplaySource::File, &verdict.error)) {
        verdict.outcome = ReplayVerdict::Outcome::HostFailed;
        return verdict;
    }
    for (std::uint32_t step = 0; step < frames; ++step) {
        const ReplayStepResult result = frame.replayStep();
        // Only the first mismatch is kept; play goes on to the end so that afterFrame sees every
        // frame.
        if (result.mismatchSecond && !verdict.mismatchSecond)
            verdict.mismatchSecond = result.mismatchSecond;
        if (options.afterFrame)
            options.afterFrame(frame, step, frames);
    }
    verdict.frames = static_cast<std::uint32_t>(frame.replayFrame());
    // Score and wave stay 0 unless the scene the replay ends on is a game.
    if (const auto* game = dynamic_cast<const GameScene*>(frame.surface().currentScene())) {
        const GameScene::Snapshot snapshot = game->snapshot();
        verdict.score = snapshot.score;
        verdict.wave = snapshot.wave;
    }
    verdict.outcome = verdict.mismatchSecond ? ReplayVerdict::Outcome::Parted : ReplayVerdict::Outcome::Matched;
    if (options.finished)
        options.finished(frame);
    return verdict;
}

} // namespace zb
