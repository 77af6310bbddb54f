#include "platform/assets/assets.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace zb {
namespace {

std::vector<std::uint8_t> readRepoFile(const std::string& relative)
{
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/assets/" + relative, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(Assets, EveryEmbeddedFileDecompressesToTheFileInTheRepository)
{
    const std::vector<std::string> paths = assetPaths();
    ASSERT_NE(std::find(paths.begin(), paths.end(), "music/intro.mp3"), paths.end());
    for (const std::string& path : paths) {
        std::string error;
        const auto bytes = loadAsset(path, &error);
        ASSERT_TRUE(bytes) << error;
        EXPECT_EQ(*bytes, readRepoFile(path)) << path;
    }
}

TEST(Assets, AnUnknownPathSaysSo)
{
    std::string error;
    EXPECT_FALSE(loadAsset("music/missing.mp3", &error));
    EXPECT_NE(error.find("music/missing.mp3"), std::string::npos);
    EXPECT_FALSE(loadAsset("../CMakeLists.txt"));
    EXPECT_FALSE(loadAsset(""));
}

} // namespace
} // namespace zb
