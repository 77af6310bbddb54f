#pragma once

#include "game/effects/overlay/shader_overlay.h"
#include "game/host/startup.h"
#include "host/overlay/overlay_presenter.h"
#include "host/result_shield.h"
#include "host/state_dump.h"
#include "platform/base/clock.h"
#include "platform/render/renderer.h"
#include "platform/replay/replay_file.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/keyboard.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zb {

class AudioGraph;
class AudioOutput;
class GameScene;
class KeyValueStore;
class Random;
class SeededRandom;

// What a host passes to advance() is rounded to whole microseconds before the game sees it, so the time a replay
// keeps is exactly the time the game was given.
std::uint32_t frameTimeUs(double elapsedMs);

// Where a replay being played came from, as the state dump names it.
enum class ReplaySource { Best, File, Recording };

// What one played-back frame, or one display refresh of paced playback, found.
struct ReplayStepResult
{
    bool ran = false; // a recorded frame ran; false: none was due, or the replay had no frames left
    std::optional<int> mismatchSecond; // a state hash differs from the recorded one at that second (the first such)
    int framesRun = 0; // recorded frames run by this call
    bool left = false; // paced playback only: the replay is over and the title starts at the next frame
};

// The speeds paced playback offers, slowest first.
inline constexpr int kReplaySpeeds[] = { 1, 2, 4 };

// The keys that reach the game from a keyboard (M, the sound toggle, goes to the page on its own): what a host
// passes on and what it lets go of when its window loses the keys.
inline constexpr int kGameKeys[] = { KeyCode::Space, KeyCode::Enter, KeyCode::Escape, KeyCode::Left, KeyCode::Up,
    KeyCode::Right, KeyCode::Down, KeyCode::Z, KeyCode::Shift, KeyCode::P, KeyCode::Q, KeyCode::Pause };

bool isGameKey(int code);

// One host's frame, the same in the window, the page, the headless runner and the soak: the game page (GameHost) on
// a clock that only this frame moves, the renderer and the display overlay, and the game state as JSON. A host turns
// its events into key() calls and its clock into advance(elapsedMs), then calls present() on its target.
//
// Time enters once: advance() moves the frame clock by the elapsed time and refreshes the surface with the same
// amount, so the surface's timers, the overlay's phosphor, the HUD and the game all see one time, whether the host
// is paced by the display or steps at a fixed interval.
//
// The GL half is optional: without initGl() the frame runs the game only (the soak, a headless run without a
// picture), and the display mode stored in the store still reaches the game 100 ms after the start, as the overlay
// would. With it, the host's GL context must be current in advance() (the overlay is made in a surface timer),
// present() and releaseGl().
class HostFrame
{
public:
    // Everything passed in must outlive the frame.
    HostFrame(
        Random& random, KeyValueStore& store, AudioGraph& audio, AudioOutput& audioOutput, StartupOptions options = {});
    ~HostFrame(); // releases GL as releaseGl() does: the context must still be current if initGl() ran
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    GameHost& game() { return m_game; }
    Surface& surface() { return m_game.surface(); }
    const Clock& clock() const { return m_clock; } // ms of game time since the start

    // Straight into a game at `wave` (practice), or a demo of it, at the next frame; the title screen's own start
    // still gives wave 1.
    void startGame(int wave, bool demo = false);

    // A key event from the host, in the page's key codes, as the player pressed it: the player's key bindings
    // turn it into the key the game listens to.
    // While a replay plays, the keys control it instead of reaching the game (see replayKey), M aside (the sound).
    void key(int code, bool down, bool repeat = false);
    // A key a touch zone holds (the fire zone's Space): held apart from the keyboard's, so a finger lifting does not
    // let go of the key a hand still holds, nor the other way round. Not rebound: the zone means its game key.
    void touchKey(int code, bool down);
    // Lets go of every game key the keyboard holds (keys released while the host had no focus never arrive).
    void releaseKeys();

