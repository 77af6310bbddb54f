#pragma once

#include "game/core/registry_keys.h"

#include <string_view>

namespace zb {

// The display mode as game code sees it. The overlay that post-processes the frame publishes itself in the game
// registry under kShaderOverlayKey as a DisplayModeSource*; game code reads it there each time it needs the mode.
// The key is absent for the first 100 ms and on machines without GL shaders, and absence means the vector mode.
inline constexpr std::string_view kVectorDisplayMode = "vector";
inline constexpr std::string_view kCrtDisplayMode = "crt";

class DisplayModeSource
{
public:
    virtual ~DisplayModeSource() = default;

    // "vector" or "crt".
    virtual std::string_view getShaderName() const = 0;
};

// True only for a source that says "crt": a missing source counts as the vector mode.
inline bool isCrtMode(const DisplayModeSource* source)
{
    return source && source->getShaderName() == kCrtDisplayMode;
}

} // namespace zb
