#pragma once

#include <functional>

class QMainWindow;
class QWidget;

namespace zb {

// While no menu is open every key belongs to the game. A menu closed with Escape, or a lone Alt press, would leave
// the menu bar holding the keyboard (arrows walking the menu titles, Space opening a menu) while the game runs on
// without its player: the focus goes straight back to the game instead. Opening a menu or a dialog (About) calls
// pause, as losing the focus to another program does; resuming is the player's.
//
// Installs itself on the window's menu bar and the application; lives as long as the window.
void keepKeysWithTheGame(QMainWindow& window, QWidget& game, std::function<void()> pause);

} // namespace zb
