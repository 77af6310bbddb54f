// drawFrame runs every display refresh, so once its buffers are warm it must not touch the heap. This executable
// counts every C++ allocation through a replaced global operator new (the GL driver's own memory is not counted).

#include "game/core/glow.h"
#include "tests/render/render_fixture.h"
#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace zb::test {
namespace {

TEST_F(RenderTest, AWarmFrameDrawsWithoutAllocating)
{
    MeshLayer discs = makeLayer(BlendMode::Normal, 1);
    MeshLayer lines = makeLayer(BlendMode::Additive, 2);
    MeshLayer stars = makeLayer(BlendMode::Additive, 0);
    const std::vector<const MeshLayer*> layers { &lines, &discs, &stars };
    const auto fillLayers = [&](int count) {
        for (MeshLayer* layer : { &discs, &lines, &stars })
            layer->clear();
        for (int i = 0; i < count; ++i) {
            drawGlowLine(lines, 10.0 + i % 700, 20.0 + i % 600, 60.0 + i % 700, 50.0 + i % 600, 0x40C0FF);
            fillBlackDisc(discs, 30.0 + i % 700, 30.0 + i % 600, 12.0);
            fillRect(stars, static_cast<float>(i % 760), static_cast<float>(i % 670), 2.0f, 2.0f, 0xFFFFFF);
        }
    };

    // The busiest frame first: it grows the vertex buffer and the layer order, later frames only reuse them. The
    // whole sequence runs once unmeasured as well, because llvmpipe compiles its own draw variants (in C++, through
    // this operator new) the first time it meets some of these frames.
    const auto drawSequence = [&] {
        long counted = 0;
        for (int frame = 0; frame < 5; ++frame) {
            fillLayers(1000 + frame * 1000);
            const long before = test::allocationCount();
            renderer().drawFrame(layers, 0x000000);
            counted += test::allocationCount() - before;
        }
        return counted;
    };
    fillLayers(6000);
    renderer().drawFrame(layers, 0x000000);
    drawSequence();
    const long during = drawSequence();
    EXPECT_EQ(during, 0);
    EXPECT_GT(renderer().readPixels()[(30 * 768 + 30) * 4 + 2], 0) << "the frames were drawn";
}

} // namespace
} // namespace zb::test
