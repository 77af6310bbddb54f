#include "runner/headless_runner.h"

#include "game/play/game_scene.h"
#include "host/host_frame.h"
#include "host/native_http_transport.h"
#include "host/replay_check.h"
#include "host/scores_client.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/offline_render.h"
#include "platform/base/random.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/offscreen_target.h"
#include "platform/render/png_writer.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_store.h"
#include "platform/store/file_key_value_store.h"
#include "platform/store/replacing_file.h"
#include "runner/input_script.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zb {
namespace {

// The display's phosphor persistence fades a pixel to nothing within a few dozen frames, so drawing the last
// 60 refreshes gives the same picture as drawing them all, at a fraction of the cost of software GL.
constexpr int kFramesDrawnBeforeScreenshot = 60;

// Audio frames rendered once the game has run for this long: the same rounding at every frame and for the
// length announced in the WAV header, so the two always meet.
std::uint64_t audioFramesAt(double seconds, int sampleRate)
{
    return static_cast<std::uint64_t>(std::llround(std::max(0.0, seconds) * sampleRate));
}

// GL for screenshots, made only when one is asked for: a context without a window and a framebuffer standing in for
// the window's game area.
struct Picture
{
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<OffscreenTarget> output;

    bool init(HostFrame& frame, OverlayQuality quality, std::string* error)
    {
        context = OffscreenContext::create(error);
        if (!context || !frame.initGl(true, quality, error))
            return false;
        output = OffscreenTarget::create(Renderer::kFrameWidth, Renderer::kFrameHeight, error);
        if (!output)
            return false;
        frame.prepare(output->framebuffer(), Renderer::kFrameWidth, Renderer::kFrameHeight, fullArea());
        return true;
    }

    static OverlayViewport fullArea() { return { 0, 0, Renderer::kFrameWidth, Renderer::kFrameHeight }; }

    void present(HostFrame& frame)
    {
        frame.present(output->framebuffer(), Renderer::kFrameWidth, Renderer::kFrameHeight, fullArea());
    }
};

void deliver(const ScriptedEvent& event, HostFrame& frame)
{
    switch (event.action) {
    case ScriptedAction::Key:
        frame.key(event.code, event.down);
        break;
    case ScriptedAction::PadButton:
        frame.game().pads().button(event.pad, event.button, event.down);
        break;
    case ScriptedAction::PadStick:
        frame.game().pads().stick(event.pad, event.x, event.y);
        break;
    case ScriptedAction::PadUnplug:
        frame.game().pads().unplug(event.pad);
        break;
    case ScriptedAction::Stall: // read by the run, which owns the frame times
        break;
    }
}

// The frames that come late, by frame, with their times in ms (the last stall line of a frame wins); every other
// frame takes the run's --dt.
std::map<int, double> stalledFrames(const InputScript& input)
{
    std::map<int, double> stalls;
    for (const ScriptedEvent& event : input.events)
        if (event.action == ScriptedAction::Stall)
            stalls[event.frame] = event.stallMs;
    return stalls;
}

// A headless run steps far faster than any network answers, so with a scores server it waits for the answers of
// each frame's requests before the next frame (at most kScoresWaitMs a frame): the same script then meets the same
// answers at the same frames, and a ticket asked for on the title is there before the script starts its game.
constexpr int kScoresWaitMs = 5000;

void settleScores(ScoresClient& scores, NativeHttpTransport& transport)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScoresWaitMs);
    scores.update();
    while (scores.busy()) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        transport.waitForAnswer(static_cast<int>(left));
        scores.update();
    }
}

std::int64_t wallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool writeReplay(const std::string& path, const Replay& replay)
{
    const std::vector<std::uint8_t> bytes = encodeReplay(replay);
    std::string error;
    if (bytes.empty()
        || !replaceFileContents(path, { reinterpret_cast<const char*>(bytes.data()), bytes.size() }, &error)) {
        std::fprintf(stderr, "zenoblast: %s\n", bytes.empty() ? "the replay could not be compressed" : error.c_str());
        return false;
    }
    return true;
}

