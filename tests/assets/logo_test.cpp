/*
 * Checks that the embedded logo PNG decodes to exactly the pixels the logo generator draws. It
 * then checks the drawing's own properties, white ink on full transparency with clear top and
 * bottom rows, and that the PNG decoder rejects bytes that are not a picture.
 */
#include "platform/assets/assets.h"
#include "platform/image/image.h"
#include "tools/make_logo/logo_builder.h"

#include <gtest/gtest.h>

namespace zb {
namespace {

TEST(Logo, TheEmbeddedPictureIsWhatTheGeneratorDraws)
{
    std::string error;
    const auto bytes = loadAsset("logo.png", &error);
    ASSERT_TRUE(bytes) << error;
    const auto picture = decodePng(*bytes, &error);
    ASSERT_TRUE(picture) << error;
    // The size is asserted before the pixel comparison, so a change of dimensions reports as such
    // rather than as a vector mismatch.
    ASSERT_EQ(picture->width, 2752);
    ASSERT_EQ(picture->height, 1536);
    // Regenerate with tools/make_logo/make_logo.sh when this fails.
    EXPECT_TRUE(picture->rgba == logo::drawLogo().rgba) << "assets/logo.png is not the generator's output";
}

TEST(Logo, WhiteOutlinesOnTransparency)
{
    const ImagePixels logo = logo::drawLogo();
    std::size_t inked = 0;
    bool allWhite = true;
    // Pixels are RGBA, 4 bytes each with alpha at i + 3; fully transparent pixels are skipped, and
    // every other pixel must be pure white.
    for (std::size_t i = 0; i < logo.rgba.size(); i += 4) {
        if (logo.rgba[i + 3] == 0)
            continue;
        ++inked;
        allWhite = allWhite && logo.rgba[i] == 255 && logo.rgba[i + 1] == 255 && logo.rgba[i + 2] == 255;
    }
    EXPECT_TRUE(allWhite);
    // Outlines, not filled letters: a few percent of the picture carries ink.
    const double share = static_cast<double>(inked) / static_cast<double>(logo.rgba.size() / 4);
    EXPECT_GT(share, 0.01);
    EXPECT_LT(share, 0.10);
    // Nothing touches the edges.
    for (int x = 0; x < logo.width; ++x) {
        // Only the top and bottom rows are checked here: every pixel in them must have zero alpha.
        EXPECT_EQ(logo.rgba[static_cast<std::size_t>(x) * 4 + 3], 0);
        EXPECT_EQ(logo.rgba[(static_cast<std::size_t>(logo.height - 1) * logo.width + x) * 4 + 3], 0);
    }
}

TEST(Logo, ThePngDecoderRefusesWhatIsNotAPicture)
{
    // These bytes start like a PNG signature but stop short, so decoding must fail with a
    // non-empty reason; empty input must fail too.
    const std::vector<std::uint8_t> junk = { 0x89, 'P', 'N', 'G', 1, 2, 3 };
    std::string error;
    EXPECT_FALSE(decodePng(junk, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(decodePng({}, &error));
}

} // namespace
} // namespace zb
