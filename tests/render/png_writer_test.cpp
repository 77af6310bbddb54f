/*
 * Writes RGBA pixels with writePng and loads them back with stb_image, then feeds it bad sizes and
 * paths. Scratch files live in one directory under the system temp directory. Each failure case
 * must return false, put both its cause and the full path in the error, and leave no file behind.
 */
#include "platform/render/png_writer.h"
#include "tests/support/case_name.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <vector>

namespace zb::test {
namespace {

std::filesystem::path scratchPath(const char* name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zb_png_writer_test";
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(PngWriterTest, WritesPixelsThatReadBackUnchanged)
{
    // 3 x 2 px, every byte different, alpha included: PNG is lossless, so this one is exact.
    std::vector<std::uint8_t> rgba(3 * 2 * 4);
    // Values run 3, 13, ..., 233 for i from 0 to 23. All stay below 256, so none wrap and every
    // byte differs, which makes any swapped or shifted byte show.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 10 + 3);
    const std::filesystem::path path = scratchPath("three_by_two.png");
    std::string error;
    ASSERT_TRUE(writePng(path.string(), 3, 2, rgba, &error)) << error;

    int width = 0, height = 0, channels = 0;
    // Requesting 4 channels makes stb_image hand back RGBA whatever the file stores.
    stbi_uc* loaded = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(loaded, loaded + rgba.size()), rgba) << "top row first";
    stbi_image_free(loaded);
}

struct BadWrite
{
    const char* name;
    const char* file;
    int width, height;
    std::size_t bytes;
    const char* says; // part of the message
};

void PrintTo(const BadWrite& c, std::ostream* os)
{
    *os << c.name;
}

class PngWriterFailureTest : public testing::TestWithParam<BadWrite>
{
};

TEST_P(PngWriterFailureTest, FailsWithAMessageAndWritesNothing)
{
    const BadWrite& c = GetParam();
    const std::filesystem::path path = scratchPath("unused") / c.file;
    // Removed first so the exists check below cannot see a file left by an earlier run.
    std::filesystem::remove(path);
    // A 2 x 2 RGBA image takes 16 bytes, so 15 and 17 are one short and one over.
    const std::vector<std::uint8_t> rgba(c.bytes, 0x80);
    std::string error;
    EXPECT_FALSE(writePng(path.string(), c.width, c.height, rgba, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(path.string()), std::string::npos) << "names the file: " << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, PngWriterFailureTest,
    testing::Values(BadWrite { "MissingDirectory", "no/such/dir/out.png", 2, 2, 16, "No such file" },
        BadWrite { "TooFewBytes", "short.png", 2, 2, 15, "15 bytes" },
        BadWrite { "TooManyBytes", "long.png", 2, 2, 17, "17 bytes" },
        BadWrite { "ZeroWidth", "empty.png", 0, 2, 0, "0 x 2" }),
    CaseName {});

} // namespace
} // namespace zb::test
