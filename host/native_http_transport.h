#pragma once

#include "host/scores_client.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zb {

// HttpTransport for the window and the headless runner: cpp-httplib's client on one worker thread, one request at a
// time in the order asked, answers handed back through poll() on the host's thread. Plain http only (the https
// client needs cpp-httplib built with OpenSSL). A server that does not answer costs at most kConnectTimeoutS to
// connect and kReadTimeoutS to answer, on the worker, never on the caller.
class NativeHttpTransport final : public HttpTransport
{
public:
    static constexpr int kConnectTimeoutS = 3;
    static constexpr int kReadTimeoutS = 10;

    NativeHttpTransport();
    // Waits for the request in hand, if any (bounded by the timeouts); requests not started and answers not polled
    // are dropped without their `done` running.
    ~NativeHttpTransport() override;
    NativeHttpTransport(const NativeHttpTransport&) = delete;
    NativeHttpTransport& operator=(const NativeHttpTransport&) = delete;

    void request(
        std::string_view method, std::string url, std::string body, std::function<void(HttpAnswer)> done) override;
    void poll() override;

    // Blocks until an answer is ready for poll() or `timeoutMs` has passed; true when one is. For a headless run,
    // which steps faster than any network and waits for it so that a run plays the same every time.
    bool waitForAnswer(int timeoutMs);

private:
    struct Job
    {
        std::string method;
        std::string url;
        std::string body;
        std::function<void(HttpAnswer)> done;
    };
    struct Answered
    {
        std::function<void(HttpAnswer)> done;
        HttpAnswer answer;
    };

    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake; // a job or the end, for the worker
    std::condition_variable m_answered; // an answer, for waitForAnswer
    std::deque<Job> m_jobs;
    std::deque<Answered> m_answers;
    bool m_stopping = false;
    std::thread m_worker; // last: started once everything above exists
};

// One exchange on the calling thread, as the worker does it: for an absolute http:// URL; status 0 when no answer
// came.
HttpAnswer httpExchange(std::string_view method, const std::string& url, const std::string& body);

} // namespace zb
