// Drawing runs every frame for every damaged ship, so once its buffers are warm it must not touch the heap. This
// executable counts every allocation through a replaced global operator new.

#include "game/effects/damage_glitch.h"
#include "game/effects/ship_viewer_scene.h"
#include "platform/gfx/mesh_layer.h"
#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace zb {
namespace {

TEST(Allocation, TheGlitchWorksInPlace)
{
    std::vector<ScreenSegment> segments;
    segments.reserve(64);
    long during = 0;
    int dropped = 0;
    for (int step = 0; step < 50; ++step) {
        segments.clear();
        for (int i = 0; i < 64; ++i)
            segments.push_back({ 0.0, 90.0 + (i % 21), 10.0, 90.0 + (i % 21), i });
        const long before = test::allocationCount();
        applyDamageGlitch(segments, 1 + step % 2, step * 80.0);
        during += test::allocationCount() - before;
        dropped += 64 - static_cast<int>(segments.size());
    }
    EXPECT_GT(dropped, 0) << "no line was dropped, so erasing was never exercised";
    EXPECT_EQ(during, 0);
}

TEST(Allocation, AWarmViewerFrameDrawsWithoutAllocating)
{
    MeshLayer layer;
    std::vector<ScreenSegment> scratch;
    drawShipGrid(layer, 0.0, 970.0, scratch);

    const long before = test::allocationCount();
    layer.clear();
    drawShipGrid(layer, 0.0, 970.0, scratch);
    EXPECT_EQ(test::allocationCount() - before, 0);
    EXPECT_FALSE(layer.vertices().empty());
}

} // namespace
} // namespace zb
