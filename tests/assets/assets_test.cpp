/*
 * Checks the embedded assets against the files in the source tree's assets folder. It tests which
 * files each build embeds, that each one decompresses byte for byte to its source file, and that
 * unknown paths fail with a reason. The folder is located through the ZB_SOURCE_DIR macro.
 */
#include "platform/assets/assets.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace zb {
namespace {

// Reads the whole file as bytes; a missing file gives an empty vector, so the comparison fails
// instead of throwing.
std::vector<std::uint8_t> readRepoFile(const std::string& relative)
{
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/assets/" + relative, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The desktop program carries every asset; the browser program only what it draws with (the page serves the
// cabinet picture, the icon and the music as files of its own).
#ifdef __EMSCRIPTEN__
const std::vector<std::string> kEmbedded = { "fonts/hyperspace.ttf", "logo.png" };
const std::vector<std::string> kServedByThePage = { "backdrop.png", "icon.png", "music/intro.mp3" };
#else
const std::vector<std::string> kEmbedded
    = { "backdrop.png", "fonts/hyperspace.ttf", "icon.png", "logo.png", "music/intro.mp3" };
const std::vector<std::string> kServedByThePage = {};
#endif

// There are three checks: every expected file is listed, no file served by the page is listed, and
// every listed path loads and equals its source file.
TEST(Assets, EveryEmbeddedFileDecompressesToTheFileInTheRepository)
{
    const std::vector<std::string> paths = assetPaths();
    for (const std::string& path : kEmbedded)
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    for (const std::string& path : kServedByThePage)
        EXPECT_EQ(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    for (const std::string& path : paths) {
        std::string error;
        const auto bytes = loadAsset(path, &error);
        ASSERT_TRUE(bytes) << error;
        EXPECT_EQ(*bytes, readRepoFile(path)) << path;
    }
}

// The error must name the unknown path; a path climbing out of the folder and an empty path fail
// as well.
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
