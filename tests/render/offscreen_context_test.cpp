#include "tests/render/render_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace zb::test {
namespace {

TEST(OffscreenContextTest, GivesAnEsContext)
{
    std::string error;
    const auto context = OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error;
    EXPECT_NE(context->description().find("OpenGL ES"), std::string::npos) << context->description();
}

// EGL hands every caller the same display; ending one context must not end the display under another.
TEST(OffscreenContextTest, OtherContextsOutliveOneThatEnds)
{
    std::string error;
    auto first = OffscreenContext::create(&error);
    ASSERT_TRUE(first) << error;
    auto second = OffscreenContext::create(&error);
    ASSERT_TRUE(second) << error;
    first.reset();

    ASSERT_TRUE(second->makeCurrent(&error)) << error;
    Renderer renderer;
    ASSERT_TRUE(renderer.init(&error)) << error;
    renderer.drawFrame({}, 0x204060);
    const std::vector<std::uint8_t> pixels = renderer.readPixels();
    EXPECT_TRUE(near({ pixels[0], pixels[1], pixels[2], pixels[3] }, { 32, 64, 96, 255 }, 1));
}

// Runs in a fresh process (the driver list is read once per process) with no EGL driver to be found.
void createWithoutDriver()
{
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
    setenv("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent", 1);
    std::string error;
    const auto context = OffscreenContext::create(&error);
    std::fprintf(stderr, "message: %s\n", error.c_str());
    std::exit(context == nullptr && !error.empty() ? 0 : 1);
}

TEST(OffscreenContextTest, WithoutADriverGivesNullAndSaysWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(createWithoutDriver(), testing::ExitedWithCode(0), "message: .*EGL");
}

} // namespace
} // namespace zb::test
