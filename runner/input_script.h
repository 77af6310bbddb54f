#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

// One key event of a headless run, delivered before the update of its frame (frames count from 0).
struct ScriptedKey
{
    int frame;
    bool down;
    int code; // KeyCode
};

struct InputScript
{
    std::vector<ScriptedKey> events; // in file order, which is delivery order within a frame
};

// Lines "FRAME down|up KEY" with KEY one of Left Right Up Down Space Z Enter Escape Shift; blank lines and lines
// starting with '#' are skipped. Events are sorted by frame, keeping file order within a frame. On a bad line the
// result is empty and *error names the line.
std::optional<InputScript> parseInputScript(std::string_view text, std::string* error);

} // namespace zb
