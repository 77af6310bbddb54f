// A long headless run across many seeds, alternating attract-mode demos and games played by a random player, with
// the game's invariants checked after every frame and the memory in use sampled as it goes. Prints a summary and
// exits with status 1 when any invariant broke. scripts/soak.sh runs it; CI runs a short one.

#include "game/core/constants.h"
#include "game/effects/overlay/shader_overlay.h"
#include "game/play/game_scene.h"
#include "host/host_frame.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/surface/keyboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace zb {
namespace {

// Far above anything a wave holds (40 enemies, a handful of shots), so only a leak of objects trips them.
constexpr std::size_t kMaxEnemies = 200;
constexpr std::size_t kMaxShots = 400;
constexpr std::size_t kMaxCapturedShips = 16;
constexpr std::size_t kMaxFloatingTexts = 64;
constexpr int kMaxLives = 5;
constexpr int kMaxReportedBreaks = 20;

struct Totals
{
    double simulatedSec = 0;
    long long frames = 0;
    int games = 0; // games begun by a key
    int demos = 0; // demos begun, by the title screen or by the soak
    int gamesOver = 0;
    long long bestScore = 0;
    std::size_t maxEnemies = 0;
    std::size_t maxShots = 0;
    int maxWave = 0;
    int breaks = 0;
};

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class Soak
{
public:
    Soak(std::uint64_t seed, Totals& totals)
        : m_seed(seed)
        , m_random(seed)
        , m_player(seed ^ 0x5eed)
        , m_totals(totals)
    {
        // Both display modes: the CRT one changes how the formation breathes and enemies burst.
        m_store.set(ShaderOverlay::kStoreKey, seed % 2 ? "crt" : "vector");
        // Frame times a player meets: 60 Hz, 144 Hz, 30 Hz, and an uneven one.
        static constexpr double kDt[] = { 1000.0 / 60, 1000.0 / 144, 1000.0 / 30, 13.0 };
        m_dtMs = kDt[seed % 4];
        m_nextIsGame = seed % 2 == 0;
    }

    void run(double seconds)
    {
        HostFrame host(m_random, m_store, m_audio, m_silence);
        Surface& surface = host.surface();

        const long long frames = std::llround(seconds * 1000.0 / m_dtMs);
        for (long long frame = 0; frame < frames; ++frame) {
            const Scene* scene = surface.currentScene();
            const bool inGame = scene && scene->key() == GameScene::KEY;
            if (inGame)
                playFrame(host, static_cast<const GameScene*>(scene)->snapshot());
            else
                titleFrame(host);
            host.advance(m_dtMs);
            m_frame = frame;
            check(surface);
            if (frame % std::llround(600000.0 / m_dtMs) == 0) // every ten simulated minutes
                m_rss.push_back(residentMb());
        }
        m_totals.frames += frames;
        m_totals.simulatedSec += static_cast<double>(frames) * m_dtMs / 1000.0;
        m_rss.push_back(residentMb());
    }

    const std::vector<double>& rss() const { return m_rss; }
    long long bestScore() const { return m_best; }

private:
    void press(HostFrame& host, int code, bool down)
    {
        if (down == m_held[code])
            return;
        m_held[code] = down;
        host.key(code, down);
    }

    // On the title: every other time wait, as a player would not, for the attract demo; otherwise start a game.
    void titleFrame(HostFrame& host)
    {
        releaseAll(host);
        m_titleSec += m_dtMs / 1000.0;
        if (m_nextIsGame && m_titleSec > 2) {
            press(host, KeyCode::Enter, true);
            ++m_totals.games;
            m_titleSec = 0;
        } else if (!m_nextIsGame && m_titleSec > 12) {
            // No demo came on its own: start one as the title screen does.
            host.startGame(1, true);
            m_titleSec = 0;
        }
    }

    // A restless player: steers for a random while, fires in bursts, pauses now and then, and goes back to the
    // title after game over.
    void playFrame(HostFrame& host, const GameScene::Snapshot& game)
    {
        m_titleSec = 0;
        if (game.demo)
            return;
        if (game.gameOver) {
            releaseAll(host);
            if (game.gameOverTimerS > GameScene::GAME_OVER_KEY_DELAY_S + 0.5)
                press(host, KeyCode::Enter, true);
            return;
        }
        press(host, KeyCode::Enter, false);
        m_steerLeftMs -= m_dtMs;
        if (m_steerLeftMs <= 0) {
            m_steerLeftMs = 200 + m_player.next() * 1800;
            const double pick = m_player.next();
            press(host, KeyCode::Left, pick < 0.35);
            press(host, KeyCode::Right, pick >= 0.35 && pick < 0.7);
        }
        press(host, KeyCode::Space, m_player.next() < 0.5);
        // A pause now and then, resumed by the next press.
        press(host, KeyCode::Escape, m_player.next() < 0.0005);
    }

    void releaseAll(HostFrame& host)
    {
        for (const int code : { KeyCode::Left, KeyCode::Right, KeyCode::Space, KeyCode::Enter, KeyCode::Escape })
            press(host, code, false);
    }

    void broken(const char* what, double value)
    {
        if (++m_totals.breaks <= kMaxReportedBreaks)
            std::printf(
                "soak: seed %llu frame %lld: %s (%g)\n", static_cast<unsigned long long>(m_seed), m_frame, what, value);
    }

    void check(const Surface& surface)
    {
        const Scene* scene = surface.currentScene();
        const std::string key = scene ? scene->key() : std::string();
        const bool newGame = key == GameScene::KEY && m_lastScene != GameScene::KEY;
        if (key != GameScene::KEY && m_lastScene == GameScene::KEY)
            m_nextIsGame = !m_nextIsGame; // demos and games take turns
        m_lastScene = key;
        if (key != GameScene::KEY)
            return;
        const GameScene::Snapshot game = static_cast<const GameScene*>(scene)->snapshot();
        if (newGame) {
            m_lastScore = 0;
            m_gameOverSeen = false;
            m_totals.demos += game.demo;
        }
        const auto& k = GameConstants;
        const Player& p = game.player;
        if (p.lives < 0 || p.lives > kMaxLives)
            broken("lives outside 0..5", p.lives);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            broken("fighter position not finite", p.x);
        else if (p.x < k.FIELD_LEFT || p.x > k.FIELD_RIGHT || p.y != k.PLAYER_Y)
            broken("fighter outside its limits", p.x);
        if (game.score < m_lastScore)
            broken("score went down within a game", static_cast<double>(game.score));
        m_lastScore = game.score;
        m_best = std::max(m_best, game.score);
        if (!(game.riskMultiplier >= 1 && game.riskMultiplier <= 3))
            broken("risk multiplier outside 1..3", game.riskMultiplier);

        const auto& enemies = game.enemies;
        if (enemies.size() > kMaxEnemies)
            broken("enemy list unbounded", static_cast<double>(enemies.size()));
        for (const Enemy& e : enemies)
            if (e.alive && !(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)))
                broken("enemy position not finite", e.x);
        const auto& shots = game.shots;
        if (shots.size() > kMaxShots)
            broken("shot list unbounded", static_cast<double>(shots.size()));
        for (const Bullet& b : shots)
            if (b.alive && !(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z)))
                broken("shot position not finite", b.x);
        if (game.capturedShips > kMaxCapturedShips)
            broken("captured ship list unbounded", static_cast<double>(game.capturedShips));
        if (game.floatingTexts > kMaxFloatingTexts)
            broken("floating text list unbounded", static_cast<double>(game.floatingTexts));

