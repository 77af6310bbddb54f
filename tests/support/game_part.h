#pragma once

#include <string>

namespace zb {

// The game's own part of a state dump, as the comparisons of a recorded game and its replay need it: after the
// frame count and the keys the host holds (a replay lets go of its keys at its end; a recording, or a window closed
// with Ctrl+Q, stops with some held), up to the replay's own entry. Empty when the dump has no such part.
inline std::string gamePartOfDump(const std::string& dump)
{
    const std::size_t frame = dump.find("\"frame\":");
    const std::size_t keys = dump.find("\"keysHeld\":[");
    const std::size_t from = keys != std::string::npos ? dump.find(']', keys) + 1
        : frame != std::string::npos                   ? dump.find(',', frame)
                                                       : std::string::npos;
    const std::size_t to = dump.find(",\"replay\":");
    return from == std::string::npos || to == std::string::npos || to < from ? std::string()
                                                                             : dump.substr(from, to - from);
}

// The same without the HUD's texts (a replay played in a window is labelled).
inline std::string gamePartOfDumpWithoutHud(const std::string& dump)
{
    std::string game = gamePartOfDump(dump);
    const std::size_t hud = game.find(",\"hud\":{");
    return hud == std::string::npos ? game : game.erase(hud, game.find('}', hud) + 1 - hud);
}

} // namespace zb