bool writeScreenshot(const std::string& path, Picture& picture)
{
    std::string error;
    const std::vector<std::uint8_t> pixels = picture.output->readPixels();
    if (!writePng(path, Renderer::kFrameWidth, Renderer::kFrameHeight, pixels, &error)) {
        std::fprintf(stderr, "zenoblast: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool writeDump(const std::string& path, HostFrame& frame)
{
    std::string error;
    if (!replaceFileContents(path, frame.dumpState(), &error)) {
        std::fprintf(stderr, "zenoblast: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Plays a replay as it was recorded and checks its state hashes: 0 when all matched, 3 at the first that did not,
// 2 for a file that is not a replay this program can play.
int playReplay(const CommandLine& options)
{
    const char* path = options.replayFile.c_str();
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readReplayFile(options.replayFile, bytes, &error)) {
        std::fprintf(stderr, "zenoblast: cannot read the replay %s: %s\n", path, error.c_str());
        return 2;
    }
    Picture picture; // outlives the check's frame: its GL objects go while the context is current
    ReplayCheckOptions check;
    check.drawn = !options.screenshot.empty();
    if (check.drawn) {
        check.prepare = [&](HostFrame& frame, std::string* why) {
            OverlayQuality quality = OverlayQuality::Automatic;
            parseOverlayQuality(options.quality, &quality);
            if (picture.init(frame, quality, why))
                return true;
            *why = "no GL for the screenshot: " + *why;
            return false;
        };
        check.afterFrame = [&](HostFrame& frame, std::uint32_t step, std::uint32_t frames) {
            if (step + kFramesDrawnBeforeScreenshot >= frames)
                picture.present(frame);
        };
    }
    int status = 0;
    check.finished = [&](HostFrame& frame) {
        if (check.drawn && !writeScreenshot(options.screenshot, picture))
            status = 1;
        if (!options.dumpState.empty() && !writeDump(options.dumpState, frame))
            status = 1;
    };
    const ReplayVerdict verdict = checkReplay(bytes, check);
    switch (verdict.outcome) {
    case ReplayVerdict::Outcome::Unplayable:
        std::fprintf(stderr, "zenoblast: %s: %s\n", path, verdict.error.c_str());
        return 2;
    case ReplayVerdict::Outcome::HostFailed:
        std::fprintf(stderr, "zenoblast: %s\n", verdict.error.c_str());
        return 1;
    case ReplayVerdict::Outcome::Parted:
        std::printf("score %lld frame %u\n", static_cast<long long>(verdict.score), verdict.frames);
        std::fflush(stdout);
        std::fprintf(stderr,
            "zenoblast: %s: the game parted from its recording at second %d (recorded score %lld, played %lld)\n", path,
            *verdict.mismatchSecond, static_cast<long long>(verdict.header.finalScore),
            static_cast<long long>(verdict.score));
        return 3;
    case ReplayVerdict::Outcome::Matched:
        break;
    }
    std::printf("score %lld frame %u\n", static_cast<long long>(verdict.score), verdict.frames);
    std::fflush(stdout);
    return status;
}

} // namespace

int runHeadless(const CommandLine& options)
{
    if (!options.replayFile.empty())
        return playReplay(options);

    InputScript input;
    if (!options.inputFile.empty()) {
        std::string error;
        const std::optional<std::string> text = readInputScriptFile(options.inputFile, kMaxInputScriptBytes, &error);
        if (!text) {
            std::fprintf(
                stderr, "zenoblast: cannot read the input file %s: %s\n", options.inputFile.c_str(), error.c_str());
            return 2;
        }
        std::optional<InputScript> parsed = parseInputScript(*text, &error);
        if (!parsed) {
            std::fprintf(stderr, "zenoblast: %s: %s\n", options.inputFile.c_str(), error.c_str());
            return 2;
        }
        input = std::move(*parsed);
    }

    SeededRandom random = options.seed ? SeededRandom(*options.seed) : SeededRandom::fromOs();
    FileKeyValueStore store(
        options.storeDir.empty() ? FileKeyValueStore::defaultDirectory() : std::filesystem::path(options.storeDir));
    // Sound is rendered only when a file of it is asked for; otherwise the run is silent, as a machine without a
    // sound device is.
    AudioGraph audio;
    OfflineAudioOutput offlineOutput;
    NullAudioOutput silentOutput;
    const bool recordAudio = !options.audioOut.empty();
    AudioOutput& audioOutput = recordAudio ? static_cast<AudioOutput&>(offlineOutput) : silentOutput;
    const int frames = options.frames.value_or(1);
    const std::map<int, double> stalls = stalledFrames(input);
    const auto frameMs = [&](int step) {
        const auto stall = stalls.find(step);
        return stall == stalls.end() ? options.dtMs : stall->second;
    };
    double runMs = frames * options.dtMs;
    for (const auto& [step, ms] : stalls)
        if (step < frames)
            runMs += ms - options.dtMs;
    // The sound goes to the file as it is rendered: a long run would not fit in memory as floats.
    WavFileWriter wav;
    std::vector<float> block;
    std::uint64_t audioFramesWritten = 0;
    if (recordAudio) {
        const std::uint64_t total = audioFramesAt(runMs / 1000.0, audio.sampleRate());
        if (total > maxWavFrames(WavEncoding::Pcm16)) {
            std::fprintf(stderr,
                "zenoblast: --audio-out: %.0f s of sound is more than a WAV file holds (%.0f s); run fewer frames\n",
                static_cast<double>(total) / audio.sampleRate(),
                static_cast<double>(maxWavFrames(WavEncoding::Pcm16)) / audio.sampleRate());
            return 2;
        }
        if (!wav.open(options.audioOut, audio.sampleRate(), WavEncoding::Pcm16, total)) {
            std::fprintf(stderr, "zenoblast: %s\n", wav.error().c_str());
            return 1;
        }
    }
    Picture picture; // outlives the frame: the frame's GL objects go while its context is current
    HostFrame frame(random, store, audio, audioOutput, StartupOptions { options.scene == "ships" });
    // Read only (the window keeps replays; a headless run writes one only where --record says).
    ReplayStore replays(options.storeDir.empty() ? ReplayStore::defaultDirectory()
                                                 : std::filesystem::path(options.storeDir) / "replays");
    frame.setBestReplayKept(!replays.best().empty());
    std::optional<Replay> recorded;
    if (!options.recordFile.empty()) {
        frame.setRecording(true);
        // A recorded game starts from the seed itself, as a scores server's ticket asks, so the replay can be
        // submitted with a ticket that gave this seed.
        if (options.seed)
            frame.seedNextGame(*options.seed);
        frame.onReplayRecorded = [&recorded](Replay&& replay) { recorded = std::move(replay); };
    }
    // After --record's hook, which the client chains onto. Declared after the frame: it goes first, unhooking itself.
    std::unique_ptr<NativeHttpTransport> transport;
    std::unique_ptr<ScoresClient> scores;
    if (!options.scoresServer.empty()) {
        transport = std::make_unique<NativeHttpTransport>();
        scores = std::make_unique<ScoresClient>(options.scoresServer, *transport, store, wallClockMs);
        scores->attach(frame);
    }
    if (options.scene == "game" || options.scene == "demo")
        frame.startGame(options.wave, options.scene == "demo");

    const bool drawn = !options.screenshot.empty();
    if (drawn) {
        std::string error;
        OverlayQuality quality = OverlayQuality::Automatic;
        parseOverlayQuality(options.quality, &quality);
        if (!picture.init(frame, quality, &error)) {
            std::fprintf(stderr, "zenoblast: no GL for the screenshot: %s\n", error.c_str());
            return 1;
        }
    }

    std::size_t nextEvent = 0;
    bool audioFailed = false;
    double elapsedMs = 0;
    for (int step = 0; step < frames; ++step) {
        for (; nextEvent < input.events.size() && input.events[nextEvent].frame == step; ++nextEvent) {
            deliver(input.events[nextEvent], frame);
        }
        frame.advance(frameMs(step));
        if (scores)
            settleScores(*scores, *transport);
        elapsedMs += frameMs(step);
        if (recordAudio && !audioFailed) {
            const std::uint64_t due = audioFramesAt(elapsedMs / 1000.0, audio.sampleRate());
            if (due > audioFramesWritten) {
                const auto count = static_cast<std::size_t>(due - audioFramesWritten);
                block.resize(count * AudioGraph::CHANNELS);
                audio.render(block.data(), count);
                audioFramesWritten = due;
                // A failed write is reported once at the end; the run itself goes on to its other outputs.
                audioFailed = !wav.append(block);
            }
        }
        if (drawn && step >= frames - kFramesDrawnBeforeScreenshot)
            picture.present(frame);
    }

    int status = 0;
    if (drawn) {
        if (frames == 0)
            picture.present(frame);
        if (!writeScreenshot(options.screenshot, picture))
            status = 1;
    }
    if (recordAudio && !wav.finish()) {
        std::fprintf(stderr, "zenoblast: %s\n", wav.error().c_str());
        status = 1;
    }
    if (!options.dumpState.empty() && !writeDump(options.dumpState, frame))
        status = 1;
    frame.finishRecording(); // nothing without recording
    if (scores)
        settleScores(*scores, *transport); // a submission the last frame sent
    if (!options.recordFile.empty()) {
        if (!recorded) {
            std::fprintf(stderr, "zenoblast: --record: no game was played, so there is no replay to write\n");
            status = 1;
        } else if (!writeReplay(options.recordFile, *recorded)) {
            status = 1;
        }
    }
    return status;
}

} // namespace zb
