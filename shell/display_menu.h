#pragma once

#include "game/host/shell_bridge.h"

#include <mutex>
#include <string_view>

class QAction;

namespace zb {

// The shell's state of the display menu: its two check items behind a lock, so the two check-mark changes of one
// sync are never interleaved with another's.
struct DisplayMenu
{
    QAction* vectorDisplay = nullptr; // "Vector Display", display_vector
    QAction* crtDisplay = nullptr; // "CRT Display", display_crt
    std::mutex lock;
};

// The command sync_display_mode(mode): checks exactly the item matching the text `mode` ("vector" or "crt", compared
// exactly), so any other text leaves both unchecked. A missing `mode`, or one that is not text, changes nothing and
// answers an error naming the argument.
BridgeAnswer syncDisplayMode(DisplayMenu& menu, const BridgeArgs& args);

// Every activated menu item comes here by its id. A display item ends up checked and the other unchecked, even when
// it was checked already, and the page hears of the choice through menu-event every time. Other ids do their own
// work elsewhere. Works on the two items directly: it does not take the menu's lock.
void handleMenuActivation(std::string_view id, QAction* vectorDisplay, QAction* crtDisplay, ShellBridge& bridge);

} // namespace zb