    // With the host's GL context current: the renderer and, unless `overlay` is false (the raw frame, to measure
    // what the overlay costs), the display overlay, published 100 ms after the start; the game page's delayed
    // set-up (GameHost::overlayReady) follows it. False, with the reason in *error, without a renderer.
    bool initGl(bool overlay, OverlayQuality quality, std::string* error);
    // With the context current: the renderer and overlay go (a host whose context goes before the frame).
    void releaseGl();
    bool hasGl() const { return m_renderer != nullptr; }

    // Builds and warms the overlay's programs into `viewport` of `target` before they are first needed (see
    // OverlayPresenter::prepare).
    void prepare(GlName target, int areaWidth, int areaHeight, OverlayViewport viewport);

    // The frame: time moves by elapsedMs (>= 0), the input poll and the surface's refresh run.
    void advance(double elapsedMs);
    // The frame's picture through the overlay (raw before it exists) into `viewport` of `target`; areaWidth x
    // areaHeight is the game area in logical pixels, the size the overlay processes at.
    void present(GlName target, int areaWidth, int areaHeight, OverlayViewport viewport);

    int frames() const { return m_frames; } // advance() calls so far

    // Recording: while on, every real game (not a demo, not a replay) is recorded from the frame it starts to its
    // game over, to the player leaving it or to finishRecording(), and handed to onReplayRecorded. Needs the frame's
    // random source to be a SeededRandom (every host's is), whose state at the game's start the replay keeps.
    void setRecording(bool on);
    bool recording() const { return m_recorder != nullptr; } // a game is being recorded now
    // The next real game starts its random source from `seed` (a scores server's ticket gives one), whatever the
    // title screen drew before it; the replay's header then names that seed and the state it gives.
    void seedNextGame(std::uint64_t seed) { m_nextGameSeed = seed; }
    // The host stops (a headless run's last frame, the window closing): the game so far is handed over.
    void finishRecording();
    // A host that also wants the replay (a scores client) chains onto the one already set rather than replacing it.
    std::function<void(Replay&&)> onReplayRecorded;
    // The player confirmed the initials of a real game that made the score table (never a replay's game, never a
    // demo's): after onReplayRecorded for that game, since the entry follows its game over.
    std::function<void(const std::string& initials)> onInitialsEntered;
    // The title screen starts (at the program's start and after every game, demo and replay).
    std::function<void()> onTitleStarting;
    // A scores client says what the state dump's `scoresServer` holds; unset, it is null.
    std::function<ScoresServerDump()> scoresServerState;
    // The window lost focus or was minimised: GameHost::pauseForFocusLoss, recorded as the input it is.
    void pauseForFocusLoss();

    // Playback: the game in `replay` starts at the next frame, as it started when it was recorded (its random
    // source, its held keys); each replayStep() then runs one recorded frame with its recorded time, input and
    // display mode, and compares the state hash where one was recorded. Recording is off meanwhile. False, with the
    // reason in *error, when the frame's random source cannot be set (not a SeededRandom) or the replay was recorded
    // under another simulation version. `attract`: the title's
    // attract mode shows it, and any key leaves it as it leaves a demo; otherwise the keys control it (replayKey).
    bool startReplay(Replay replay, ReplaySource source, std::string* error, bool attract = false);
    ReplayStepResult replayStep();
    bool playingReplay() const { return m_player != nullptr; }
    const Replay* replay() const; // the one playing, or null
    int replayFrame() const; // frames of it run so far

