/*
 * Tests image drawing: small solid-colour textures are registered per test, drawn through
 * drawFrame in a list mixed with mesh layers, and the frame is read back to check pixels. It
 * covers tint, alpha and blend mode, placement by origin and scale, ordering against layers,
 * hidden and faded images with their upload counts, and the halvings chosen before upload with
 * their premultiplied averaging.
 */
#include "platform/render/image_renderer.h"
#include "platform/surface/textures.h"
#include "tests/render/render_fixture.h"
#include "tests/support/case_name.h"

#include <vector>

namespace zb::test {
namespace {

// A picture of one colour and opacity.
ImagePixels solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // Pixels are appended row by row, four bytes each, so rgba ends with width x height x 4
    // entries.
    ImagePixels picture { width, height, {} };
    for (int i = 0; i < width * height; ++i)
        picture.rgba.insert(picture.rgba.end(), { r, g, b, a });
    return picture;
}

class ImageTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // All three pictures are 8 x 4 texels, so the scale set in a test is the only thing that
        // decides the drawn size.
        textures.add("white", solid(8, 4, 255, 255, 255, 255));
        textures.add("halfWhite", solid(8, 4, 255, 255, 255, 128));
        textures.add("orange", solid(8, 4, 200, 100, 50, 255));
    }

    Frame drawItems(const std::vector<DisplayItem>& items)
    {
        // Drawn on black, so any area the items leave uncovered reads as 0, 0, 0.
        renderer().drawFrame(items, textures, 0x000000);
        return { renderer().readPixels() };
    }

    Textures textures;
};

struct BlendCase
{
    const char* name;
    const char* picture;
    BlendMode mode;
    float alpha;
    Color tint;
    Color background; // a layer under the picture
    Rgba expected; // inside the picture
};

class ImageBlendTest : public ImageTest, public testing::WithParamInterface<BlendCase>
{
};

TEST_P(ImageBlendTest, TintAndAlphaScaleThePictureAndTheModeBlendsIt)
{
    const BlendCase& c = GetParam();
    MeshLayer background = makeLayer(BlendMode::Normal, 0);
    fillRect(background, 0, 0, 768, 672, c.background);
    ImageObject image;
    image.textureKey = c.picture;
    image.x = 300;
    image.y = 200;
    image.scale = 10; // 80 x 40 px around (300, 200)
    image.alpha = c.alpha;
    image.tint = c.tint;
    image.blendMode = c.mode;
    image.depth = 1;
    const Frame frame = drawItems({ { .layer = &background }, { .image = &image } });
    EXPECT_TRUE(near(frame.at(300, 200), c.expected, 3));
    // Splits the 0xRRGGBB background into channels. y 250 lies below the picture, which spans y
    // 180 to 220.
    const Rgba bg { int((c.background >> 16) & 0xFF), int((c.background >> 8) & 0xFF), int(c.background & 0xFF), 255 };
    EXPECT_TRUE(near(frame.at(300, 250), bg, 1)) << "below the picture";
}

// Worked from the rows. A tint of 0x80FF00 on 200, 100, 50 gives about 100, 100, 0. Half alpha
// over 64 gives 255 x 0.5 + 64 x 0.5, about 160. Additive at half alpha gives 64 + 128, about 192.
// Alpha 0 or an unknown key leaves the background.
INSTANTIATE_TEST_SUITE_P(Images, ImageBlendTest,
    testing::Values(BlendCase { "Opaque", "orange", BlendMode::Normal, 1, 0xFFFFFF, 0x000000, { 200, 100, 50, 255 } },
        BlendCase { "TintMultiplies", "orange", BlendMode::Normal, 1, 0x80FF00, 0x000000, { 100, 100, 0, 255 } },
        BlendCase { "HalfAlphaOver", "white", BlendMode::Normal, 0.5f, 0xFFFFFF, 0x404040, { 160, 160, 160, 255 } },
        BlendCase {
            "HalfTransparentPicture", "halfWhite", BlendMode::Normal, 1, 0xFFFFFF, 0x404040, { 160, 160, 160, 255 } },
        BlendCase { "AdditiveAdds", "white", BlendMode::Additive, 0.5f, 0xFFFFFF, 0x404040, { 192, 192, 192, 255 } },
        BlendCase { "AdditiveTinted", "halfWhite", BlendMode::Additive, 1, 0x00FF80, 0x202020, { 32, 160, 96, 255 } },
        BlendCase { "Transparent", "white", BlendMode::Additive, 0, 0xFFFFFF, 0x202020, { 32, 32, 32, 255 } },
        BlendCase { "UnknownKey", "none", BlendMode::Normal, 1, 0xFFFFFF, 0x202020, { 32, 32, 32, 255 } }),
    CaseName {});

