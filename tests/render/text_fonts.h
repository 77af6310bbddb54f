#pragma once

#include "platform/text/font_set.h"
#include "platform/text/font_sources.h"

#include <string>

namespace zb::test {

inline const std::string kHyperspacePath = std::string(ZB_SOURCE_DIR) + "/assets/fonts/hyperspace.ttf";

// The committed "Hyperspace" from the repository, then the system's DejaVu faces: what the game draws with, without
// depending on the asset table compiled into the program.
inline FontSource testFontSource()
{
    return firstFontSource({ fontFileSource({ { "Hyperspace", kHyperspacePath } }), systemFontSource() });
}

} // namespace zb::test
