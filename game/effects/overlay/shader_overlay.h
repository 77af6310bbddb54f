#pragma once

#include "game/core/display_mode.h"
#include "platform/surface/values.h"

#include <string_view>

namespace zb {

class KeyValueStore;

enum class DisplayMode {
    Vector,
    Crt,
};

// The display mode with its persistent setting: the part of the overlay that game code and hosts talk to, free of
// GL. The GL pipeline that draws the mode (GlShaderOverlay) derives from it.
class ShaderOverlay : public DisplayModeSource
{
public:
    static constexpr std::string_view kStoreKey = "zenoblast-display-mode";

    // Starts in the stored mode: only the exact text "crt" selects the CRT; anything else, a missing value or an
    // unreadable store starts the vector mode.
    explicit ShaderOverlay(KeyValueStore& store);

    std::string_view getShaderName() const override;

    // "crt" or "vector" becomes the mode at once (the next overlay frame draws it) and is stored; a store that
    // cannot be written does not stop the change. Any other name changes and stores nothing and returns false.
    bool setShader(std::string_view name);

    DisplayMode mode() const { return m_mode; }

private:
    KeyValueStore& m_store;
    DisplayMode m_mode;
};

// Puts the overlay in the registry under kShaderOverlayKey as a DisplayModeSource*, the type game code reads with
// registry.pointer<DisplayModeSource>(kShaderOverlayKey). A null overlay (no GL shaders) leaves the key absent,
// which every reader takes as the vector mode.
void publishShaderOverlay(Registry& registry, ShaderOverlay* overlay);

} // namespace zb