struct PlacementCase
{
    const char* name;
    float originX, originY;
    int x, y; // a pixel
    bool inside;
};

class ImagePlacementTest : public ImageTest, public testing::WithParamInterface<PlacementCase>
{
};

// Each row checks one pixel on a black background, counting it inside when red exceeds 128.
TEST_P(ImagePlacementTest, OriginAndScalePlaceThePicture)
{
    const PlacementCase& c = GetParam();
    ImageObject image;
    image.textureKey = "white";
    image.x = 100;
    image.y = 100;
    image.originX = c.originX;
    image.originY = c.originY;
    image.scale = 5; // 40 x 20 px
    const Frame frame = drawItems({ { .image = &image } });
    EXPECT_EQ(frame.at(c.x, c.y).r > 128, c.inside) << c.x << ", " << c.y;
}

// The picture is 40 x 20 px. With origin 0, 0 it spans x 100 to 140 and y 100 to 120. With origin
// 0.5 it spans x 80 to 120 and y 90 to 110. With origin 1, 1 it spans x 60 to 100 and y 80 to 100.
// The probe pixels sit one to two pixels from those edges.
INSTANTIATE_TEST_SUITE_P(Images, ImagePlacementTest,
    testing::Values(PlacementCase { "TopLeftInside", 0, 0, 101, 101, true },
        PlacementCase { "TopLeftRightEdge", 0, 0, 138, 118, true },
        PlacementCase { "TopLeftPastRight", 0, 0, 141, 110, false },
        PlacementCase { "TopLeftAbove", 0, 0, 110, 98, false },
        PlacementCase { "CentreLeftEdge", 0.5f, 0.5f, 81, 100, true },
        PlacementCase { "CentrePastLeft", 0.5f, 0.5f, 78, 100, false },
        PlacementCase { "CentreTop", 0.5f, 0.5f, 100, 91, true },
        PlacementCase { "CentrePastTop", 0.5f, 0.5f, 100, 88, false },
        PlacementCase { "BottomRightInside", 1, 1, 62, 82, true },
        PlacementCase { "BottomRightPast", 1, 1, 101, 101, false }),
    CaseName {});

TEST_F(ImageTest, PicturesInterleaveWithLayersByTheOrderOfTheList)
{
    MeshLayer red = makeLayer(BlendMode::Normal, 0);
    fillRect(red, 0, 0, 200, 200, 0xFF0000);
    MeshLayer blue = makeLayer(BlendMode::Normal, 2);
    fillRect(blue, 100, 0, 100, 200, 0x0000FF);
    ImageObject image;
    image.textureKey = "white";
    image.x = 100;
    image.y = 100;
    image.scale = 20; // 160 x 80, from x 20 to 180
    image.depth = 1;
    // Red covers x 0 to 200 and blue x 100 to 200; the picture covers x 20 to 180 and y 60 to 140.
    // x 10 shows only red, x 60 the picture over red, and x 150 blue over the picture.
    const Frame frame = drawItems({ { .layer = &red }, { .image = &image }, { .layer = &blue } });
    EXPECT_TRUE(near(frame.at(10, 100), { 255, 0, 0, 255 }, 1)) << "red alone";
    EXPECT_TRUE(near(frame.at(60, 100), { 255, 255, 255, 255 }, 1)) << "the picture over red";
    EXPECT_TRUE(near(frame.at(150, 100), { 0, 0, 255, 255 }, 1)) << "blue over the picture";
}

TEST_F(ImageTest, HiddenImagesDrawNothingAndEachPictureIsUploadedOnce)
{
    ImageObject image;
    image.textureKey = "orange";
    image.x = 50;
    image.y = 50;
    image.visible = false;
    // Uploads are counted from here, so whatever earlier tests uploaded does not matter.
    const std::size_t before = renderer().imageRenderer().uploads();
    Frame frame = drawItems({ { .image = &image } });
    // An invisible image leaves the pixel exactly black.
    EXPECT_TRUE(near(frame.at(50, 50), { 0, 0, 0, 255 }, 0));
    image.visible = true;
    for (int i = 0; i < 3; ++i)
        frame = drawItems({ { .image = &image } });
    EXPECT_TRUE(near(frame.at(50, 50), { 200, 100, 50, 255 }, 3));
    // Three visible frames of the same texture add exactly one upload.
    EXPECT_EQ(renderer().imageRenderer().uploads(), before + 1);
}

