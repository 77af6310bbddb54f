#include "web/fetch_http_transport.h"

#include <emscripten.h>
#include <utility>

// Starts one fetch and reports its end to zb_fetch_done, whatever happens (an error, a refused connection, the
// timeout): the game's side never waits on a request that will not come back. The body goes as it is, bytes, and the
// answer's body comes back the same way. The JavaScript body would be broken by the C++ formatter.
// clang-format off
EM_JS(void, zb_page_fetch, (int id, const char* method, const char* url, const std::uint8_t* body, int size,
                            int timeoutMs), {
    const init = { method: UTF8ToString(method), cache: 'no-store', credentials: 'same-origin' };
    if (init.method !== 'GET' && init.method !== 'HEAD') {
        init.body = HEAPU8.slice(body, body + size);
        init.headers = { 'Content-Type': 'application/octet-stream' };
    }
    let timer = null;
    if (typeof AbortController === 'function') {
        const abort = new AbortController();
        init.signal = abort.signal;
        timer = setTimeout(function () { abort.abort(); }, timeoutMs);
    }
    fetch(UTF8ToString(url), init)
        .then(function (response) {
            return response.arrayBuffer().then(function (data) { return [response.status, new Uint8Array(data)]; });
        })
        .catch(function () { return [0, new Uint8Array(0)]; })
        .then(function (answer) {
            clearTimeout(timer);
            const bytes = answer[1];
            const at = Module._malloc(Math.max(1, bytes.length));
            HEAPU8.set(bytes, at);
            Module._zb_fetch_done(id, answer[0], at, bytes.length);
            Module._free(at);
        });
});
// clang-format on

namespace zb {
namespace {

FetchHttpTransport* g_current = nullptr;

} // namespace

FetchHttpTransport::FetchHttpTransport()
{
    g_current = this;
}

FetchHttpTransport::~FetchHttpTransport()
{
    if (g_current == this)
        g_current = nullptr;
}

FetchHttpTransport* FetchHttpTransport::current()
{
    return g_current;
}

void FetchHttpTransport::request(
    std::string_view method, std::string url, std::string body, std::function<void(HttpAnswer)> done)
{
    const int id = m_nextId++;
    m_waiting.emplace(id, std::move(done));
    const std::string methodText(method);
    zb_page_fetch(id, methodText.c_str(), url.c_str(), reinterpret_cast<const std::uint8_t*>(body.data()),
        static_cast<int>(body.size()), kTimeoutMs);
}

void FetchHttpTransport::answered(int id, HttpAnswer answer)
{
    if (m_waiting.contains(id))
        m_arrived.emplace_back(id, std::move(answer));
}

void FetchHttpTransport::poll()
{
    // A `done` may send another request: take this poll's answers first, so none of them is handed over twice and a
    // new request's answer waits for the next poll.
    std::deque<std::pair<int, HttpAnswer>> arrived;
    arrived.swap(m_arrived);
    for (auto& [id, answer] : arrived) {
        const auto it = m_waiting.find(id);
        if (it == m_waiting.end())
            continue;
        std::function<void(HttpAnswer)> done = std::move(it->second);
        m_waiting.erase(it);
        if (done)
            done(std::move(answer));
    }
}

} // namespace zb

// The fetch glue's report: request `id` ended with `status` (0: no answer) and `size` bytes of body at `bytes`
// (copied here).
extern "C" EMSCRIPTEN_KEEPALIVE void zb_fetch_done(int id, int status, const char* bytes, int size)
{
    zb::FetchHttpTransport* transport = zb::FetchHttpTransport::current();
    if (!transport)
        return;
    zb::HttpAnswer answer;
    answer.status = status;
    if (bytes && size > 0)
        answer.body.assign(bytes, static_cast<std::size_t>(size));
    transport->answered(id, std::move(answer));
}
