#pragma once

#include "shell/app_description.h"

#include <functional>
#include <memory>
#include <string_view>

class QAction;
class QMainWindow;
class QMenu;
class QString;

namespace zb {

// The items of the menu bar that the rest of the shell works with. Each item's id is its object name.
struct ShellMenu
{
    QMenu* application = nullptr; // "Zenoblast"
    QMenu* view = nullptr; // "View": the display modes; further view items are added here
    QMenu* window = nullptr; // "Window"
    QAction* about = nullptr;
    QAction* quit = nullptr;
    QAction* vectorDisplay = nullptr; // id display_vector, Ctrl+1, checkable, starts unchecked
    QAction* crtDisplay = nullptr; // id display_crt, Ctrl+2, checkable, starts unchecked
    QAction* minimize = nullptr;
    QAction* fullScreen = nullptr; // F11
    std::shared_ptr<const std::function<void(std::string_view id)>> onActivated; // hears every item's id
};

// Builds the menu bar "Zenoblast", "View", "Window" on the window and sets it as the window's menu. Every item is
// also added to the window itself, so its shortcut keeps working while the menu bar is hidden in full screen.
// onActivated hears the id of every item activated, by the menu or by its shortcut; the standard items (About,
// Quit, Minimize, Full Screen) are wired here to do their own work as well. toggleFullScreen runs for Full Screen.
ShellMenu buildMenuBar(QMainWindow& window, const AppDescription& description,
    std::function<void(std::string_view id)> onActivated, std::function<void()> toggleFullScreen);

// Adds an item with this id to a menu of the bar: its shortcut also works in full screen, and its activation reaches
// the bar's onActivated like every other item's. Adding a View item later is one call:
//     addMenuItem(shellMenu, window, *shellMenu.view, "Sound", "sound")->setCheckable(true);
QAction* addMenuItem(const ShellMenu& bar, QMainWindow& window, QMenu& menu, const QString& text, std::string_view id);

// The About box's text.
QString aboutText(const AppDescription& description);

} // namespace zb