// The title's logo is listed faded out while it is prepared in the background, then fades in: what it shows and
// how often it is uploaded are the same as for a picture shown at once.
TEST_F(ImageTest, APictureListedFadedOutShowsTheSameOnceFadedIn)
{
    textures.add("large", solid(64, 32, 200, 100, 50, 255));
    ImageObject image;
    image.textureKey = "large";
    image.x = 60;
    image.y = 60;
    // 0.3 is below a half, so the texture is halved once before upload.
    image.scale = 0.3f; // halved once: 32 x 16 texels drawn 19 x 10 px
    image.alpha = 0;
    const std::size_t before = renderer().imageRenderer().uploads();
    Frame frame = drawItems({ { .image = &image } });
    // Drawn twice at alpha 0, it leaves the pixel exactly black.
    EXPECT_TRUE(near(frame.at(60, 60), { 0, 0, 0, 255 }, 0)) << "faded out";
    frame = drawItems({ { .image = &image } });
    image.alpha = 1;
    for (int i = 0; i < 2; ++i)
        frame = drawItems({ { .image = &image } });
    EXPECT_TRUE(near(frame.at(60, 60), { 200, 100, 50, 255 }, 3));
    // The faded-out frames and the visible ones together add exactly one upload.
    EXPECT_EQ(renderer().imageRenderer().uploads(), before + 1);
}

// ---- Halving before upload ----

struct HalvingCase
{
    const char* name;
    float scale;
    int halvings;
};

class ImageHalvings : public testing::TestWithParam<HalvingCase>
{
};

TEST_P(ImageHalvings, AsManyAsKeepThePictureAtLeastAsLargeAsDrawn)
{
    EXPECT_EQ(ImageRenderer::halvingsFor(GetParam().scale), GetParam().halvings);
}

// The rows fix the count at its boundaries: none at a scale of 0.5 or more, one at 0.49, two at a
// quarter, and none for zero. A tiny scale stops at eight.
INSTANTIATE_TEST_SUITE_P(Images, ImageHalvings,
    testing::Values(HalvingCase { "Enlarged", 3, 0 }, HalvingCase { "Own", 1, 0 }, HalvingCase { "Half", 0.5f, 0 },
        HalvingCase { "JustBelowHalf", 0.49f, 1 }, HalvingCase { "Quarter", 0.25f, 2 },
        HalvingCase { "Logo", 500.0f / 2752.0f, 2 }, HalvingCase { "Tenth", 0.1f, 3 }, HalvingCase { "Zero", 0, 0 },
        HalvingCase { "Tiny", 1e-6f, 8 }),
    CaseName {});

// Premultiplying before averaging weights each colour by its coverage. The opaque and transparent
// columns average to 128 in every channel, half-covered white, rather than grey at half alpha.
TEST(ImageHalving, AveragesPremultipliedSoTransparentEdgesDoNotDarken)
{
    // Left column opaque white, right column transparent black; halved it is half-covered white.
    ImagePixels picture { 2, 2, { 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0 } };
    const ImagePixels once = premultipliedHalvings(picture, 1);
    ASSERT_EQ(once.width, 1);
    ASSERT_EQ(once.height, 1);
    EXPECT_EQ(once.rgba, (std::vector<std::uint8_t> { 128, 128, 128, 128 }));
    // An odd last column is folded into the box before it: 3 px become 1, the average of all three.
    ImagePixels odd { 3, 1, { 90, 0, 0, 255, 0, 90, 0, 255, 0, 0, 90, 255 } };
    // Each channel is (90 + 0 + 0) / 3 = 30, so all three pixels weigh equally in the result.
    EXPECT_EQ(premultipliedHalvings(odd, 1).rgba, (std::vector<std::uint8_t> { 30, 30, 30, 255 }));
    // Halving stops at one pixel.
    EXPECT_EQ(premultipliedHalvings(picture, 5).width, 1);
}

} // namespace
} // namespace zb::test
