#pragma once

#include "platform/text/font_set.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zb {

// Reads the file listed for a family; nullopt for a family not listed or a file that cannot be read.
FontSource fontFileSource(std::vector<std::pair<std::string, std::filesystem::path>> families);

// The fonts a Debian system has from fonts-dejavu-core: "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif" and
// their bold faces as "DejaVu Sans Bold" and so on.
FontSource systemFontSource();

// Loads "fonts/<family>.ttf" through loadAsset, the family lower-cased with spaces as dashes: "Hyperspace" is
// "fonts/hyperspace.ttf". loadAsset answers nullopt for a path it does not have.
using AssetLoader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view path)>;
FontSource assetFontSource(AssetLoader loadAsset);

// Asks each source in turn and answers with the first that has the family.
FontSource firstFontSource(std::vector<FontSource> sources);

// The asset path assetFontSource() reads for a family.
std::string fontAssetPath(std::string_view family);

} // namespace zb
