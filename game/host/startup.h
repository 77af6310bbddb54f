#pragma once

#include "game/front/sound_engine.h"
#include "platform/surface/random.h"
#include "platform/surface/surface.h"

#include <memory>
#include <string_view>

namespace zb {

class AudioGraph;
class AudioOutput;
class Clock;
class KeyValueStore;

struct StartupOptions
{
    bool viewerFirst = false; // the ship viewer starts first instead of the title screen
};

// True when a page address query asks for the ship viewer: "ships" anywhere in it.
bool queryAsksForShips(std::string_view query);

// The game page: the surface with its three scenes and the shared objects every scene reads from the registry
// (the sound engine under "soundEngine"). Hosts (the desktop window, the headless runner) create one with their
// clock, random source, store and sound output, feed it refreshes and key events, and draw what its surface's
// display list holds. Everything passed in must outlive the host.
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

    // One display refresh with the elapsed time since the last one.
    void refresh(double elapsedMs) { m_surface->refresh(elapsedMs); }

private:
    void armAudioUnlock();

    // The sound engine draws its noise from a source of its own, so a seeded game plays out the same whether or
    // not anything listens.
    SeededRandom m_soundRandom;
    std::unique_ptr<SoundEngine> m_sound;
    std::unique_ptr<Surface> m_surface;
    ListenerId m_unlockListener = 0;
};

} // namespace zb
