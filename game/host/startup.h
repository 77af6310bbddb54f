#pragma once

#include "platform/surface/surface.h"

#include <memory>
#include <string_view>

namespace zb {

class Clock;
class KeyValueStore;
class Random;

struct StartupOptions
{
    bool viewerFirst = false; // the ship viewer starts first instead of the title screen
};

// True when a page address query asks for the ship viewer: "ships" anywhere in it.
bool queryAsksForShips(std::string_view query);

// The game page: the surface with its three scenes and the shared objects every scene reads from the registry.
// Hosts (the desktop window, the headless runner) create one, feed it refreshes and key events, and draw what its
// surface's display list holds.
class GameHost
{
public:
    GameHost(Clock& clock, Random& random, KeyValueStore& store, StartupOptions options);
    ~GameHost();
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    Surface& surface() { return *m_surface; }

    // One display refresh with the elapsed time since the last one.
    void refresh(double elapsedMs) { m_surface->refresh(elapsedMs); }

private:
    std::unique_ptr<Surface> m_surface;
};

} // namespace zb
