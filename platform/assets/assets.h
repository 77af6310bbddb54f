#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

// The bytes of an asset compiled into the program, by its path under assets/ ("fonts/hyperspace.ttf",
// "music/intro.mp3"). Decompressed on each call: callers load once and keep what they need. nullopt, with the
// reason in *error, for an unknown path or data that does not decompress to its recorded size.
std::optional<std::vector<std::uint8_t>> loadAsset(std::string_view path, std::string* error = nullptr);

// Every embedded path, in table order.
std::vector<std::string> assetPaths();

} // namespace zb
