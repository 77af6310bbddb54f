#pragma once

#include "game/front/sound_engine.h"
#include "game/host/shell_link.h"
#include "platform/base/random.h"
#include "platform/pad/pad_keys.h"
#include "platform/settings/player_settings.h"
#include "platform/surface/surface.h"

#include <functional>
#include <memory>
#include <string_view>

namespace zb {

class AudioGraph;
class AudioOutput;
class Clock;
class KeyValueStore;
class ShaderOverlay;

struct StartupOptions
{
    bool viewerFirst = false; // the ship viewer starts first instead of the title screen
    // Inside the desktop shell: its bridge and the window the page runs in (both must outlive the host). Without
    // them the page runs on its own, as in the headless runner.
    ShellBridge* shellBridge = nullptr;
    ShellWindow* shellWindow = nullptr;
    bool loadIntro = true; // false: the host hands the intro music over itself (the browser decodes it)
    // Where the sound engine says what went wrong with the sound; empty: stderr. A frame nobody hears (a replay
    // checked by the scores server, whose log is JSON only) gives one that drops the lines.
    SoundEngine::LogSink soundLog = {};
};

// True when a page address query ("?a=1&ships", with or without its '?') asks for the ship viewer: "ships" as one
// of its keys, with or without a value. The word inside a value or a longer key ("utm_campaign=partnerships") is
// not asking.
bool queryAsksForShips(std::string_view query);

// The store key of the sound setting, "on" or "off"; anything else (or nothing) is on.
inline constexpr std::string_view SOUND_KEY = "zenoblast-sound";

// The game page: the surface with its three scenes and the shared objects every scene reads from the registry
// (the sound engine under kSoundEngineKey). Hosts make one through host/'s HostFrame, which hands it the frame's
// clock with their random source, store and sound output, feeds it refreshes and key events, and draws what its
// surface's display list holds. Everything passed in must outlive the host.
class GameHost
{
public:
    GameHost(Clock& clock, Random& random, KeyValueStore& store, AudioGraph& audio, AudioOutput& audioOutput,
        StartupOptions options);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    Surface& surface() { return *m_surface; }
    SoundEngine& sound() { return *m_sound; }

    // One display refresh with the elapsed time since the last one; the input poll runs first.
    void refresh(double elapsedMs);

    // Runs at the start of every refresh, so a host can hand over what its pads did since the last one.
    void setInputPoll(std::function<void()> poll) { m_inputPoll = std::move(poll); }
    // The input poll alone, for a refresh in which nothing else moves (a paused replay still listens to the pads).
    void pollInput()
    {
        if (m_inputPoll)
            m_inputPoll();
    }

    // Gamepads as keys on this surface; hosts feed it from their pad source (SDL, an input script).
    PadKeys& pads() { return m_pads; }
    // The key a pad's Start stands for at this moment: Pause in a real game that is still going (so it pauses and
    // resumes, and in full screen does not leave it as Escape would), Enter everywhere else (it starts a game from
    // the title, starts one from a demo, leaves a finished game).
    int padStartKey() const;

    // A recorded key played back as it passed the first-in-line filter (Surface::passKey): the game hears it as it
    // did when it was recorded, but the sound setting is the player's own, so a recorded M does not toggle it.
    void passRecordedKey(const KeyEvent& event);

    // Sound on or off: read from the store at start, toggled by the M key or by the host (a menu item), stored
    // at every change. Off mutes the output; the synthesiser runs on, so sound returns in step with the game.
    bool soundOn() const { return m_soundOn; }
    void setSoundOn(bool on);
    std::function<void(bool on)> onSoundChanged; // after every change, whoever made it

    // The player's settings, read from the store at start: applied at once (key bindings, volumes, "reduce
    // flashing"; the display's quality is the host's), and stored.
    const PlayerSettings& settings() const { return m_settings; }
    void applySettings(const PlayerSettings& settings);
    // The code the game is to see for a key the player pressed, after the key bindings. Hosts pass every keyboard
    // key through this; a pad's buttons are not remapped.
    int gameKey(int code) const { return m_settings.keys.translate(code); }

    // The window lost focus or was minimised: a real game still running pauses, and stays paused until the player
    // resumes it. Nothing happens on the title, in a demo or after game over.
    void pauseForFocusLoss();

    // The rest of the delayed set-up, once the host has made the display overlay 100 ms after the start (null when
    // it could not): in the shell, the menu sync, the menu's mode choices and full-screen handling.
    void overlayReady(ShaderOverlay* overlay);

    // Null outside the desktop shell.
    DesktopShellLink* shellLink() { return m_shellLink.get(); }

private:
    void armAudioUnlock();
    void armSoundToggle();

    // The sound engine draws its noise from a source of its own, so a seeded game plays out the same whether or
    // not anything listens.
    SeededRandom m_soundRandom;
    std::unique_ptr<SoundEngine> m_sound;
    std::unique_ptr<Surface> m_surface;
    PadKeys m_pads;
    std::function<void()> m_inputPoll;
    std::unique_ptr<DesktopShellLink> m_shellLink; // goes before the surface: it holds the surface's key filter
    ListenerId m_unlockListener = 0;
    bool m_soundOn = true;
    bool m_passingRecordedKey = false;
    PlayerSettings m_settings;
};

} // namespace zb
