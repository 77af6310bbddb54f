#pragma once

#include <cstdint>

namespace zb {

using Color = std::uint32_t; // 0xRRGGBB; opacity is always a separate factor

// Packs a colour and an opacity into the byte order the renderer uploads: R, G, B, A in memory.
constexpr std::uint32_t packRgba(Color color, float alpha)
{
    const float clamped = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const auto a = static_cast<std::uint32_t>(clamped * 255.0f + 0.5f);
    const std::uint32_t r = (color >> 16) & 0xFFu;
    const std::uint32_t g = (color >> 8) & 0xFFu;
    const std::uint32_t b = color & 0xFFu;
    return r | (g << 8) | (b << 16) | (a << 24);
}

} // namespace zb
