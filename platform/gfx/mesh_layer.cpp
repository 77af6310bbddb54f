/*
 * Records a path as points in one shared list plus sub-paths that are index ranges into it, and on
 * each stroke or fill hands every sub-path's slice to the Tessellator, which appends triangles to
 * the layer's vertex list. Styles are packed when set, so a style change affects only later
 * strokes and fills. beginPath drops the path but keeps the triangles; clear drops both.
 */
#include "platform/gfx/mesh_layer.h"

namespace zb {

void MeshLayer::lineStyle(float width, Color color, float alpha)
{
    m_lineWidth = width;
    m_lineRgba = packRgba(color, alpha);
}

void MeshLayer::fillStyle(Color color, float alpha)
{
    m_fillRgba = packRgba(color, alpha);
}

void MeshLayer::beginPath()
{
    m_points.clear();
    m_subPaths.clear();
}

void MeshLayer::moveTo(float x, float y)
{
    const auto index = static_cast<std::uint32_t>(m_points.size());
    m_points.push_back({ x, y });
    // A sub-path starts as the range [index, index + 1), holding only its start point.
    m_subPaths.push_back({ index, index + 1, false });
}

void MeshLayer::lineTo(float x, float y)
{
    if (m_subPaths.empty()) {
        moveTo(x, y); // a path without a start begins where it first goes
        return;
    }
    m_points.push_back({ x, y });
    // For example, moveTo as point 3 and then one lineTo gives begin 3, end 5.
    m_subPaths.back().end = static_cast<std::uint32_t>(m_points.size());
}

void MeshLayer::closePath()
{
    if (!m_subPaths.empty())
        m_subPaths.back().closed = true;
}

std::span<const Vec2> MeshLayer::pointsOf(const SubPath& sub) const
{
    return { m_points.data() + sub.begin, sub.end - sub.begin };
}

void MeshLayer::strokePath()
{
    // The path is not discarded here, so the same path can be stroked and filled in either order.
    for (const SubPath& sub : m_subPaths)
        Tessellator::stroke(pointsOf(sub), sub.closed, m_lineWidth, m_lineRgba, m_vertices);
}

void MeshLayer::fillPath()
{
    for (const SubPath& sub : m_subPaths)
        Tessellator::fill(pointsOf(sub), m_fillRgba, m_vertices, m_scratch);
}

void MeshLayer::clear()
{
    m_vertices.clear();
    beginPath();
}

} // namespace zb
