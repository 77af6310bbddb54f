#include "host/host_frame.h"

#include "game/core/constants.h"
#include "game/core/display_mode.h"
#include "game/core/registry_keys.h"
#include "game/core/simulation_version.h"
#include "game/play/game_scene.h"
#include "host/state_dump.h"
#include "platform/base/random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    case ReplaySource::World:
        return "world";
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
    std::optional<int> parted; // the first second whose hash differed from the recording's
    // Paced playback.
    bool attract = false; // the title's attract mode: any key leaves
    int speed = 1; // one of kReplaySpeeds
    bool paused = false;
    double owedUs = 0; // display time times the speed not yet spent on recorded frames (us)
    double endHeldMs = 0; // display time since the last recorded frame ran (ms)
    std::string modeBefore; // the display mode shown before the replay, shown again after it
};

bool isGameKey(int code)
{
    return std::find(std::begin(kGameKeys), std::end(kGameKeys), code) != std::end(kGameKeys);
}

HostFrame::HostFrame(
    Random& random, KeyValueStore& store, AudioGraph& audio, AudioOutput& audioOutput, StartupOptions options)
    : m_seeded(dynamic_cast<SeededRandom*>(&random))
    , m_store(store)
    , m_gameStore(store)
    , m_game(m_clock, random, m_gameStore, audio, audioOutput, options)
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
    page.registry().set(kAttractReplayKey, std::function<bool()>([this] { return startAttractReplay(); }));
    page.registry().set(kInitialsEnteredKey, std::function<void(const std::string&)>([this](const std::string& name) {
        // A replay's game enters initials too (its letters are taken when it is left); they are not the player's.
        if (!m_player && !m_gameStore.shielded() && onInitialsEntered)
            onInitialsEntered(name);
    }));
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
    // A replay's game hears only its recorded keys. M (the sound) is the page's own; Escape in full screen is the
    // window's, which takes it before anything else sees it.
    const FullScreenHandling* fullScreen = m_game.shellLink() ? m_game.shellLink()->fullScreen() : nullptr;
    if (m_player && code != KeyCode::M && !(code == KeyCode::Escape && fullScreen && fullScreen->isFullScreen())) {
        replayKey(code, down, repeat);
        return;
    }
    if (down)
        surface().keyDown(code, repeat);
    else
        surface().keyUp(code);
}

void HostFrame::touchKey(int code, bool down)
{
    if (down)
        surface().keyDown(code, false, Surface::KeySource::Touch);
    else
        surface().keyUp(code, Surface::KeySource::Touch);
}

void HostFrame::releaseKeys()
{
    for (const int code : kGameKeys)
        if (surface().keyboard().addKey(code).isDown())
            surface().keyUp(code);
}

