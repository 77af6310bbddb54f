#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace zb {

// The result of work that is wanted later, such as decoding a large picture before it is first shown. Where the
// build has threads the work runs on a thread of its own, detached, so a program that quits before it needs the
// result does not wait for it; the browser build has none, so there the work runs at once in the caller's thread
// (as it does if no thread can be started).
template <class T> class BackgroundResult
{
public:
    BackgroundResult() = default;

    template <class Work> static BackgroundResult start(Work work)
    {
        struct Job
        {
            std::promise<T> promise;
            Work work;
        };
        // Shared, so that the work is still there to run here if no thread starts.
        const auto job = std::make_shared<Job>(Job { {}, std::move(work) });
        BackgroundResult result;
        result.m_future = job->promise.get_future();
        const auto run = [job] {
            try {
                job->promise.set_value(job->work());
            } catch (...) {
                job->promise.set_exception(std::current_exception());
            }
        };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        run();
#else
        try {
            std::thread(run).detach();
        } catch (const std::system_error&) {
            run();
        }
#endif
        return result;
    }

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
        return m_future.get();
    }

private:
    std::future<T> m_future;
};

} // namespace zb
