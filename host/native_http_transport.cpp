/*
 * Runs HTTP exchanges off the caller's thread. request() queues a job under the mutex and wakes
 * the single worker, which takes jobs in order, runs httpExchange unlocked, and queues the answer
 * with its callback. poll() swaps out the finished answers and runs each callback on the caller's
 * thread, and waitForAnswer blocks until one is queued.
 */
#include "host/native_http_transport.h"

#include <chrono>
#include <httplib.h>

namespace zb {

HttpAnswer httpExchange(std::string_view method, const std::string& url, const std::string& body)
{
    // "http://host:port/path?query": the client takes the first part, the request the rest.
    constexpr std::string_view scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return {};
    const std::size_t pathAt = url.find('/', scheme.size());
    const std::string origin = url.substr(0, pathAt);
    const std::string path = pathAt == std::string::npos ? "/" : url.substr(pathAt);
    httplib::Client client(origin);
    client.set_connection_timeout(NativeHttpTransport::kConnectTimeoutS, 0);
    client.set_read_timeout(NativeHttpTransport::kReadTimeoutS, 0);
    client.set_write_timeout(NativeHttpTransport::kReadTimeoutS, 0);
    // Any method other than "POST" is sent as a GET.
    httplib::Result result = method == "POST"
        ? client.Post(path.c_str(), body.data(), body.size(), "application/octet-stream")
        : client.Get(path.c_str());
    // A failed connection or a timeout yields a default answer with no status.
    if (!result)
        return {};
    return { result->status, std::move(result->body) };
}

NativeHttpTransport::NativeHttpTransport()
    : m_worker([this] { work(); })
{
}

NativeHttpTransport::~NativeHttpTransport()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

void NativeHttpTransport::request(
    std::string_view method, std::string url, std::string body, std::function<void(HttpAnswer)> done)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({ std::string(method), std::move(url), std::move(body), std::move(done) });
    }
    m_wake.notify_one();
}

void NativeHttpTransport::poll()
{
    std::deque<Answered> ready;
    {
        std::lock_guard lock(m_mutex);
        ready.swap(m_answers);
    }
    // Outside the lock: a `done` may ask for the next request at once.
    for (Answered& a : ready)
        a.done(std::move(a.answer));
}

bool NativeHttpTransport::waitForAnswer(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_answered.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_answers.empty(); });
}

void NativeHttpTransport::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Stopping is checked before any job is taken, so queued jobs are left undone.
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked for the exchange, so request(), poll() and waitForAnswer are not held up for up
        // to the timeouts.
        lock.unlock();
        HttpAnswer answer = httpExchange(job.method, job.url, job.body);
        lock.lock();
        m_answers.push_back({ std::move(job.done), std::move(answer) });
        m_answered.notify_all();
    }
}

} // namespace zb
