#pragma once

#include "platform/pad/pad_keys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

// What one line of an input script does.
enum class ScriptedAction : std::uint8_t {
    Key, // a keyboard key goes down or up
    PadButton, // a gamepad button goes down or up
    PadStick, // a gamepad's left stick moves to (x, y)
    PadUnplug, // a gamepad is unplugged
    Stall, // the frame comes late: its refresh follows the one before after stallMs instead of --dt
};

// One event of a headless run, delivered before the update of its frame (frames count from 0).
struct ScriptedEvent
{
    int frame = 0;
    ScriptedAction action = ScriptedAction::Key;
    bool down = false; // Key, PadButton
    int code = 0; // Key: KeyCode
    PadId pad = 1; // pads are numbered from 1
    PadButton button = PadButton::South;
    double x = 0, y = 0; // PadStick: -1..1, y down
    double stallMs = 0; // Stall: ms since the refresh before, up to kMaxStallMs
};

// An hour: far past anything a stall is for (a suspend, a debugger), and a frame time any run can add up.
inline constexpr double kMaxStallMs = 3600.0 * 1000;

struct InputScript
{
    std::vector<ScriptedEvent> events; // in file order, which is delivery order within a frame
};

// One event a line:
//   FRAME down|up KEY     KEY one of Left Right Up Down Space Z Enter Escape Shift M
//   FRAME down|up PAD BUTTON, written together: PadA, Pad2Start; BUTTON one of A (south) X (west) B (east) Back
//                         Start and the d-pad's Left Right Up Down; PAD is Pad (the first pad) or PadN for pad N, 1 to
//                         8
//   FRAME stick PAD X Y   the left stick, X and Y from -1 to 1 (y down)
//   FRAME unplug PAD
//   FRAME stall MS        the frame comes MS ms after the one before instead of the run's frame time (a hitch,
//                         a suspend); MS greater than 0
// Blank lines and lines starting with '#' are skipped. Events are sorted by frame, keeping file order within a
// frame. On a bad line the result is empty and *error names the line.
std::optional<InputScript> parseInputScript(std::string_view text, std::string* error);

// A script far longer than any run plays (a million events is about 20 MB); the cap keeps an endless stream named
// as the script (/dev/zero, a pipe that never closes) from growing until memory runs out.
inline constexpr std::size_t kMaxInputScriptBytes = 64 * 1024 * 1024;

// The whole file, or nullopt with the reason in *error: a directory, a file that fails half-way or one longer than
// maxBytes (reading stops there) is an error, not an empty script.
std::optional<std::string> readInputScriptFile(const std::string& path, std::size_t maxBytes, std::string* error);

} // namespace zb
