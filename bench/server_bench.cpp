// The scores server: verified submissions a second on one core. Each submission is the whole path a player's game
// takes: an HTTP POST on loopback to the real handlers, the header checks, the game replayed by the simulation, and
// the score committed to SQLite (synchronous FULL) with its ticket's use. The game is the ten-minute autopilot game
// of replay_bench (scaled to ten minutes when no seed gives one that long).
#include "bench/autopilot_game.h"
#include "server/score_db.h"
#include "server/scores_api.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <httplib.h>
#include <thread>
#include <unistd.h>

namespace zb {
namespace {

void BM_VerifiedSubmission(benchmark::State& state)
{
    static const Replay game = recordAutopilotGame();
    const std::vector<std::uint8_t> bytes = encodeReplay(game);
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("zb-server-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    std::unique_ptr<server::ScoreDb> db = server::openSqliteDb((dir / "scores.db").string(), &error);
    if (!db) {
        state.SkipWithError(error.c_str());
        return;
    }
    server::ApiSettings settings;
    settings.requestsPerMinute = 1000000;
    settings.backdateTicketsMs = 3600 * 1000;
    const auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    server::ScoresApi api(*db, settings, nowMs);
    httplib::Server http;
    api.install(http);
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread serving([&http] { http.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);

    int refused = 0;
    long long count = 0;
    const std::clock_t started = std::clock();
    for (auto _ : state) {
        state.PauseTiming();
        char ticket[33];
        std::snprintf(ticket, sizeof ticket, "%032llx", ++count);
        db->addTicket({ ticket, game.header.seed, nowMs() - settings.backdateTicketsMs, false }, &error);
        state.ResumeTiming();
        auto res = client.Post((std::string("/api/scores?name=BEN&ticket=") + ticket).c_str(),
            reinterpret_cast<const char*>(bytes.data()), bytes.size(), "application/octet-stream");
        refused += !res || res->status != 201;
    }
    // Every thread of the process: the client, the server's handler and SQLite.
    const double cpuS = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
    http.stop();
    serving.join();
    db.reset();
    std::filesystem::remove_all(dir);
    if (refused)
        state.SkipWithError("a submission was refused");
    const double perTenMinutes = static_cast<double>(game.frames.size()) / kTenMinutesOfFrames;
    state.counters["game_s"] = static_cast<double>(game.frames.size()) / 60;
    state.counters["cpu_ms_per_submission"] = 1000 * cpuS / static_cast<double>(state.iterations());
    state.counters["submissions_per_core_s"] = static_cast<double>(state.iterations()) / cpuS;
    state.counters["10min_submissions_per_core_s"] = static_cast<double>(state.iterations()) / cpuS * perTenMinutes;
}
BENCHMARK(BM_VerifiedSubmission)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zb

BENCHMARK_MAIN();