void HostFrame::releaseGl()
{
    m_presenter = nullptr;
    m_renderer = nullptr;
    m_gl.reset();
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
    if (scene.key() == "TitleScene" && onTitleStarting)
        onTitleStarting();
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

bool HostFrame::startReplay(Replay replay, ReplaySource source, std::string* error, bool attract)
{
    if (!m_seeded) {
        *error = "this host's random source cannot be set to a replay's";
        return false;
    }
    if (replay.header.simulationVersion != kSimulationVersion) {
        *error = "recorded under simulation version " + std::to_string(replay.header.simulationVersion)
            + "; this program plays version " + std::to_string(kSimulationVersion);
        return false;
    }
    finishRecording();
    // A replay started over another one returns to the mode shown before the first.
    std::string modeBefore = m_player ? m_player->modeBefore : std::string(displayMode().getShaderName());
    m_player = std::make_unique<Player>();
    m_player->source = source;
    m_player->attract = attract;
    m_player->modeBefore = std::move(modeBefore);
    m_gameStore.setShielded(true);
    // Held keys go down now, before the scene start forgets presses: held, not pressed, as when it was recorded.
    releaseKeys();
    // The pads control the playback, as the keys do; what they held is let go of here.
    m_game.pads().divert([this](PadButton button, bool down) { replayPadButton(button, down); });
    for (const int code : replay.header.heldKeys)
        surface().passKey({ code, true, false });
    const int wave = replay.header.startWave;
    m_player->replay = std::move(replay);
    publishShaderOverlay(surface().registry(), &m_playedMode);
    startGame(wave);
    return true;
}

bool HostFrame::startAttractReplay()
{
    std::optional<Replay> world = worldBestReplay ? worldBestReplay() : std::nullopt;
    const bool local = m_bestReplayKept && bestReplay;
    if (!world && !local)
        return false;
    const bool worldsTurn = world && (!local || m_attractReplays % 2 == 1);
    ++m_attractReplays;
    std::optional<Replay> best = worldsTurn ? std::move(world) : bestReplay();
    std::string error;
    if (!best || !startReplay(std::move(*best), worldsTurn ? ReplaySource::World : ReplaySource::Best, &error, true)) {
        if (!error.empty())
            std::fprintf(stderr, "[REPLAY] the best replay cannot be shown: %s\n", error.c_str());
        return false;
    }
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
    result.framesRun = 1;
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
            m_game.passRecordedKey({ event.code, event.down, event.repeat });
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
    if (result.mismatchSecond && !player.parted)
        player.parted = result.mismatchSecond;
    return result;
}

ReplayStepResult HostFrame::advanceReplay(double elapsedMs)
{
    ReplayStepResult result = runDueReplayFrames(elapsedMs);
    showReplayLabel();
    return result;
}

ReplayStepResult HostFrame::runDueReplayFrames(double elapsedMs)
{
    ReplayStepResult result;
    if (!m_player)
        return result;
    if (m_player->paused) {
        // Nothing runs, but the pads are still read: their Start resumes and their B leaves.
        m_game.pollInput();
        return result;
    }
    Player& player = *m_player;
    const double displayMs = std::clamp(elapsedMs, 0.0, kReplayCatchUpMs);
    const std::vector<ReplayFrame>& frames = player.replay.frames;
    if (player.next == frames.size()) {
        player.endHeldMs += displayMs;
        if (player.endHeldMs >= kReplayEndHoldMs) {
            leaveReplay();
            result.left = true;
        } else {
            advance(displayMs);
        }
        return result;
    }
    player.owedUs += displayMs * 1000 * player.speed;
    std::size_t due = player.next;
    for (double owed = player.owedUs; due < frames.size() && frames[due].dtUs <= owed; ++due)
        owed -= frames[due].dtUs;
    while (m_player && player.next < due) {
        player.owedUs -= frames[player.next].dtUs;
        // Frames the display will not show are not drawn; their state is the same either way.
        if (auto* game = dynamic_cast<GameScene*>(surface().currentScene()))
            game->setDrawingEnabled(m_gameDrawing && player.next + 1 == due);
        const ReplayStepResult step = replayStep();
        result.ran = true;
        ++result.framesRun;
        if (step.mismatchSecond && !result.mismatchSecond)
            result.mismatchSecond = step.mismatchSecond;
    }
    if (auto* game = dynamic_cast<GameScene*>(surface().currentScene()))
        game->setDrawingEnabled(m_gameDrawing);
    // What is owed beyond the last frame is not kept: the hold after it runs on the display's own time, with nothing
    // held (a start key held at the end would otherwise take the finished game to the title by itself).
    if (player.next == frames.size()) {
        player.owedUs = 0;
        releaseRecordedKeys();
    }
    return result;
}

void HostFrame::setReplaySpeed(int speed)
{
    if (m_player && std::find(std::begin(kReplaySpeeds), std::end(kReplaySpeeds), speed) != std::end(kReplaySpeeds))
        m_player->speed = speed;
    showReplayLabel();
}

int HostFrame::replaySpeed() const
{
    return m_player ? m_player->speed : 1;
}

void HostFrame::setReplayPaused(bool paused)
{
    if (m_player)
        m_player->paused = paused;
    showReplayLabel();
}

bool HostFrame::replayPaused() const
{
    return m_player && m_player->paused;
}

bool HostFrame::replayEnded() const
{
    return m_player && m_player->next == m_player->replay.frames.size();
}

void HostFrame::leaveReplay()
{
    if (!m_player)
        return;
    const std::string modeBefore = std::move(m_player->modeBefore);
    m_player.reset();
    m_game.pads().divert({});
    releaseRecordedKeys();
    // The replay's game still writes as it goes (a score table row entered with the letters shown), so the shield
    // goes once it has shut down, before the title reads the player's best score.
    if (surface().currentScene())
        surface().addSceneShutdownHandler([this] { m_gameStore.setShielded(m_player != nullptr); });
    else
        m_gameStore.setShielded(false);
    // The game reads the player's mode again; the picture shows it again.
    if (GlShaderOverlay* shown = overlay()) {
        if (shown->getShaderName() != modeBefore)
            shown->setShader(modeBefore);
        publishShaderOverlay(surface().registry(), shown);
    } else if (!m_presenter) {
        publishShaderOverlay(surface().registry(), &m_storedMode);
    }
    surface().startScene("TitleScene");
}

void HostFrame::releaseRecordedKeys()
{
    // Held through passKey, as recorded, so they are let go of the same way.
    for (const int code : kGameKeys)
        if (surface().keyboard().addKey(code).isDown())
            surface().passKey({ code, false, false });
    surface().registry().set(kTouchXKey, std::optional<double>());
}

std::string HostFrame::replayLabel() const
{
    if (!m_player)
        return {};
    std::string label = "REPLAY";
    // The attract mode's and the menu's best game says what it is worth; any other replay keeps its ending.
    if (m_player->source == ReplaySource::Best)
        label += "  BEST " + std::to_string(m_player->replay.header.finalScore);
    else if (m_player->source == ReplaySource::World)
        label += "  WORLD BEST " + std::to_string(m_player->replay.header.finalScore);
    if (m_player->speed != 1)
        label += "  " + std::to_string(m_player->speed) + "X";
    if (m_player->paused)
        label += "  PAUSED";
    return label;
}

void HostFrame::showReplayLabel()
{
    if (auto* game = dynamic_cast<GameScene*>(surface().currentScene()))
        game->showReplayLabel(replayLabel());
}

void HostFrame::replayKey(int code, bool down, bool repeat)
{
    if (!down || repeat)
        return;
    if (m_player->attract) {
        // As a demo ends on any key: the title comes back, and its start cooldown keeps this key from starting a game.
        leaveReplay();
        return;
    }
    switch (code) {
    case KeyCode::Q:
        leaveReplay();
        break;
    case KeyCode::Escape:
        // As in the game's pause: Escape pauses, and a second Escape from the pause leaves.
        if (m_player->paused)
            leaveReplay();
        else
            m_player->paused = true;
        break;
    case KeyCode::P:
    case KeyCode::Pause:
    case KeyCode::Space:
        m_player->paused = !m_player->paused;
        break;
    case KeyCode::Enter:
        if (replayEnded())
            leaveReplay();
        break;
    case KeyCode::Right: {
        // Faster: 1x, 2x, 4x, and round to 1x again.
        const auto* at = std::find(std::begin(kReplaySpeeds), std::end(kReplaySpeeds), m_player->speed);
        m_player->speed = (at + 1 == std::end(kReplaySpeeds)) ? kReplaySpeeds[0] : at[1];
        break;
    }
    case KeyCode::Left: {
        const auto* at = std::find(std::begin(kReplaySpeeds), std::end(kReplaySpeeds), m_player->speed);
        m_player->speed = at == std::begin(kReplaySpeeds) ? at[0] : at[-1];
        break;
    }
    default:
        break;
    }
    showReplayLabel();
}

void HostFrame::replayPadButton(PadButton button, bool down)
{
    // A pad's buttons as the playback keys: Start and A pause and resume, the d-pad's Right and Left are faster and
    // slower, B and Back leave. In the attract mode any button leaves (replayKey takes any key there).
    int code = 0;
    switch (button) {
    case PadButton::Start:
    case PadButton::South:
        code = KeyCode::P;
        break;
    case PadButton::DpadRight:
        code = KeyCode::Right;
        break;
    case PadButton::DpadLeft:
        code = KeyCode::Left;
        break;
    case PadButton::East:
    case PadButton::Back:
        code = KeyCode::Q;
        break;
    case PadButton::West:
    case PadButton::DpadUp:
    case PadButton::DpadDown:
        break;
    }
    if (m_player)
        replayKey(code, down, false);
}

const Replay* HostFrame::replay() const
{
    return m_player ? &m_player->replay : nullptr;
}

int HostFrame::replayFrame() const
{
    return m_player ? static_cast<int>(m_player->next) : 0;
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
    if (m_player) {
        const auto* game = dynamic_cast<const GameScene*>(surface().currentScene());
        info.playing = ReplayDumpInfo::Playing { sourceName(m_player->source), replayFrame(),
            static_cast<int>(m_player->replay.frames.size()), game ? gameStateHash(*game) : 0, m_player->parted };
    }
    if (scoresServerState)
        info.scoresServer = scoresServerState();
    return zb::dumpState(surface(), m_frames, info);
}

} // namespace zb
