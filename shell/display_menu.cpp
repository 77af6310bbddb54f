/*
 * Keeps the display menu's two check items in line with the game's display mode, both when the
 * page asks for a sync and when the user picks an item; a user's pick is also passed back to the
 * page as a menu event.
 */
#include "shell/display_menu.h"

#include "game/core/display_mode.h"
#include "game/host/shell_link.h"

#include <QAction>

namespace zb {

BridgeAnswer syncDisplayMode(DisplayMenu& menu, const BridgeArgs& args)
{
    BridgeAnswer error;
    // textArgument fills error when mode is missing or not text, and that error becomes the
    // answer.
    const std::string* mode = textArgument(args, kSyncDisplayModeCommand, "mode", &error);
    if (!mode)
        return error;
    const std::lock_guard<std::mutex> held(menu.lock);
    if (menu.vectorDisplay)
        menu.vectorDisplay->setChecked(*mode == kVectorDisplayMode);
    if (menu.crtDisplay)
        menu.crtDisplay->setChecked(*mode == kCrtDisplayMode);
    return BridgeAnswer::null();
}

void handleMenuActivation(std::string_view id, QAction* vectorDisplay, QAction* crtDisplay, ShellBridge& bridge)
{
    QAction* chosen = nullptr;
    QAction* other = nullptr;
    if (id == kDisplayVectorId) {
        chosen = vectorDisplay;
        other = crtDisplay;
    } else if (id == kDisplayCrtId) {
        chosen = crtDisplay;
        other = vectorDisplay;
    } else {
        // Ids other than the two display ids change nothing here and send no event.
        return;
    }
    if (chosen)
        chosen->setChecked(true);
    if (other)
        other->setChecked(false);
    bridge.emitEvent(kMenuEvent, std::string(id));
}

} // namespace zb
