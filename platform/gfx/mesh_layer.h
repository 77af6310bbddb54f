#pragma once

#include "platform/gfx/graphics_layer.h"
#include "platform/gfx/mesh.h"
#include "platform/gfx/tessellator.h"

#include <vector>

namespace zb {

// The graphics layer the renderer draws: every stroke and fill is tessellated at once into this layer's triangle
// list, which lives until clear(). Storage is kept across clears, so a layer redrawn every frame stops allocating
// once it has seen its busiest frame.
class MeshLayer final : public GraphicsLayer
{
public:
    void lineStyle(float width, Color color, float alpha = 1.0f) override;
    void fillStyle(Color color, float alpha = 1.0f) override;
    void beginPath() override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void closePath() override;
    void strokePath() override;
    void fillPath() override;
    void clear() override;
    void setBlendMode(BlendMode mode) override { m_blend = mode; }
    void setDepth(int depth) override { m_depth = depth; }
    void setOffset(float x, float y) override { m_offsetX = x, m_offsetY = y; }

    const std::vector<MeshVertex>& vertices() const { return m_vertices; }
    BlendMode blendMode() const { return m_blend; }
    int depth() const { return m_depth; }
    float offsetX() const { return m_offsetX; }
    float offsetY() const { return m_offsetY; }

private:
    struct SubPath
    {
        std::uint32_t begin; // index of its first point in m_points
        std::uint32_t end; // one past its last point
        bool closed;
    };

    std::span<const Vec2> pointsOf(const SubPath& sub) const;

    std::vector<MeshVertex> m_vertices;
    std::vector<Vec2> m_points;
    std::vector<SubPath> m_subPaths;
    std::vector<std::uint32_t> m_scratch;
    float m_lineWidth = 1.0f;
    std::uint32_t m_lineRgba = packRgba(0xFFFFFF, 1.0f);
    std::uint32_t m_fillRgba = packRgba(0xFFFFFF, 1.0f);
    BlendMode m_blend = BlendMode::Normal;
    int m_depth = 0;
    float m_offsetX = 0.0f; // px
    float m_offsetY = 0.0f; // px
};

} // namespace zb
