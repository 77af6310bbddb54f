// The program's description, built on a worker thread that has the stack it asked for.

#include "shell/app_description.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdexcept>

namespace zb {
namespace {

TEST(AppDescription, NamesTheProgram)
{
    std::string error;
    const std::optional<AppDescription> description = makeAppDescription(&error);
    ASSERT_TRUE(description) << error;
    EXPECT_EQ(description->productName, "Zenoblast");
    EXPECT_EQ(description->version, "0.1.0");
    EXPECT_EQ(description->description, "Vector-style arcade shooter");
    EXPECT_EQ(description->executable, "zenoblast");
    // Only the app id's ending is fixed, so this check pins the suffix and leaves the rest free.
    EXPECT_TRUE(description->appId.ends_with(".zenoblast")) << description->appId;
}

TEST(AppDescription, IsBuiltOnAWorkerWithTheStackAskedFor)
{
    std::size_t stack = 0;
    bool onWorker = false;
    const pthread_t caller = pthread_self();
    std::string error;
    // buildOnWorker runs the builder on another thread with the requested stack size, returns its
    // result and passes the error text out through the pointer.
    const auto description = buildOnWorker(
        [&](std::string* reason) {
            pthread_attr_t attributes;
            // pthread_getattr_np is a GNU extension that reports the running thread's attributes,
            // including the stack size it actually got.
            pthread_getattr_np(pthread_self(), &attributes);
            pthread_attr_getstacksize(&attributes, &stack);
            pthread_attr_destroy(&attributes);
            onWorker = !pthread_equal(pthread_self(), caller);
            return makeAppDescription(reason);
        },
        kDescriptionStackBytes, &error);
    ASSERT_TRUE(description) << error;
    EXPECT_TRUE(onWorker);
    // The worker's stack must be at least 8 MiB (8 << 20 bytes).
    EXPECT_GE(stack, std::size_t { 8 } << 20);
}

TEST(AppDescription, AFailingBuildGivesNothingAndSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<std::optional<AppDescription>(std::string*)> build;
        const char* reason;
    };
    // A reason set by the builder is passed on as it stands, an empty result with no reason gets
    // the fixed text no description, and a thrown exception is caught with its message used as the
    // error.
    const Case cases[] {
        { "Refused",
            [](std::string* reason) -> std::optional<AppDescription> {
                *reason = "no icon";
                return std::nullopt;
            },
            "no icon" },
        { "Silent", [](std::string*) -> std::optional<AppDescription> { return std::nullopt; }, "no description" },
        { "Threw", [](std::string*) -> std::optional<AppDescription> { throw std::runtime_error("broken table"); },
            "broken table" },
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(buildOnWorker(c.build, kDescriptionStackBytes, &error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
    EXPECT_EQ(kDescriptionFailedStatus, 101);
}

} // namespace
} // namespace zb
