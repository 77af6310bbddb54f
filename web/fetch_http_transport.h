#pragma once

#include "host/scores_client.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zb {

// The scores client's network on the page: the browser's fetch, bodies as bytes both ways. A request goes out at
// once; its answer is queued by the browser's event loop (zb_fetch_done) and handed to its `done` at the next
// poll(), which the page calls once a frame, so answers reach the game between frames as the native transport's do.
// A request with no answer within kTimeoutMs is aborted and answered with status 0, as one to no server is.
class FetchHttpTransport final : public HttpTransport
{
public:
    static constexpr int kTimeoutMs = 20000;

    FetchHttpTransport();
    ~FetchHttpTransport() override;
    FetchHttpTransport(const FetchHttpTransport&) = delete;
    FetchHttpTransport& operator=(const FetchHttpTransport&) = delete;

    void request(
        std::string_view method, std::string url, std::string body, std::function<void(HttpAnswer)> done) override;
    void poll() override;

    // The browser's answer to request `id` (status 0: none came); the page's fetch glue calls it.
    void answered(int id, HttpAnswer answer);
    // The transport the page's glue answers to: the one made last and still alive.
    static FetchHttpTransport* current();

private:
    int m_nextId = 1;
    std::map<int, std::function<void(HttpAnswer)>> m_waiting; // by request id
    std::deque<std::pair<int, HttpAnswer>> m_arrived;
};

} // namespace zb
