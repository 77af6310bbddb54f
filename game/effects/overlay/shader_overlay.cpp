/*
 * Holds the choice between the vector and CRT display modes. The constructor reads it from a
 * key-value store, and each accepted setShader writes it back. publishShaderOverlay exposes the
 * overlay to game code through the registry.
 */
#include "game/effects/overlay/shader_overlay.h"

#include "platform/store/key_value_store.h"

#include <cstdio>
#include <optional>
#include <string>

namespace zb {

ShaderOverlay::ShaderOverlay(KeyValueStore& store)
    : m_store(store)
{
    const std::optional<std::string> stored = store.get(kStoreKey);
    m_mode = stored && *stored == kCrtDisplayMode ? DisplayMode::Crt : DisplayMode::Vector;
}

std::string_view ShaderOverlay::getShaderName() const
{
    switch (m_mode) {
    case DisplayMode::Vector:
        return kVectorDisplayMode;
    case DisplayMode::Crt:
        return kCrtDisplayMode;
    }
    // Reached only when m_mode holds a value outside the enum's two members; it falls back to
    // vector, as the constructor does.
    return kVectorDisplayMode;
}

bool ShaderOverlay::setShader(std::string_view name)
{
    if (name == kCrtDisplayMode)
        m_mode = DisplayMode::Crt;
    else if (name == kVectorDisplayMode)
        m_mode = DisplayMode::Vector;
    else
        return false;
    // The choice holds for this run even when it cannot be kept for the next one.
    if (!m_store.set(kStoreKey, name))
        std::fprintf(stderr, "[OVERLAY] the display mode \"%.*s\" could not be stored\n", static_cast<int>(name.size()),
            name.data());
    return true;
}

void publishShaderOverlay(Registry& registry, ShaderOverlay* overlay)
{
    // The cast stores the pointer as the base type that readers ask the registry for.
    if (overlay)
        registry.set(kShaderOverlayKey, static_cast<DisplayModeSource*>(overlay));
}

} // namespace zb
