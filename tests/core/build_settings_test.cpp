#include <cassert>
#include <gtest/gtest.h>

// The ci and asan presets promise that asserts run in their tests (the ci preset sets its own RelWithDebInfo flags,
// without the NDEBUG its build type would add). A preset edit that loses them fails here instead of silently
// turning every assert of the main test run off.
TEST(BuildSettings, AssertsRunWhereThePresetPromisesThem)
{
#if defined(ZB_ASSERTS_EXPECTED) && defined(NDEBUG)
    FAIL() << "this build defines NDEBUG, so no assert runs in its tests";
#elif defined(ZB_ASSERTS_EXPECTED)
    EXPECT_DEATH(assert(false && "asserts are on"), "asserts are on");
#else
    GTEST_SKIP() << "this build makes no promise about asserts";
#endif
}
