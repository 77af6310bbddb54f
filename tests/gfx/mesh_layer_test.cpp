/*
 * Checks that MeshLayer strokes and fills recorded paths into its vertex list with the current
 * style, and how packRgba packs a colour and alpha.
 */
#include "platform/gfx/mesh_layer.h"

#include <gtest/gtest.h>

namespace zb {
namespace {

// Each sub-path becomes its own 6-vertex band, 12 in all, and every vertex carries the line colour
// packed with its alpha.
TEST(MeshLayer, StrokesEverySubPathWithTheCurrentStyle)
{
    MeshLayer layer;
    layer.lineStyle(4, 0x336699, 0.5f);
    layer.beginPath();
    layer.moveTo(0, 0);
    layer.lineTo(10, 0);
    layer.moveTo(0, 5);
    layer.lineTo(10, 5);
    layer.strokePath();
    ASSERT_EQ(layer.vertices().size(), 12u); // two bands, no join between separate sub-paths
    EXPECT_EQ(layer.vertices()[0].rgba, packRgba(0x336699, 0.5f));
}

// Without beginPath forgetting the first path, the second stroke would draw it again; 12 vertices
// is one band from each stroke.
TEST(MeshLayer, BeginPathForgetsThePreviousPath)
{
    MeshLayer layer;
    layer.beginPath();
    layer.moveTo(0, 0);
    layer.lineTo(10, 0);
    layer.strokePath();
    layer.beginPath();
    layer.moveTo(0, 5);
    layer.lineTo(10, 5);
    layer.strokePath();
    EXPECT_EQ(layer.vertices().size(), 12u);
}

// The closed three-point path fills as one triangle; clear drops the vertices while blend mode,
// depth and offset stay.
TEST(MeshLayer, ClearEmptiesButKeepsSettings)
{
    MeshLayer layer;
    layer.setBlendMode(BlendMode::Additive);
    layer.setDepth(3);
    layer.setOffset(2, -1);
    layer.fillStyle(0x000000, 1);
    layer.beginPath();
    layer.moveTo(0, 0);
    layer.lineTo(4, 0);
    layer.lineTo(4, 4);
    layer.closePath();
    layer.fillPath();
    EXPECT_EQ(layer.vertices().size(), 3u);
    layer.clear();
    EXPECT_TRUE(layer.vertices().empty());
    EXPECT_EQ(layer.blendMode(), BlendMode::Additive);
    EXPECT_EQ(layer.depth(), 3);
    EXPECT_EQ(layer.offsetX(), 2);
}

// Red lands in the low byte and alpha in the top one; 0.07 x 255 = 17.85 rounds to 18, and alpha
// is clamped to 0..1.
TEST(PackRgba, ByteOrderAndAlphaRounding)
{
    EXPECT_EQ(packRgba(0x112233, 1.0f), 0xFF332211u);
    EXPECT_EQ(packRgba(0xFFFFFF, 0.07f) >> 24, 18u);
    EXPECT_EQ(packRgba(0xFFFFFF, 2.0f) >> 24, 255u);
    EXPECT_EQ(packRgba(0xFFFFFF, -1.0f) >> 24, 0u);
}

} // namespace
} // namespace zb
