#pragma once

#include "game/host/full_screen.h"
#include "game/host/shell_bridge.h"

#include <memory>
#include <string_view>

namespace zb {

class ShaderOverlay;
class Surface;

// The names the page and the desktop shell share.
inline constexpr std::string_view kSyncDisplayModeCommand = "sync_display_mode";
inline constexpr std::string_view kMenuEvent = "menu-event";
inline constexpr std::string_view kDisplayVectorId = "display_vector";
inline constexpr std::string_view kDisplayCrtId = "display_crt";

// The page's side of the desktop shell, wired once the display overlay exists: it tells the shell the stored display
// mode so the menu's check marks match it, switches the overlay when the menu picks a mode, and follows the window
// into and out of full screen. The page never answers a menu choice with a sync: the shell has set its marks.
class DesktopShellLink
{
public:
    // bridge, window and surface must outlive the link.
    DesktopShellLink(Surface& surface, ShellBridge& bridge, ShellWindow& window);
    ~DesktopShellLink(); // stops listening
    DesktopShellLink(const DesktopShellLink&) = delete;
    DesktopShellLink& operator=(const DesktopShellLink&) = delete;

    // The shell steps of the delayed set-up. overlay: null when it could not be made, which reads as the vector
    // mode and leaves menu choices with nothing to switch. Runs once; later calls do nothing.
    void wire(ShaderOverlay* overlay);
    bool wired() const { return m_fullScreen != nullptr; }

    // The shell calls this on every resize of its window; before wire() it is ignored. Wiring looks at the window
    // once itself, so a window that was already in full screen is fitted at once.
    void windowResized();

    // Null before wire().
    const FullScreenHandling* fullScreen() const { return m_fullScreen.get(); }

private:
    Surface& m_surface;
    ShellBridge& m_bridge;
    ShellWindow& m_window;
    ShaderOverlay* m_overlay = nullptr;
    ListenerId m_menuListener = 0;
    std::unique_ptr<FullScreenHandling> m_fullScreen;
};

} // namespace zb
