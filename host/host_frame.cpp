#include "host/host_frame.h"

#include "game/core/constants.h"
#include "game/core/display_mode.h"
#include "game/core/simulation_version.h"
#include "game/play/game_scene.h"
#include "host/state_dump.h"
#include "platform/base/random.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zb {
namespace {

// Hashes every second of game time: often enough to say where a replay parted, few enough (600 in ten minutes,
// 8 bytes each) to stay a fraction of the file.
constexpr std::uint64_t kCheckIntervalUs = 1000000;
// A frame time beyond this (an hour: a machine woken from sleep) is cut to it, so it fits the replay's 32 bits.
constexpr double kMaxFrameMs = 3600000;

std::string_view platformName()
{
#if defined(__EMSCRIPTEN__)
    return "web-wasm32";
#elif defined(__linux__) && defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

std::string_view sourceName(ReplaySource source)
{
    switch (source) {
    case ReplaySource::Best:
        return "best";
    case ReplaySource::File:
        return "file";
    case ReplaySource::Recording:
        return "recording";
    }
    return "file";
}

bool isRealGame(const Scene& scene, const Values& data)
{
    const bool* demo = data.get<bool>("demo");
    return scene.key() == GameScene::KEY && !(demo && *demo);
}

} // namespace

std::uint32_t frameTimeUs(double elapsedMs)
{
    return static_cast<std::uint32_t>(std::llround(std::clamp(elapsedMs, 0.0, kMaxFrameMs) * 1000));
}

struct HostFrame::Recorder
{
    Replay replay;
    std::vector<ReplayEvent> pending; // since the last frame, in order
    std::uint64_t elapsedUs = 0; // game time recorded so far
    std::uint64_t nextCheckUs = kCheckIntervalUs;
};

struct HostFrame::Player
{
    Replay replay;
    ReplaySource source = ReplaySource::File;
    std::size_t next = 0; // the next frame to run
    std::size_t nextCheck = 0; // the next of replay.checks
    std::uint64_t elapsedUs = 0; // game time played so far
    bool started = false; // the game scene has started
};

bool isGameKey(int code)
{
    return std::find(std::begin(kGameKeys), std::end(kGameKeys), code) != std::end(kGameKeys);
}

HostFrame::HostFrame(
    Random& random, KeyValueStore& store, AudioGraph& audio, AudioOutput& audioOutput, StartupOptions options)
    : m_seeded(dynamic_cast<SeededRandom*>(&random))
    , m_store(store)
    , m_game(m_clock, random, store, audio, audioOutput, options)
    , m_storedMode(store)
    , m_playedMode(m_playedModeStore)
{
    // Without an overlay the stored mode still reaches the game when the overlay would have (its CRT variants change
    // how it plays), so a run's state does not depend on whether anything is drawn.
    Surface& page = surface();
    page.after(OverlayPresenter::kCreationDelayMs, [this, &page] {
        if (!m_presenter && !m_player)
            publishShaderOverlay(page.registry(), &m_storedMode);
    });
    page.onSceneStarting = [this](Scene& scene, const Values& data) { onSceneStarting(scene, data); };
    page.onKeyPassed = [this](const KeyEvent& event) {
        if (m_recorder)
            m_recorder->pending.push_back({ ReplayEvent::Kind::Key, event.code, event.down, event.repeat });
    };
}

HostFrame::~HostFrame()
{
    surface().onSceneStarting = nullptr;
    surface().onKeyPassed = nullptr;
    releaseGl();
}

void HostFrame::startGame(int wave, bool demo)
{
    Values data;
    data.set("demo", demo);
    data.set("wave", static_cast<double>(wave));
    surface().startScene("GameScene", std::move(data));
}

void HostFrame::key(int code, bool down, bool repeat)
{
    code = m_game.gameKey(code);
    if (down)
        surface().keyDown(code, repeat);
    else
        surface().keyUp(code);
}

void HostFrame::releaseKeys()
{
    for (const int code : kGameKeys)
        if (surface().keyboard().addKey(code).isDown())
            surface().keyUp(code);
}

bool HostFrame::initGl(bool overlay, OverlayQuality quality, std::string* error)
{
    m_renderer = std::make_unique<Renderer>();
    if (!m_renderer->init(error)) {
        m_renderer.reset();
        return false;
    }
    if (overlay)
        m_presenter = std::make_unique<OverlayPresenter>(
            surface(), m_store,
            [this](GlShaderOverlay* made) {
                if (made && remembersAutomaticLight)
                    rememberAutomaticLight(*made);
                if (made && onOverlayMade)
                    onOverlayMade(*made);
                // A replay's game reads the recorded mode, not the overlay's: the overlay only shows it.
                if (m_player) {
                    if (made && made->getShaderName() != m_playedMode.getShaderName())
                        made->setShader(m_playedMode.getShaderName());
                    publishShaderOverlay(surface().registry(), &m_playedMode);
                }
                m_game.overlayReady(made);
            },
            quality);
    return true;
}

void HostFrame::rememberAutomaticLight(GlShaderOverlay& overlay)
{
    if (m_game.settings().automaticStartsLight)
        overlay.startLight();
    overlay.onTurnedLight = [this] {
        PlayerSettings settings = m_game.settings();
        settings.automaticStartsLight = true;
        m_game.applySettings(settings);
    };
}

void HostFrame::releaseGl()
{
    m_presenter.reset();
    m_renderer.reset();
}

void HostFrame::prepare(GlName target, int areaWidth, int areaHeight, OverlayViewport viewport)
{
    if (m_presenter)
        m_presenter->prepare(*m_renderer, target, areaWidth, areaHeight, viewport);
}

void HostFrame::advance(double elapsedMs)
{
    const std::uint32_t dtUs = frameTimeUs(elapsedMs);
    elapsedMs = dtUs / 1000.0;
    // Set by the page between frames and read in the update, so its value now is the one the frame reads. Looked up
    // only for a recording: a text-keyed lookup a frame was a few per cent of checking a replay.
    const std::optional<double> touchX = m_recorder ? surface().registry().number(kTouchXKey) : std::nullopt;
    m_clock.advance(elapsedMs);
    m_game.refresh(elapsedMs);
    ++m_frames;
    if (m_recorder)
        recordFrame(dtUs, touchX);
}

void HostFrame::setRecording(bool on)
{
    m_recordingOn = on;
    if (!on)
        finishRecording();
}

void HostFrame::pauseForFocusLoss()
{
    if (m_recorder)
        m_recorder->pending.push_back({ ReplayEvent::Kind::FocusPause, 0, true, false });
    m_game.pauseForFocusLoss();
}

void HostFrame::onSceneStarting(Scene& scene, const Values& data)
{
    // The game being recorded is left (for the title, or for a new game): it ends at its last frame, whose state
    // the scene still holds until it shuts down just after this.
    if (m_recorder)
        if (const auto* game = dynamic_cast<const GameScene*>(surface().currentScene()))
            finishRecordingAt(*game);
    m_recorder.reset();
    if (auto* game = dynamic_cast<GameScene*>(&scene))
        game->setDrawingEnabled(m_gameDrawing);
    if (!isRealGame(scene, data))
        return;
    if (m_player && !m_player->started) {
        m_player->started = true;
        m_seeded->setState(m_player->replay.header.randomState);
        return;
    }
    if (m_nextGameSeed && m_seeded && !m_player) {
        *m_seeded = SeededRandom(*m_nextGameSeed);
        m_nextGameSeed.reset();
    }
    if (!m_recordingOn || m_player || !m_seeded)
        return;
    m_recorder = std::make_unique<Recorder>();
    ReplayHeader& header = m_recorder->replay.header;
    header.simulationVersion = kSimulationVersion;
    header.seed = m_seeded->seed();
    header.randomState = m_seeded->state();
    header.startWave = static_cast<int>(data.number("wave").value_or(1));
    header.platform = platformName();
    // Keys held as the game starts (the start key itself, a steering key) count as held, not pressed, in the game's
    // first frame: the scene start forgets presses. The replay starts them held the same way.
    header.heldKeys = surface().keyboard().heldCodes();
}

void HostFrame::recordFrame(std::uint32_t dtUs, std::optional<double> touchX)
{
    const auto* game = dynamic_cast<const GameScene*>(surface().currentScene());
    if (!game)
        return;
    Recorder& rec = *m_recorder;
    ReplayFrame frame;
    frame.dtUs = dtUs;
    frame.events = std::move(rec.pending);
    rec.pending.clear();
    frame.touchX = touchX;
    frame.crt = isCrtMode(surface().registry().pointer<DisplayModeSource>(kShaderOverlayKey));
    rec.replay.frames.push_back(std::move(frame));
    rec.elapsedUs += dtUs;
    if (rec.elapsedUs >= rec.nextCheckUs) {
        rec.replay.checks.push_back({ static_cast<std::uint32_t>(rec.replay.frames.size() - 1), gameStateHash(*game) });
        rec.nextCheckUs = (rec.elapsedUs / kCheckIntervalUs + 1) * kCheckIntervalUs;
    }
    if (game->isGameOver()) {
        finishRecordingAt(*game);
        m_recorder.reset();
    }
}

void HostFrame::finishRecording()
{
    if (!m_recorder)
        return;
    if (const auto* game = dynamic_cast<const GameScene*>(surface().currentScene()))
        finishRecordingAt(*game);
    m_recorder.reset();
}

void HostFrame::finishRecordingAt(const GameScene& game)
{
    Replay replay = std::move(m_recorder->replay);
    if (replay.frames.empty())
        return;
    const GameScene::Snapshot snapshot = game.snapshot();
    replay.header.finalScore = snapshot.score;
    replay.header.finalWave = snapshot.wave;
    replay.header.frameCount = static_cast<std::uint32_t>(replay.frames.size());
    replay.header.finalHash = gameStateHash(game);
    replay.header.date = static_cast<std::int64_t>(std::time(nullptr));
    if (onReplayRecorded)
        onReplayRecorded(std::move(replay));
}

bool HostFrame::startReplay(Replay replay, ReplaySource source, std::string* error)
{
    if (!m_seeded) {
        *error = "this host's random source cannot be set to a replay's";
        return false;
    }
    finishRecording();
    m_player = std::make_unique<Player>();
    m_player->source = source;
    // Held keys go down now, before the scene start forgets presses: held, not pressed, as when it was recorded.
    releaseKeys();
    for (const int code : replay.header.heldKeys)
        surface().passKey({ code, true, false });
    const int wave = replay.header.startWave;
    m_player->replay = std::move(replay);
    publishShaderOverlay(surface().registry(), &m_playedMode);
    startGame(wave);
    return true;
}

void HostFrame::applyPlayedDisplayMode(bool crt)
{
    const std::string_view mode = crt ? kCrtDisplayMode : kVectorDisplayMode;
    m_playedMode.setShader(mode);
    // The picture follows the recorded mode too, while the game reads it from the played mode alone.
    // (Set only on a change: setting it stores it, and the replay's own store should not fill up for nothing.)
    if (GlShaderOverlay* shown = overlay(); shown && shown->getShaderName() != mode)
        shown->setShader(mode);
    publishShaderOverlay(surface().registry(), &m_playedMode);
}

ReplayStepResult HostFrame::replayStep()
{
    ReplayStepResult result;
    if (!m_player || m_player->next >= m_player->replay.frames.size())
        return result;
    Player& player = *m_player;
    const ReplayFrame& frame = player.replay.frames[player.next];
    // Set on a change only: most frames repeat the one before, and a check runs tens of thousands of them.
    if (player.next == 0 || frame.crt != player.replay.frames[player.next - 1].crt)
        applyPlayedDisplayMode(frame.crt);
    if (player.next == 0 || frame.touchX != player.replay.frames[player.next - 1].touchX)
        surface().registry().set(kTouchXKey, frame.touchX);
    for (const ReplayEvent& event : frame.events) {
        switch (event.kind) {
        case ReplayEvent::Kind::Key:
            surface().passKey({ event.code, event.down, event.repeat });
            break;
        case ReplayEvent::Kind::FocusPause:
            m_game.pauseForFocusLoss();
            break;
        }
    }
    advance(frame.dtUs / 1000.0);
    result.ran = true;
    const std::size_t index = player.next++;
    player.elapsedUs += frame.dtUs;
    const auto second = static_cast<int>(player.elapsedUs / kCheckIntervalUs);
    const auto* game = dynamic_cast<const GameScene*>(surface().currentScene());
    std::optional<std::uint64_t> hash;
    auto stateHash = [&] {
        if (!hash)
            hash = game ? gameStateHash(*game) : 0;
        return *hash;
    };
    const std::vector<ReplayCheck>& checks = player.replay.checks;
    if (player.nextCheck < checks.size() && checks[player.nextCheck].frame == index) {
        if (stateHash() != checks[player.nextCheck].hash)
            result.mismatchSecond = second;
        ++player.nextCheck;
    }
    if (player.next == player.replay.frames.size() && !result.mismatchSecond
        && stateHash() != player.replay.header.finalHash)
        result.mismatchSecond = static_cast<int>((player.elapsedUs + kCheckIntervalUs - 1) / kCheckIntervalUs);
    return result;
}

const Replay* HostFrame::replay() const
{
    return m_player ? &m_player->replay : nullptr;
}

int HostFrame::replayFrame() const
{
    return m_player ? static_cast<int>(m_player->next) : 0;
}

void HostFrame::present(GlName target, int areaWidth, int areaHeight, OverlayViewport viewport)
{
    if (!m_renderer)
        return;
    m_renderer->drawFrame(surface().displayList(), surface().textures(), GameConstants.COLORS.BG);
    // The Preferences apply at once: the overlay follows the setting from this frame on.
    if (GlShaderOverlay* made = overlay())
        made->setReduceFlashing(m_game.settings().reduceFlashing);
    if (m_presenter)
        m_presenter->show(*m_renderer, target, areaWidth, areaHeight, m_clock.nowMs() / 1000.0, viewport);
    else if (viewport.width > 0 && viewport.height > 0)
        m_renderer->present(target, viewport.x, viewport.y, viewport.width, viewport.height);
}

ShaderOverlay& HostFrame::displayMode()
{
    if (m_presenter && m_presenter->overlay())
        return *m_presenter->overlay();
    return m_storedMode;
}

bool HostFrame::lightDisplay()
{
    return m_presenter && m_presenter->overlay() && m_presenter->overlay()->lightActive();
}

std::string HostFrame::dumpState()
{
    ReplayDumpInfo info;
    info.bestReplayKept = m_bestReplayKept;
    if (m_player)
        info.playing = ReplayDumpInfo::Playing { sourceName(m_player->source), replayFrame(),
            static_cast<int>(m_player->replay.frames.size()) };
    return zb::dumpState(surface(), m_frames, info);
}

} // namespace zb