        m_totals.maxEnemies = std::max(m_totals.maxEnemies, enemies.size());
        m_totals.maxShots = std::max(m_totals.maxShots, shots.size());
        m_totals.maxWave = std::max(m_totals.maxWave, game.wave);
        m_totals.bestScore = std::max(m_totals.bestScore, game.score);
        if (game.gameOver && !m_gameOverSeen) {
            m_gameOverSeen = true;
            ++m_totals.gamesOver;
        }
    }

    std::uint64_t m_seed;
    SeededRandom m_random;
    SeededRandom m_player; // the random player's own source, apart from the game's
    MemoryKeyValueStore m_store;
    AudioGraph m_audio;
    NullAudioOutput m_silence;
    Totals& m_totals;
    double m_dtMs = 1000.0 / 60;
    bool m_held[256] = {};
    double m_steerLeftMs = 0;
    double m_titleSec = 0; // s on the title screen
    bool m_nextIsGame = true;
    std::string m_lastScene;
    long long m_lastScore = 0;
    long long m_best = 0;
    bool m_gameOverSeen = false;
    long long m_frame = 0;
    std::vector<double> m_rss;
};

bool parseRange(std::string_view text, std::uint64_t& first, std::uint64_t& last)
{
    const std::size_t dash = text.find('-');
    const std::string_view a = text.substr(0, dash), b = dash == std::string_view::npos ? a : text.substr(dash + 1);
    return std::from_chars(a.data(), a.data() + a.size(), first).ec == std::errc()
        && std::from_chars(b.data(), b.data() + b.size(), last).ec == std::errc() && first <= last;
}

} // namespace
} // namespace zb

int main(int argc, char** argv)
{
    std::uint64_t first = 1, last = 4;
    double minutes = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i], value = argv[i + 1];
        if (option == "--seeds" && zb::parseRange(value, first, last))
            continue;
        if (option == "--minutes"
            && std::from_chars(value.data(), value.data() + value.size(), minutes).ec == std::errc() && minutes > 0)
            continue;
        std::fprintf(stderr, "usage: zenoblast_soak [--seeds FIRST-LAST] [--minutes SIMULATED_MINUTES_EACH]\n");
        return 2;
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: zenoblast_soak [--seeds FIRST-LAST] [--minutes SIMULATED_MINUTES_EACH]\n");
        return 2;
    }

    zb::Totals totals;
    double firstRss = 0, lastRss = 0, peakRss = 0;
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        zb::Soak soak(seed, totals);
        soak.run(minutes * 60);
        const std::vector<double>& rss = soak.rss();
        if (seed == first)
            firstRss = rss.front();
        lastRss = rss.back();
        peakRss = std::max(peakRss, *std::max_element(rss.begin(), rss.end()));
        // Within a seed: after the first sample (the scenes warmed up) the memory in use should stay level.
        const double settled = rss.size() > 2 ? rss[1] : rss.front();
        std::printf("soak: seed %llu: best %lld, memory %.1f MB settled, %.1f MB at the end\n",
            static_cast<unsigned long long>(seed), soak.bestScore(), settled, rss.back());
        std::fflush(stdout);
    }
    const int seeds = static_cast<int>(last - first + 1);
    std::printf("soak: %d seeds, %.2f simulated hours, %lld frames, %d games (%d over), %d demos, best score %lld, "
                "highest wave %d, at most %zu enemies and %zu shots at once\n",
        seeds, totals.simulatedSec / 3600, totals.frames, totals.games, totals.gamesOver, totals.demos,
        totals.bestScore, totals.maxWave, totals.maxEnemies, totals.maxShots);
    std::printf("soak: memory in use %.1f MB after the first seed's start, %.1f MB at the end, %.1f MB at most\n",
        firstRss, lastRss, peakRss);
    std::printf("soak: %d broken invariants\n", totals.breaks);
    return totals.breaks == 0 ? 0 : 1;
}
