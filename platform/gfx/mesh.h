#pragma once

#include <cstdint>

namespace zb {

// One vertex of the triangles the renderer draws. Bands carry their signed distance from the centre line and
// their half width so the fragment shader can feather the long edges: coverage = clamp(halfWidth + 0.5 - |edge|).
// Fills and joins carry edge 0 and a huge half width, which makes them fully covered.
struct MeshVertex
{
    float x, y; // px, layer space
    float edge; // px from the band's centre line, signed
    float halfWidth; // px, half the stroke width
    std::uint32_t rgba; // R, G, B, A bytes in memory order
};

inline constexpr float kSolidHalfWidth = 1.0e6f;

// How far a band's geometry reaches past its nominal edge, so the feathered edge has room to fade out.
inline constexpr float kFeatherPx = 0.5f;

} // namespace zb
