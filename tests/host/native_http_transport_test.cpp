// The native transport against an HTTP server in this process: answers only ever come from poll(), on the polling
// thread, in the order asked, with the server's status and body; a port nobody listens on answers 0; a transport
// that goes with requests still queued runs none of their callbacks.

#include "host/native_http_transport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <string>
#include <thread>
#include <vector>

namespace zb {
namespace {

class LocalServer
{
public:
    LocalServer()
    {
        m_server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            res.set_content("slow", "text/plain");
        });
        m_server.Get("/busy", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(req.get_param_value("name") + ":" + req.body, "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Polls until `count` answers have come, for at most 10 s.
void pollUntil(NativeHttpTransport& transport, const std::vector<HttpAnswer>& answers, std::size_t count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answers.size() < count && std::chrono::steady_clock::now() < until) {
        transport.waitForAnswer(100);
        transport.poll();
    }
}

TEST(NativeHttpTransport, AnswersComeFromPollInTheOrderAsked)
{
    LocalServer server;
    NativeHttpTransport transport;
    std::vector<HttpAnswer> answers;
    std::vector<std::thread::id> threads;
    const auto keep = [&](HttpAnswer answer) {
        answers.push_back(std::move(answer));
        threads.push_back(std::this_thread::get_id());
    };
    transport.request("GET", server.url("/slow"), {}, keep); // the one after it must still come second
    transport.request("POST", server.url("/echo?name=A%20B"), std::string("\0\x01z", 3), keep);
    transport.request("GET", server.url("/busy"), {}, keep);
    EXPECT_TRUE(answers.empty()) << "request() never answers by itself";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(answers.empty()) << "answers wait for poll()";
    pollUntil(transport, answers, 3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[0].body, "slow");
    EXPECT_EQ(answers[1].status, 201);
    EXPECT_EQ(answers[1].body, std::string("A B:\0\x01z", 7));
    EXPECT_EQ(answers[2].status, 503);
    for (const std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(NativeHttpTransport, NoServerAnswersZero)
{
    int port = 0;
    {
        LocalServer gone; // a port that was just in use and is free now
        port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
    }
    NativeHttpTransport transport;
    std::vector<HttpAnswer> answers;
    transport.request("GET", "http://127.0.0.1:" + std::to_string(port) + "/api/ticket", {},
        [&](HttpAnswer answer) { answers.push_back(std::move(answer)); });
    pollUntil(transport, answers, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 0);
}

TEST(NativeHttpTransport, GoingWithRequestsQueuedRunsNoneOfTheirCallbacks)
{
    LocalServer server;
    std::atomic<int> called = 0;
    {
        NativeHttpTransport transport;
        for (int i = 0; i < 5; ++i)
            transport.request("GET", server.url("/slow"), {}, [&](HttpAnswer) { ++called; });
    }
    EXPECT_EQ(called, 0);
}

} // namespace
} // namespace zb
