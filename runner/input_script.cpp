#include "runner/input_script.h"

#include "platform/surface/keyboard.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace zb {
namespace {

    std::optional<int> keyFromName(std::string_view name)
    {
        struct Named
        {
            std::string_view name;
            int code;
        };
        static constexpr Named kKeys[] = {
            { "Left", KeyCode::Left }, { "Right", KeyCode::Right }, { "Up", KeyCode::Up },
            { "Down", KeyCode::Down }, { "Space", KeyCode::Space }, { "Z", KeyCode::Z },
            { "Enter", KeyCode::Enter }, { "Escape", KeyCode::Escape }, { "Shift", KeyCode::Shift },
        };
        for (const Named& key : kKeys)
            if (key.name == name)
                return key.code;
        return std::nullopt;
    }

} // namespace

std::optional<InputScript> parseInputScript(std::string_view text, std::string* error)
{
    InputScript script;
    std::istringstream lines { std::string(text) };
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string frameText, action, key, extra;
        if (!(words >> frameText) || frameText.front() == '#')
            continue;
        int frame = -1;
        const auto parsed = std::from_chars(frameText.data(), frameText.data() + frameText.size(), frame);
        const bool frameOk = parsed.ec == std::errc() && parsed.ptr == frameText.data() + frameText.size() && frame >= 0;
        words >> action >> key;
        const std::optional<int> code = keyFromName(key);
        if (!frameOk || (action != "down" && action != "up") || !code || (words >> extra)) {
            if (error)
                *error = "line " + std::to_string(number) + ": expected \"FRAME down|up KEY\", got \"" + line + "\"";
            return std::nullopt;
        }
        script.events.push_back({ frame, action == "down", *code });
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    return script;
}

} // namespace zb