    // Paced playback, what a host does once per display refresh instead of advance() while a replay plays: the
    // display's elapsed time, times the speed, is summed against the recorded frame times, and every recorded frame
    // whose time has come runs (only the last of them is drawn: the display shows the latest). A replay recorded at
    // 144 Hz thus plays at its own pace on a 60 Hz display, a 30 Hz one runs a frame every other refresh. A long
    // hiccup of the display is not caught up: at most kReplayCatchUpMs of it counts, so the replay never races.
    // After the last recorded frame the game runs on by itself (no input reaches it) for kReplayEndHoldMs, showing
    // how it ended, and then the replay is left for the title. While paused nothing moves.
    ReplayStepResult advanceReplay(double elapsedMs);
    static constexpr double kReplayCatchUpMs = 250; // ms of one display refresh that count at most
    static constexpr double kReplayEndHoldMs = 4000; // ms of display time after the last recorded frame
    void setReplaySpeed(int speed); // one of kReplaySpeeds; anything else is ignored
    int replaySpeed() const; // 1 without a replay
    void setReplayPaused(bool paused);
    bool replayPaused() const;
    bool replayEnded() const; // every recorded frame has run
    // Stops playing (nothing more is checked) and starts the title at the next frame. Nothing without a replay.
    void leaveReplay();
    // What the game shows in the demo label's place: "REPLAY", the best game's score, the speed, "PAUSED".
    std::string replayLabel() const;

    // Off: a game started from now on runs without drawing (a replay checked without a picture); the state is the
    // same either way.
    void setGameDrawing(bool on) { m_gameDrawing = on; }

    // The host says whether a best replay is kept, for the title's state dump and its attract mode.
    void setBestReplayKept(bool kept) { m_bestReplayKept = kept; }
    // The best kept replay, read when the title's attract mode takes its turn to show it (every other time, while
    // one is kept); it plays labelled with its score, and any key leaves it. Empty or answering nothing: the demo.
    std::function<std::optional<Replay>()> bestReplay;

    // The display mode as the overlay has it, or as stored while there is no overlay (yet).
    ShaderOverlay& displayMode();
    // True while the overlay draws its light level.
    bool lightDisplay();

    // The state as one JSON object (see host/state_dump.h), at this frame.
    std::string dumpState();

    // Called with the overlay once it is made (100 ms after the start), before the page hears of it.
    std::function<void(GlShaderOverlay&)> onOverlayMade;
    // A host on a real machine (the window) sets it before initGl(): once the automatic quality level has had to
    // turn light, that is stored, and later starts on the same store begin light, so the first second of every
    // game on a slow machine is not slow again. Off by default: a headless run's frame time says nothing about the
    // machine.
    bool remembersAutomaticLight = false;
    // Null until the overlay is made, or without one.
    GlShaderOverlay* overlay() { return m_presenter ? m_presenter->overlay() : nullptr; }

private:
    struct Recorder;
    struct Player;

    void onSceneStarting(Scene& scene, const Values& data);
    void recordFrame(std::uint32_t dtUs, std::optional<double> touchX);
    void finishRecordingAt(const GameScene& scene);
    void applyPlayedDisplayMode(bool crt);
    void replayKey(int code, bool down, bool repeat);
    void releaseRecordedKeys();
    bool startAttractReplay();
    ReplayStepResult runDueReplayFrames(double elapsedMs);
    void showReplayLabel();
    void rememberAutomaticLight(GlShaderOverlay& overlay);

    ManualClock m_clock;
    SeededRandom* m_seeded; // the frame's random source, when it can be set back (null otherwise)
    KeyValueStore& m_store;
    ResultShield m_gameStore; // the store the game page sees: a replay's result never reaches the player's
    GameHost m_game;
    ShaderOverlay m_storedMode; // the stored mode, published while no overlay is made
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<OverlayPresenter> m_presenter;
    int m_frames = 0;
    bool m_recordingOn = false;
    bool m_bestReplayKept = false;
    bool m_gameDrawing = true;
    std::optional<std::uint64_t> m_nextGameSeed;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<Player> m_player;
    // The display mode a replay was played in, as the game reads it, with a store of its own so playing a replay
    // never changes the player's stored mode.
    MemoryKeyValueStore m_playedModeStore;
    ShaderOverlay m_playedMode;
};

} // namespace zb
