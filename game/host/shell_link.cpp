/*
 * Ties the page to the desktop shell once the display overlay exists. wire() first syncs the
 * shell's menu to the overlay's current shader name (vector mode without an overlay), then
 * subscribes to menu events that switch the shader, and finally creates the full-screen handler,
 * whose presence is what wired() reports. The destructor drops the menu subscription.
 */
#include "game/host/shell_link.h"

#include "game/effects/overlay/shader_overlay.h"

#include <string>

namespace zb {

DesktopShellLink::DesktopShellLink(Surface& surface, ShellBridge& bridge, ShellWindow& window)
    : m_surface(surface)
    , m_bridge(bridge)
    , m_window(window)
{
}

DesktopShellLink::~DesktopShellLink()
{
    // m_menuListener is non-zero only after wire() registered it, so a link that was never wired
    // unlistens nothing.
    if (m_menuListener)
        m_bridge.unlisten(m_menuListener);
}

void DesktopShellLink::wire(ShaderOverlay* overlay)
{
    if (wired())
        return;
    m_overlay = overlay;
    // The answer is not looked at: a failed sync only leaves the check marks as they were.
    const std::string_view mode = overlay ? overlay->getShaderName() : kVectorDisplayMode;
    m_bridge.invoke(kSyncDisplayModeCommand, { { "mode", std::string(mode) } });
    m_menuListener = m_bridge.listen(kMenuEvent, [this](const BridgeValue& payload) {
        const auto* id = std::get_if<std::string>(&payload);
        if (!id || !m_overlay)
            return;
        if (*id == kDisplayVectorId)
            m_overlay->setShader(kVectorDisplayMode);
        else if (*id == kDisplayCrtId)
            m_overlay->setShader(kCrtDisplayMode);
    });
    m_fullScreen = std::make_unique<FullScreenHandling>(m_surface, m_window);
    m_fullScreen->windowResized();
}

void DesktopShellLink::windowResized()
{
    if (m_fullScreen)
        m_fullScreen->windowResized();
}

} // namespace zb
