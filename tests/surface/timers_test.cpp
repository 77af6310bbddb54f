/*
 * Exercises TimerQueue directly and through Surface. Due timers fire in due-time order and, on
 * equal times, in creation order whatever their owner. Cancelled timers never fire, even when an
 * earlier callback cancels them in the same pass, and a timer armed from a callback waits for the
 * next pass. Through Surface, timers follow the injected clock rather than the value passed to
 * refresh. Surface timers survive a scene restart while scene timers do not, and due timers fire
 * before update.
 */
#include "platform/surface/surface.h"
#include "platform/surface/timer_queue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

TEST(TimerQueue, FiresDueTimersInDueOrderThenCreationOrder)
{
    TimerQueue timers;
    std::string fired;
    timers.add(30, TimerQueue::Owner::Surface, [&] { fired += "c"; });
    timers.add(10, TimerQueue::Owner::Scene, [&] { fired += "a"; });
    timers.add(20, TimerQueue::Owner::Surface, [&] { fired += "b1"; });
    timers.add(20, TimerQueue::Owner::Scene, [&] { fired += "b2"; });
    timers.add(40, TimerQueue::Owner::Surface, [&] { fired += "d"; });
    // Fires everything due at or before 30: a at 10, b1 and b2 at 20 in creation order, c at
    // exactly 30; d waits.
    timers.fireDue(30);
    EXPECT_EQ(fired, "ab1b2c");
    EXPECT_EQ(timers.size(), 1u);
    // 39.9 is still before d's 40.
    timers.fireDue(39.9);
    EXPECT_EQ(fired, "ab1b2c");
    timers.fireDue(40);
    EXPECT_EQ(fired, "ab1b2cd");
}

TEST(TimerQueue, CancelledTimersNeverFire)
{
    TimerQueue timers;
    std::string fired;
    const TimerId a = timers.add(10, TimerQueue::Owner::Surface, [&] { fired += "a"; });
    TimerId c = 0;
    timers.add(5, TimerQueue::Owner::Surface, [&] {
        fired += "b";
        timers.cancel(c); // a due timer cancelled by an earlier one in the same pass
    });
    c = timers.add(10, TimerQueue::Owner::Surface, [&] { fired += "c"; });
    // cancel returns true only the first time for an id.
    EXPECT_TRUE(timers.cancel(a));
    EXPECT_FALSE(timers.cancel(a));
    timers.fireDue(10);
    EXPECT_EQ(fired, "b");
    // Fired and cancelled timers are both removed, leaving none.
    EXPECT_EQ(timers.size(), 0u);
}

TEST(TimerQueue, TimerArmedByACallbackWaitsForTheNextPass)
{
    TimerQueue timers;
    int runs = 0;
    std::function<void()> rearm = [&] {
        ++runs;
        // The new timer is due at 0 as well, yet each fireDue runs one pass, so runs goes up by
        // one per call.
        timers.add(0, TimerQueue::Owner::Surface, rearm);
    };
    timers.add(0, TimerQueue::Owner::Surface, rearm);
    timers.fireDue(0);
    EXPECT_EQ(runs, 1);
    timers.fireDue(0);
    EXPECT_EQ(runs, 2);
}

TEST(SurfaceTimers, RunOnTheInjectedClockNotOnElapsedTime)
{
    // The clock starts at 1000, so after(100) is due at 1100.
    ManualClock clock(1000);
    SeededRandom random(1);
    MemoryKeyValueStore store;
    Surface surface(768, 672, clock, random, store);
    bool fired = false;
    surface.after(100, [&] { fired = true; });
    surface.refresh(500); // elapsed frame time alone does not move the clock
    EXPECT_FALSE(fired);
    clock.advance(100);
    surface.refresh(16);
    EXPECT_TRUE(fired);
}

TEST(SurfaceTimers, SurfaceTimersOutliveScenesAndFireBeforeTheUpdate)
{
    struct Scene1 final : Scene
    {
        explicit Scene1(std::string& order)
            : Scene("One")
            , m_order(order)
        {
        }
        void create() override
        {
            time().delayedCall(50, [this] { m_order += "scene-timer "; });
        }
        void update(double, double) override { m_order += "update "; }
        std::string& m_order;
    };
    std::string order;
    ManualClock clock;
    SeededRandom random(1);
    MemoryKeyValueStore store;
    Surface surface(768, 672, clock, random, store);
    Scene& scene = surface.addScene(std::make_unique<Scene1>(order));
    surface.after(60, [&] { order += "surface-timer "; });
    surface.refresh(16);
    clock.advance(60);
    surface.refresh(16);
    // The first refresh only updates; after 60 ms the scene timer (due 50) and the surface timer
    // (due 60) fire in due order before update.
    EXPECT_EQ(order, "update scene-timer surface-timer update ");

    order.clear();
    surface.after(10, [&] { order += "kept "; });
    // Armed on the running scene's time, so the restart drops it.
    scene.time().delayedCall(10, [&] { order += "dropped "; });
    surface.startScene("One");
    surface.refresh(16);
    clock.advance(10);
    surface.refresh(16);
    // The restart's refresh only updates; kept fires at the next refresh, before its update.
    EXPECT_EQ(order, "update kept update ");
}

} // namespace
} // namespace zb
