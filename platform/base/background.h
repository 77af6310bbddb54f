#pragma once

#include <optional>
#include <utility>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ZB_BACKGROUND_THREADS 0
#else
#define ZB_BACKGROUND_THREADS 1
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#endif

namespace zb {

#if ZB_BACKGROUND_THREADS
// Runs `job` on the program's one background thread, after the jobs posted before it. The thread is started at the
// first post and runs at a lower priority than the others (where threads have priorities of their own: a tenth of
// a normal thread's share of a busy core), so background work takes the time that the threads a frame waits for
// leave idle. A thread the frame does wait for still runs: the waiting thread leaves its core idle. One long-lived
// thread rather than one per job, because starting a thread waits while another thread loads a library, as the
// GL driver's loading does for a sixth of a second while the program starts. A job must not wait for another
// background result: that one may be queued behind it. False when the thread cannot be started: the caller runs the
// job itself.
bool runInBackground(std::function<void()> job);

// While held, the background thread takes no new job: a program's start holds it until its first frame is shown,
// since even at a low priority the thread's work slowed the loading of the GL driver beside it. Work whose result is
// waited for (BackgroundResult::take) releases it, so nothing waits for a hold that nobody lifts.
void holdBackgroundWork();
void releaseBackgroundWork();
#endif

// The result of work that is wanted later, such as decoding a large picture before it is first shown. Where the
// build has threads the work runs on the background thread (see runInBackground), so a program that quits before
// it needs the result does not wait for it; the browser build has none, so there the work runs at once in the
// caller's thread (as it does if no thread can be started).
template <class T> class BackgroundResult
{
public:
    BackgroundResult() = default;

    template <class Work> static BackgroundResult start(Work work)
    {
        BackgroundResult result;
#if ZB_BACKGROUND_THREADS
        struct Job
        {
            std::promise<T> promise;
            Work work;
        };
        // Shared, so that the work is still there to run here if no thread starts.
        const auto job = std::make_shared<Job>(Job { {}, std::move(work) });
        result.m_future = job->promise.get_future();
        const auto run = [job] {
            try {
                job->promise.set_value(job->work());
            } catch (...) {
                job->promise.set_exception(std::current_exception());
            }
        };
        if (!runInBackground(run))
            run();
#else
        result.m_value.emplace(work());
#endif
        return result;
    }

#if ZB_BACKGROUND_THREADS
    bool started() const
    {
        return m_future.valid();
    }
    bool ready() const
    {
        return m_future.valid() && m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Waits for the result if it is not there yet; the result is taken once, after which started() is false.
    T take()
    {
        if (!ready())
            releaseBackgroundWork();
        return m_future.get();
    }
#else
    bool started() const
    {
        return m_value.has_value();
    }
    bool ready() const
    {
        return m_value.has_value();
    }
    T take()
    {
        T value = std::move(*m_value);
        m_value.reset();
        return value;
    }
#endif

private:
#if ZB_BACKGROUND_THREADS
    std::future<T> m_future;
#else
    std::optional<T> m_value;
#endif
};

} // namespace zb
