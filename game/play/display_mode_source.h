#pragma once

#include "platform/surface/values.h"

#include <string_view>

// The display overlay as the game sees it: only its current mode. Stored in the registry under "shaderOverlay" as a
// DisplayModeSource*. Until the overlay exists the display counts as the vector mode.

namespace zb {

class DisplayModeSource
{
public:
    virtual ~DisplayModeSource() = default;
    virtual std::string_view getShaderName() const = 0; // "vector" or "crt"
};

// True when the registry holds an overlay whose mode is "crt". Read afresh at every use, so a switch of mode shows
// at the next frame.
inline bool isCrtMode(const Registry& registry)
{
    const DisplayModeSource* overlay = registry.pointer<DisplayModeSource>("shaderOverlay");
    return overlay && overlay->getShaderName() == "crt";
}

} // namespace zb
