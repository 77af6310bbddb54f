#pragma once

#include "platform/gfx/mesh.h"

#include <span>
#include <vector>

namespace zb {

struct Vec2
{
    float x, y;
};

// Turns paths into triangles (three vertices each, no index buffer).
//
// Strokes: each segment is a band of the line width centred on it with flat ends (no caps), one flat colour. A
// zero-length segment draws nothing. Above width 2, each band's end edge is joined to the next band's start edge by
// a filled quadrilateral so corners show no notch, and a closed path also joins its last band to its first.
//
// Fills: simple polygons (convex or not) by ear clipping; degenerate polygons draw nothing.
class Tessellator
{
public:
    static void stroke(
        std::span<const Vec2> points, bool closed, float width, std::uint32_t rgba, std::vector<MeshVertex>& out);

    // scratch keeps the ear-clipping index list between calls, so a warm caller does not allocate.
    static void fill(std::span<const Vec2> points, std::uint32_t rgba, std::vector<MeshVertex>& out,
        std::vector<std::uint32_t>& scratch);
};

} // namespace zb
