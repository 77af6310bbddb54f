#include "platform/base/background.h"

#if ZB_BACKGROUND_THREADS
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace zb {
namespace {

class BackgroundThread
{
public:
    bool post(std::function<void()> job)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_started) {
            try {
                std::thread([this] { run(); }).detach();
            } catch (const std::system_error&) {
                return false;
            }
            m_started = true;
        }
        m_jobs.push_back(std::move(job));
        m_posted.notify_one();
        return true;
    }

    void hold(bool held)
    {
        const std::lock_guard lock(m_mutex);
        m_held = held;
        m_posted.notify_one();
    }

private:
    void run()
    {
#if defined(__linux__)
        // Nice 10: about a tenth of a normal thread's share of a busy core. On Linux the nice value belongs to the
        // thread, not to the whole process.
        constexpr int kBackgroundNice = 10;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
#endif
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait(lock, [this] { return !m_held && !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_jobs;
    bool m_started = false;
    bool m_held = false;
};

BackgroundThread& backgroundThread()
{
    // Never destroyed: the detached thread still waits on it while the program exits.
    static BackgroundThread* const thread = new BackgroundThread;
    return *thread;
}

} // namespace

bool runInBackground(std::function<void()> job)
{
    return backgroundThread().post(std::move(job));
}

void holdBackgroundWork()
{
    backgroundThread().hold(true);
}

void releaseBackgroundWork()
{
    backgroundThread().hold(false);
}

} // namespace zb
#endif
