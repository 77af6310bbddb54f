/*
 * Checks BackgroundResult from the caller's side: start hands it a job, take waits for and returns
 * the job's value or rethrows its exception, and ready reports whether the value has arrived. With
 * threads built in, holdBackgroundWork and releaseBackgroundWork pause and resume queued jobs. On
 * Linux the test also compares the job's thread and nice value with the caller's.
 */
#include "platform/base/background.h"

#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>
#if ZB_BACKGROUND_THREADS && defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace zb {
namespace {

TEST(Background, ResultsComeBackInTheOrderTheWorkWasGiven)
{
    // Each job appends to one list without a lock: safe only because the jobs run one after another.
    std::vector<int> order;
    std::vector<BackgroundResult<int>> results;
    for (int i = 0; i < 20; ++i)
        results.push_back(BackgroundResult<int>::start([&order, i] {
            order.push_back(i);
            return i * i;
        }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)].take(), i * i);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(Background, AnErrorInTheWorkReachesTheTaker)
{
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build is compiled without exception catching";
#endif
    BackgroundResult<int> failing = BackgroundResult<int>::start([]() -> int { throw std::runtime_error("no"); });
    EXPECT_THROW(failing.take(), std::runtime_error);
}

#if ZB_BACKGROUND_THREADS
TEST(Background, HeldWorkWaitsUntilReleasedOrUntilItsResultIsWaitedFor)
{
    holdBackgroundWork();
    BackgroundResult<int> first = BackgroundResult<int>::start([] { return 1; });
    // The pause gives an unheld job time to finish, so ready staying false shows that the hold is
    // what stops it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(first.ready());
    EXPECT_EQ(first.take(), 1); // taking it lifts the hold rather than wait for ever

    holdBackgroundWork();
    BackgroundResult<int> second = BackgroundResult<int>::start([] { return 2; });
    releaseBackgroundWork();
    EXPECT_EQ(second.take(), 2);
}
#endif

#if ZB_BACKGROUND_THREADS && defined(__linux__)
TEST(Background, TheWorkRunsOnAnotherThreadAtALowerPriorityThanTheCallers)
{
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const auto [workerNice, onAnotherThread]
        = BackgroundResult<std::pair<int, bool>>::start([caller = std::this_thread::get_id()] {
              return std::pair { getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())),
                  std::this_thread::get_id() != caller };
          }).take();
    EXPECT_TRUE(onAnotherThread);
    // A larger nice value means a lower scheduling priority.
    EXPECT_GT(workerNice, callerNice);
    // The caller's own priority is left alone.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
}
#endif

} // namespace
} // namespace zb
