#pragma once

#include "host/host_frame.h"
#include "shell/menu_bar.h"

#include <filesystem>

class QMainWindow;
class QMenu;
class QString;
class QWidget;

namespace zb {

// Plays `replay` in the window's frame at its recorded pace; when it cannot play (another simulation version) says
// so to the player in a window-modal box over `parent` and on stderr ("[REPLAY]"), and answers false. `name` names
// it in the message.
bool playReplayInWindow(HostFrame& frame, Replay replay, ReplaySource source, const QString& name, QWidget* parent);

// Reads a replay file and plays it as above. A file that cannot be read, is not a replay, is truncated or damaged,
// or has another format or simulation version is said the same way, never a crash; the game goes on as it was.
bool playReplayFile(HostFrame& frame, const std::filesystem::path& file, QWidget* parent);

// The "Replay" menu, put between "View" and "Window": "Watch Best Replay" (Ctrl+B), "Open Replay..." (the
// desktop's Open key) and "Save Last Replay..." (its Save key), ids replay_best, replay_open and replay_save. The
// kept replays are read from `replays` (the ReplayStore's folder) when an item is chosen. A game in progress pauses
// while a file dialog is open, as a replay does.
QMenu* addReplayMenu(const ShellMenu& menu, QMainWindow& window, HostFrame& frame, std::filesystem::path replays);

} // namespace zb
