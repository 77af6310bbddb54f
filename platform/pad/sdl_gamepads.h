#pragma once

#include "platform/pad/pad_keys.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

struct _SDL_GameController;

namespace zb {

// Gamepads through SDL's game-controller layer: every controller SDL knows a layout for, plugged in before or
// while the game runs, reaches the game through a PadKeys. Only SDL's joystick and game-controller subsystems
// are started (no video, no audio, no signal handlers), so SDL owns no window and leaves Ctrl+C to the host.
//
// One at a time per process. The host calls poll() on its own thread before each refresh; events that arrived in
// between are taken in order, so a button pressed and released between two refreshes still reaches key-down
// listeners as a press and a release.
class SdlGamepads
{
public:
    // Null, with the reason in *error, when SDL cannot be loaded or its controller subsystem cannot start. keys must
    // outlive the result.
    static std::unique_ptr<SdlGamepads> open(PadKeys& keys, std::string* error);
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Takes every event SDL gathered since the last call: connections, disconnections, buttons, the left stick.
    void poll();

    std::size_t connected() const { return m_controllers.size(); }

private:
    struct Sdl; // the library's functions, loaded by open()
    struct Controller
    {
        _SDL_GameController* handle;
        double stickX = 0; // -1..1
        double stickY = 0;
    };

    SdlGamepads(const Sdl& sdl, PadKeys& keys);
    void connect(int deviceIndex);
    void disconnect(PadId id);

    const Sdl& m_sdl;
    PadKeys& m_keys;
    std::map<PadId, Controller> m_controllers; // by SDL joystick instance id
};

} // namespace zb
