#include "host/overlay/overlay_programs.h"
#include "tests/host/overlay/overlay_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace zb::test {
namespace {

constexpr int kW = Renderer::kFrameWidth;
constexpr int kH = Renderer::kFrameHeight;
constexpr Spot kGreyFrame { 0.0f, 0.0f, static_cast<float>(kW), static_cast<float>(kH), 0x808080 };

class CrtTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        start("crt");
    }
};

// Over one second of frames at 60 Hz: what changes with time, and how often, with and without reduced flashing.
TEST(CrtTimeTerms, WithFlashingReducedNoiseAndJitterChangeThreeTimesASecondAndNothingFlickers)
{
    for (const bool reduce : { false, true }) {
        std::set<float> seeds;
        std::set<float> fields;
        std::set<double> noiseTimes;
        float flickerSwing = 0;
        for (int frame = 0; frame < 60; ++frame) {
            const double t = 100.0 + frame / 60.0;
            const CrtTimeTerms terms = crtTimeTerms(t, reduce);
            seeds.insert(terms.jitterSeed);
            fields.insert(terms.field);
            noiseTimes.insert(noiseTime(t, reduce));
            flickerSwing = std::max(flickerSwing, std::abs(terms.flicker));
            EXPECT_FLOAT_EQ(terms.bandDrift, static_cast<float>(t) * 0.08f) << "the band drifts on either way";
        }
        SCOPED_TRACE(reduce ? "reduced" : "plain");
        EXPECT_EQ(seeds.size(), reduce ? 3u : 12u);
        EXPECT_EQ(fields.size(), reduce ? 1u : 2u);
        EXPECT_EQ(noiseTimes.size(), reduce ? 3u : 60u);
        if (reduce)
            EXPECT_EQ(flickerSwing, 0.0f);
        else
            EXPECT_GT(flickerSwing, 0.01f);
    }
}

// Near the middle of the tube, where the curvature stretches the picture by less than a tenth of a pixel over
// the rows looked at. Green alone is compared: the convergence error mixes unmasked red and blue back in.
TEST_F(CrtTest, ScanlinesRepeatEveryThreeRowsInTheWindow)
{
    drawGame({ kGreyFrame });
    const Image out = show(kW, kH, 4.0);
    const int x = kW / 2 + 1;
    int darkest = 255, brightest = 0;
    for (int y = 300; y < 372; ++y) {
        const int here = out.at(x, y).g;
        EXPECT_NEAR(here, out.at(x, y + 3).g, 4) << "row " << y;
        darkest = std::min(darkest, here);
        brightest = std::max(brightest, here);
    }
    EXPECT_GT(brightest - darkest, 20) << "the beam's gaps between scanlines";
}

TEST_F(CrtTest, ApertureGrilleColoursRepeatEveryThreeColumns)
{
    drawGame({ kGreyFrame });
    const Image out = show(kW, kH, 4.0);
    for (int y : { 320, 336, 337 }) {
        for (int x = 351; x < 417; ++x) {
            const Rgba here = out.at(x, y);
            const Rgba next = out.at(x + 3, y);
            EXPECT_NEAR(here.r, next.r, 4) << "column " << x << ", row " << y;
            EXPECT_NEAR(here.g, next.g, 4) << "column " << x << ", row " << y;
            EXPECT_NEAR(here.b, next.b, 4) << "column " << x << ", row " << y;
        }
        // Columns 3k + 1 carry the green stripe; the coarse noise is the same across each group of three.
        for (int x = 352; x < 416; x += 3) {
            const int stripe = out.at(x, y).g;
            EXPECT_GT(stripe - std::max(out.at(x - 1, y).g, out.at(x + 1, y).g), 5)
                << "column " << x << ", row " << y << ": " << out.at(x - 1, y) << out.at(x, y) << out.at(x + 1, y);
        }
    }
}

// 224 output rows: one per virtual scanline, too few to show a beam profile or a mask. Towards the top the
// curvature slides the scanlines against the rows, which would beat if they were drawn.
TEST_F(CrtTest, AnOutput224PixelsHighShowsNeitherScanlinesNorGrille)
{
    drawGame({ kGreyFrame });
    const Image out = show(256, 224, 4.0);
    for (int y = 10; y < 134; ++y)
        EXPECT_NEAR(out.at(128, y).g, out.at(128, y + 1).g, 4) << "row " << y;
    for (int x = 100; x < 156; ++x)
        EXPECT_NEAR(out.at(x, 112).g, out.at(x + 1, 112).g, 4) << "column " << x;
}

struct BlockCase
{
    const char* name;
    int dx, dy; // the lit game pixel within its 3 x 3 block
    bool shown;
};

// A lone lit game pixel in the block of virtual pixel (128, 112), at the middle of the window. The middle row
// and column of the block are caught by the virtual pixel's samples; its corners are not. Green alone is
// looked at: the convergence error can bring red and blue in from the exact position.
TEST_F(CrtTest, VirtualPixelsSeeTheMiddleRowAndColumnOfTheirBlock)
{
    const BlockCase cases[] = {
        { "centre", 1, 1, true },
        { "top_middle", 1, 0, true },
        { "middle_right", 2, 1, true },
        { "top_left_corner", 0, 0, false },
        { "bottom_right_corner", 2, 2, false },
    };
    for (const BlockCase& c : cases) {
        const float x = static_cast<float>(3 * 128 + c.dx);
        const float y = static_cast<float>(3 * 112 + c.dy);
        drawGame({ { x, y, 1.0f, 1.0f, 0x00FF00 } });
        const Image out = show(kW, kH, 4.0);
        const Rgba centre = out.at(3 * 128 + 1, 3 * 112 + 1);
        if (c.shown)
            EXPECT_GT(centre.g, 150) << c.name << ": " << centre;
        else
            EXPECT_LT(centre.g, 40) << c.name << ": " << centre;
    }
}

} // namespace
} // namespace zb::test
