#include "game/play/hud.h"

#include "game/core/vector_font.h"
#include "game/front/sound_player.h"

#include <cmath>
#include <numeric>

namespace zb {
namespace {

constexpr std::string_view LIFE_MARK = "\xE2\x97\x86"; // U+25C6, one per ship
constexpr double STATS_FIRST_LINE_S = 1.5; // s after game over before the first line
constexpr double STATS_LINE_GAP_S = 0.25; // s between lines
constexpr double SCORE_FONT_PX = 36;
// The HUD font is made from the stroke glyphs: its capitals are about 0.7 em tall over six font units.
constexpr double SCORE_GLYPH_SCALE = SCORE_FONT_PX * 0.7 / 6.0;

long long roundHalfUp(double v)
{
    return static_cast<long long>(std::floor(v + 0.5));
}

} // namespace

Hud::Hud(const Clock& clock, const Registry& registry)
    : m_clock(clock)
    , m_registry(registry)
{
}

void Hud::setCenterGroup(std::string_view center)
{
    centerMsg.text = center;
    subMsg.text.clear();
    challengeHitsText.text.clear();
    challengeBonusText.text.clear();
    perfectText.text.clear();
}

void Hud::showMessage(std::string_view text, double durationMs)
{
    setCenterGroup(text);
    centerMsgTimer = durationMs;
}

void Hud::showChallengeStart()
{
    setCenterGroup("CHALLENGING STAGE");
    centerMsgTimer = 3000;
}

void Hud::showChallengeResults(int hits, int total, long long bonus, bool perfect)
{
    setCenterGroup("RESULTS");
    challengeHitsText.text = "HITS  " + std::to_string(hits) + " / " + std::to_string(total);
    challengeBonusText.text = "BONUS  " + std::to_string(bonus);
    perfectText.text = perfect ? "PERFECT!" : "";
    centerMsgTimer = 3500;
}

void Hud::showPause(bool on)
{
    pauseText.text = on ? "PAUSED" : "";
}

void Hud::showExtraLife()
{
    extraLifeText.text = "EXTRA SHIP";
    _extraLifeTimer = 1.5;
}

void Hud::showPowerUp(std::string_view text)
{
    powerUpText.text = text;
    _powerUpTimer = 2;
}

void Hud::update(double dt, long long score, int lives, int wave, bool gameOver, bool demo, const GameStats* stats)
{
    scoreText.text = "SCORE " + std::to_string(score);
    livesText.text = "SHIPS ";
    for (int i = 0; i < lives; ++i)
        livesText.text += LIFE_MARK;
    waveText.text = "WAVE " + std::to_string(wave);

    if (centerMsgTimer > 0) {
        centerMsgTimer -= dt * 1000;
        if (centerMsgTimer <= 0)
            setCenterGroup("");
    }
    if (_powerUpTimer > 0) {
        _powerUpTimer -= dt;
        powerUpText.alpha = 0.7 + 0.3 * std::sin(10 * _powerUpTimer);
        if (_powerUpTimer <= 0) {
            powerUpText.text.clear();
            powerUpText.alpha = 1;
        }
    }
    if (_extraLifeTimer > 0) {
        _extraLifeTimer -= dt;
        extraLifeText.alpha = std::sin(8 * _extraLifeTimer) > 0 ? 1.0 : 0.5;
        if (_extraLifeTimer <= 0) {
            extraLifeText.text.clear();
            extraLifeText.alpha = 1;
        }
    }
    if (_showDemo)
        demoText.text = std::sin(m_clock.nowMs() * 0.004) > -0.3 ? "DEMO" : "";
    if (gameOver && !_gameOverShown)
        setUpGameOver(demo, stats);
    revealStatistics(dt);
}

void Hud::setUpGameOver(bool demo, const GameStats* stats)
{
    setCenterGroup("GAME OVER");
    centerMsgTimer = 999999;
    _gameOverShown = true;
    _gameOverStatsPhase = 1;
    _gameOverStatsTimer = 0;
    _statsRevealed = 0;
    _statLines.clear();
    if (stats && !demo)
        _statLines = statisticsLines(*stats);
    else if (!demo)
        subMsg.text = "PRESS FIRE";
}

void Hud::revealStatistics(double dt)
{
    if (_gameOverStatsPhase != 1 || _statLines.empty())
        return;
    _gameOverStatsTimer += dt;
    if (_gameOverStatsTimer <= STATS_FIRST_LINE_S)
        return;
    const int due = static_cast<int>(std::floor((_gameOverStatsTimer - STATS_FIRST_LINE_S) / STATS_LINE_GAP_S));
    const int lineCount = static_cast<int>(_statLines.size());
    while (_statsRevealed < due && _statsRevealed < lineCount) {
        const std::string& line = _statLines[static_cast<std::size_t>(_statsRevealed)];
        if (!line.empty()) {
            statTexts[static_cast<std::size_t>(_statsRevealed)] = { line, 1 };
            if (_statsRevealed != lineCount - 1)
                if (SoundPlayer* sounds = m_registry.pointer<SoundPlayer>("soundEngine"))
                    sounds->playTallyBlip();
        }
        ++_statsRevealed;
    }
}

double Hud::scoreTextWidth() const
{
    return textWidth(scoreText.text, SCORE_GLYPH_SCALE);
}

std::vector<std::pair<std::string, const HudText*>> Hud::texts() const
{
    std::vector<std::pair<std::string, const HudText*>> out = {
        { "scoreText", &scoreText },
        { "livesText", &livesText },
        { "waveText", &waveText },
        { "centerMsg", &centerMsg },
        { "subMsg", &subMsg },
        { "challengeHitsText", &challengeHitsText },
        { "challengeBonusText", &challengeBonusText },
        { "perfectText", &perfectText },
        { "pauseText", &pauseText },
        { "extraLifeText", &extraLifeText },
        { "powerUpText", &powerUpText },
        { "demoText", &demoText },
    };
    for (std::size_t i = 0; i < statTexts.size(); ++i)
        out.emplace_back("statText" + std::to_string(i), &statTexts[i]);
    return out;
}

std::vector<std::string> statisticsLines(const GameStats& stats)
{
    const int destroyed = std::accumulate(stats.enemiesKilledByType.begin(), stats.enemiesKilledByType.end(), 0,
        [](int sum, const auto& entry) { return sum + entry.second; });
    const long long accuracy = stats.shotsFired > 0 ? roundHalfUp(100.0 * stats.shotsHit / stats.shotsFired) : 0;
    const auto line = [](std::string_view label, int gap, std::string value) {
        return std::string(label) + std::string(static_cast<std::size_t>(gap), ' ') + value;
    };
    return {
        line("WAVES CLEARED", 6, std::to_string(stats.wavesCleared)),
        line("ENEMIES DESTROYED", 3, std::to_string(destroyed)),
        line("ACCURACY", 12, std::to_string(accuracy) + "%"),
        line("SHOTS FIRED", 9, std::to_string(stats.shotsFired)),
        "PRESS FIRE",
    };
}

} // namespace zb
