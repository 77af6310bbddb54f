// Texts that did not change are drawn every display refresh, and game code measures the score text every frame:
// once their fonts are loaded and their textures made, neither may touch the heap. This executable counts every
// C++ allocation through a replaced global operator new (the GL driver's own memory is not counted).

#include "platform/text/text_layout.h"
#include "tests/render/render_fixture.h"
#include "tests/render/text_fonts.h"
#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <deque>
#include <new>

namespace zb::test {
namespace {

TEST_F(RenderTest, UnchangedTextsAndMeasuringDoNotAllocate)
{
    setDefaultFontSource(testFontSource());
    std::deque<TextObject> texts;
    std::vector<const TextObject*> order;
    for (const char* line : { "SCORE 1234560", "SHIPS \u25C6\u25C6\u25C6", "WAVE 12", "PAUSED" }) {
        TextObject& text = texts.emplace_back();
        text.text = line;
        text.fontFamily = "Hyperspace";
        text.fontSizePx = 36.0f;
        text.x = 384.0f;
        text.y = 40.0f * static_cast<float>(texts.size());
        text.originX = 0.5f;
        order.push_back(&text);
    }
    texts.back().strokeThickness = 1.0f;
    texts.back().strokeColor = 0x88DDFF;
    const std::vector<const MeshLayer*> layers;

    // Warm: faces loaded, textures made; then one more sequence unmeasured for llvmpipe's own first-time work.
    const auto drawSequence = [&] {
        long counted = 0;
        for (int frame = 0; frame < 5; ++frame) {
            texts[0].alpha = frame % 2 ? 1.0f : 0.5f; // colour and alpha changes are free too
            texts[1].color = frame % 2 ? 0x88DDFF : 0xFFFFFF;
            const long before = test::allocationCount();
            renderer().drawFrame(layers, order, 0x000000);
            const TextSize score = measureText(texts[0]);
            counted += test::allocationCount() - before;
            EXPECT_GT(score.width, 0.0f);
        }
        return counted;
    };
    drawSequence();
    EXPECT_EQ(drawSequence(), 0);
    EXPECT_EQ(renderer().textRenderer().rasterizations(), texts.size());
}

} // namespace
} // namespace zb::test
