/*
 * Loads SDL at run time and turns its controller events into PadKeys calls. open loads the
 * function table once per process and starts the joystick and controller subsystems. poll drains
 * SDL's queue: it opens a controller on each add event and closes one on each remove. It forwards
 * buttons and left-stick motion only for open controllers. Controllers are keyed by joystick
 * instance id, which is also the PadId PadKeys sees, and the destructor disconnects each one
 * before quitting the subsystems.
 */
#include "platform/pad/sdl_gamepads.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <type_traits>

namespace zb {

// SDL is loaded when the pads are opened, not linked: with the libraries it brings along, linking it made every
// start of the program about 8 ms slower before the window could show anything, while the pads are wanted only
// once there is something to play.
struct SdlGamepads::Sdl
{
    // Each pointer has the exact type of SDL's own declaration, so calls through it are checked as
    // direct calls would be; open fills them by name.
    decltype(&::SDL_SetHint) SDL_SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) SDL_InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem = nullptr;
    decltype(&::SDL_GetError) SDL_GetError = nullptr;
    decltype(&::SDL_PollEvent) SDL_PollEvent = nullptr;
    decltype(&::SDL_GameControllerOpen) SDL_GameControllerOpen = nullptr;
    decltype(&::SDL_GameControllerClose) SDL_GameControllerClose = nullptr;
    decltype(&::SDL_GameControllerName) SDL_GameControllerName = nullptr;
    decltype(&::SDL_GameControllerGetJoystick) SDL_GameControllerGetJoystick = nullptr;
    decltype(&::SDL_JoystickInstanceID) SDL_JoystickInstanceID = nullptr;

    // Loaded once and kept for the rest of the process, as SDL's own state is. Null, with the reason in *error,
    // when the library or one of its functions is missing.
    static const Sdl* load(std::string* error)
    {
        static std::string failure;
        // A function-local static is initialised once even with concurrent callers, so the library
        // is opened at most once per process, and a failure keeps its reason for every later call.
        static const Sdl* const loaded = [] { return open(&failure); }();
        if (!loaded && error)
            *error = "SDL 2 cannot be loaded: " + failure;
        return loaded;
    }

private:
    static const Sdl* open(std::string* failure)
    {
        // RTLD_NOW resolves the library's symbols at load, so a broken library fails here rather
        // than on a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            *failure = dlerror();
            return nullptr;
        }
        auto sdl = std::make_unique<Sdl>();
        bool complete = true;
        // Resolving goes on past a missing name so every pointer is tried, but only the first
        // missing name is reported.
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            if (!function && complete) {
                complete = false;
                *failure = std::string("libSDL2-2.0.so.0 has no ") + name;
            }
        };
        resolve(sdl->SDL_SetHint, "SDL_SetHint");
        resolve(sdl->SDL_InitSubSystem, "SDL_InitSubSystem");
        resolve(sdl->SDL_QuitSubSystem, "SDL_QuitSubSystem");
        resolve(sdl->SDL_GetError, "SDL_GetError");
        resolve(sdl->SDL_PollEvent, "SDL_PollEvent");
        resolve(sdl->SDL_GameControllerOpen, "SDL_GameControllerOpen");
        resolve(sdl->SDL_GameControllerClose, "SDL_GameControllerClose");
        resolve(sdl->SDL_GameControllerName, "SDL_GameControllerName");
        resolve(sdl->SDL_GameControllerGetJoystick, "SDL_GameControllerGetJoystick");
        resolve(sdl->SDL_JoystickInstanceID, "SDL_JoystickInstanceID");
        // An incomplete table is freed by the unique_ptr; a complete one is released and never
        // freed.
        return complete ? sdl.release() : nullptr;
    }
};

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;

std::optional<PadButton> padButton(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::South;
    case SDL_CONTROLLER_BUTTON_X:
        return PadButton::West;
    case SDL_CONTROLLER_BUTTON_B:
        return PadButton::East;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadButton::Back;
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
    // Dividing by 32767 makes full travel either way 1; -32768 lands just below -1 and is clamped.
    // Example: 16384 gives about 0.5.
    return std::clamp(double(value) / 32767.0, -1.0, 1.0);
}

} // namespace

std::unique_ptr<SdlGamepads> SdlGamepads::open(PadKeys& keys, std::string* error)
{
    const Sdl* sdl = Sdl::load(error);
    if (!sdl)
        return nullptr;
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event that nobody here reads.
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->SDL_InitSubSystem(kSubsystems) != 0) {
        if (error)
            *error = std::string("SDL's game controllers did not start: ") + sdl->SDL_GetError();
        return nullptr;
    }
    // Controllers already plugged in arrive as connection events at the first poll, like the ones plugged in later.
    return std::unique_ptr<SdlGamepads>(new SdlGamepads(*sdl, keys));
}

SdlGamepads::SdlGamepads(const Sdl& sdl, PadKeys& keys)
    : m_sdl(sdl)
    , m_keys(keys)
{
}

SdlGamepads::~SdlGamepads()
{
    // Each controller is disconnected first so PadKeys lets go of its keys; disconnect erases the
    // entry, so begin() moves on each time.
    while (!m_controllers.empty())
        disconnect(m_controllers.begin()->first);
    m_sdl.SDL_QuitSubSystem(kSubsystems);
}

void SdlGamepads::poll()
{
    SDL_Event event;
    while (m_sdl.SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device SDL gives a device index; for a removed one it gives a joystick
            // instance id, the key m_controllers uses.
            connect(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            disconnect(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Button events from controllers not in the map, such as one whose open failed, are
            // ignored.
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
            // SDL reports one axis per event, so the other axis is kept in Controller and both are
            // passed on; right-stick and trigger axes stop here.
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
    SDL_GameController* handle = m_sdl.SDL_GameControllerOpen(deviceIndex);
    if (!handle) {
        std::fprintf(stderr, "[PAD] cannot open controller %d: %s\n", deviceIndex, m_sdl.SDL_GetError());
        return;
    }
    // The joystick instance id becomes the PadId, so removal events, which carry that id, find
    // this entry.
    const PadId id = m_sdl.SDL_JoystickInstanceID(m_sdl.SDL_GameControllerGetJoystick(handle));
    if (m_controllers.contains(id)) {
        // Opening again only added a reference to the one already open.
        m_sdl.SDL_GameControllerClose(handle);
        return;
    }
    m_controllers.emplace(id, Controller { handle });
    const char* name = m_sdl.SDL_GameControllerName(handle);
    std::printf("[PAD] connected: %s\n", name ? name : "unnamed controller");
    std::fflush(stdout);
}

void SdlGamepads::disconnect(PadId id)
{
    const auto it = m_controllers.find(id);
    if (it == m_controllers.end())
        return;
    // PadKeys lets go of the pad's keys before its handle is closed; an id never opened, or
    // already closed, returns above.
    m_keys.unplug(id);
    m_sdl.SDL_GameControllerClose(it->second.handle);
    m_controllers.erase(it);
    std::printf("[PAD] disconnected\n");
    std::fflush(stdout);
}

} // namespace zb
