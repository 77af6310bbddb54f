// zenoblast-server: the world score table. See README.md.
#include "server/score_db.h"
#include "server/scores_api.h"
#include "server/server_log.h"
#include "server/server_options.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <httplib.h>
#include <pthread.h>
#include <thread>

namespace {

using namespace zb::server;

std::int64_t wallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// When each request's handling began, for its log line (the logger runs on the thread that handled it).
thread_local std::chrono::steady_clock::time_point t_requestStart;

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<ServerOptions> options
        = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "zenoblast-server: %s\n%s", error.c_str(), serverUsage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(serverUsage().c_str(), stdout);
        return 0;
    }

    // SIGTERM and SIGINT are taken by one thread of their own (blocked here, before any other thread exists), so
    // a stop never lands in the middle of a request or a database call.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<ScoreDb> db = openScoreDb(options->db, &error);
    if (!db) {
        LogLine("start_failed").field("db", describeDbUrl(options->db)).field("detail", error);
        return 1;
    }
    LogLine("db_opened").field("db", describeDbUrl(options->db)).field("schema", db->schemaVersion());

    ApiSettings settings;
    settings.ticketLifetimeMs = options->ticketLifetimeS * 1000;
    settings.requestsPerMinute = options->requestsPerMinute;
    settings.backdateTicketsMs = options->backdateTicketsForTestsS * 1000;
    if (settings.backdateTicketsMs)
        LogLine("test_mode").field("backdate_tickets_s", static_cast<long long>(options->backdateTicketsForTestsS));
    ScoresApi api(*db, settings, wallClockMs);

    httplib::Server server;
    server.set_payload_max_length(settings.maxReplayBytes);
    // A page or a load balancer keeps its connection for many requests (the library's default closes after five).
    server.set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes: without this, Nagle's algorithm holds the body back until the
    // client's delayed acknowledgement (40 ms a request on Linux).
    server.set_tcp_nodelay(true);
    // A body announced as too large is refused from its headers, before any of it is read; the connection closes,
    // since the unread body would otherwise be taken for the next request.
    server.set_pre_routing_handler([&settings](const httplib::Request& req, httplib::Response& res) {
        t_requestStart = std::chrono::steady_clock::now();
        if (req.has_header("Content-Length")) {
            const std::string length = req.get_header_value("Content-Length");
            if (length.size() > 12 || std::stoull("0" + length) > settings.maxReplayBytes) {
                res.status = 413;
                res.set_header("Connection", "close");
                res.set_content("{\"error\":\"a replay is at most 256 KB\"}", "application/json");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_requestStart).count();
        // The path without the query: the query carries the ticket.
        LogLine("request")
            .field("addr", req.remote_addr)
            .field("method", req.method)
            .field("path", req.path)
            .field("status", res.status)
            .field("in_bytes", static_cast<long long>(req.body.size()))
            .field("out_bytes", static_cast<long long>(res.body.size()))
            .field("ms", std::round(ms * 100) / 100);
    });
    api.install(server);
    if (!options->webDir.empty()) {
        if (!std::filesystem::is_directory(options->webDir) || !server.set_mount_point("/", options->webDir)) {
            LogLine("start_failed").field("detail", "--web: not a folder: " + options->webDir);
            return 1;
        }
    }

    const int port = options->port == 0 ? server.bind_to_any_port(options->host)
                                        : (server.bind_to_port(options->host, options->port) ? options->port : -1);
    if (port <= 0) {
        LogLine("start_failed")
            .field("detail", "cannot listen on " + options->host + ":" + std::to_string(options->port));
        return 1;
    }
    LogLine("listening").field("host", options->host).field("port", port).field("web", options->webDir);
    std::printf("listening on http://%s:%d\n", options->host.c_str(), port);
    std::fflush(stdout);

    std::thread stopper([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        LogLine("stopping").field("signal", signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // Stops accepting; requests being handled run to their answer before listen returns.
        server.stop();
    });
    server.listen_after_bind();
    // A listen that ended on its own still lets the stop thread go.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    db.reset();
    LogLine("stopped");
    return 0;
}
