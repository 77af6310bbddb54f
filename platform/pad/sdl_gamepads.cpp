#include "platform/pad/sdl_gamepads.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace zb {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;

std::optional<PadButton> padButton(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::South;
    case SDL_CONTROLLER_BUTTON_X:
        return PadButton::West;
    case SDL_CONTROLLER_BUTTON_START:
        return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::DpadRight;
    default:
        return std::nullopt;
    }
}

// SDL's axes run from -32768 to 32767.
double axisTravel(Sint16 value)
{
    return std::clamp(double(value) / 32767.0, -1.0, 1.0);
}

} // namespace

std::unique_ptr<SdlGamepads> SdlGamepads::open(PadKeys& keys, std::string* error)
{
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event that nobody here reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        if (error)
            *error = std::string("SDL's game controllers did not start: ") + SDL_GetError();
        return nullptr;
    }
    // Controllers already plugged in arrive as connection events at the first poll, like the ones plugged in later.
    return std::unique_ptr<SdlGamepads>(new SdlGamepads(keys));
}

SdlGamepads::SdlGamepads(PadKeys& keys)
    : m_keys(keys)
{
}

SdlGamepads::~SdlGamepads()
{
    while (!m_controllers.empty())
        disconnect(m_controllers.begin()->first);
    SDL_QuitSubSystem(kSubsystems);
}

void SdlGamepads::poll()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            connect(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            disconnect(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!m_controllers.contains(event.cbutton.which))
                break;
            if (const std::optional<PadButton> button = padButton(event.cbutton.button))
                m_keys.button(event.cbutton.which, *button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const auto it = m_controllers.find(event.caxis.which);
            if (it == m_controllers.end())
                break;
            Controller& controller = it->second;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                controller.stickX = axisTravel(event.caxis.value);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                controller.stickY = axisTravel(event.caxis.value);
            else
                break;
            m_keys.stick(it->first, controller.stickX, controller.stickY);
            break;
        }
        default:
            break;
        }
    }
}

void SdlGamepads::connect(int deviceIndex)
{
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (!handle) {
        std::fprintf(stderr, "[PAD] cannot open controller %d: %s\n", deviceIndex, SDL_GetError());
        return;
    }
    const PadId id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    if (m_controllers.contains(id)) {
        // Opening again only added a reference to the one already open.
        SDL_GameControllerClose(handle);
        return;
    }
    m_controllers.emplace(id, Controller { handle });
    const char* name = SDL_GameControllerName(handle);
    std::printf("[PAD] connected: %s\n", name ? name : "unnamed controller");
    std::fflush(stdout);
}

void SdlGamepads::disconnect(PadId id)
{
    const auto it = m_controllers.find(id);
    if (it == m_controllers.end())
        return;
    m_keys.unplug(id);
    SDL_GameControllerClose(it->second.handle);
    m_controllers.erase(it);
    std::printf("[PAD] disconnected\n");
    std::fflush(stdout);
}

} // namespace zb
