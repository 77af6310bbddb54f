#pragma once

#include "game/play/game_stats.h"
#include "platform/surface/clock.h"
#include "platform/surface/values.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The heads-up display: score, ships and wave along the top, and the centre messages of the game (wave
// announcement, challenge title and results, pause, extra ship, power-up line, demo label, game over with its
// statistics revealed line by line). It keeps each line's text and opacity; putting them on screen as text objects
// is a later step, so for now the texts are state that tests and the state dump read.

namespace zb {

struct HudText
{
    std::string text;
    double alpha = 1; // 0..1
};

class Hud
{
public:
    // clock: the monotonic wall clock (the demo label blinks on it). registry: where the sound engine is looked
    // up for the tally blips. Both must outlive the HUD.
    Hud(const Clock& clock, const Registry& registry);

    HudText scoreText { "SCORE 0" };
    HudText livesText;
    HudText waveText;
    HudText centerMsg; // the centre group: centerMsg to perfectText, set and cleared together
    HudText subMsg;
    HudText challengeHitsText;
    HudText challengeBonusText;
    HudText perfectText;
    HudText pauseText;
    HudText extraLifeText;
    HudText powerUpText;
    HudText demoText;
    std::array<HudText, 5> statTexts { { { {}, 0 }, { {}, 0 }, { {}, 0 }, { {}, 0 }, { {}, 0 } } };

    double centerMsgTimer = 0; // ms until the centre group is cleared
    double _powerUpTimer = 0; // s of power-up line pulse left
    double _extraLifeTimer = 0; // s of extra-ship flash left
    bool _showDemo = false;
    bool _gameOverShown = false;
    int _gameOverStatsPhase = 0; // 1 while the statistics are being revealed
    double _gameOverStatsTimer = 0; // s since the game-over screen was set up
    int _statsRevealed = 0; // statistics lines shown so far
    std::vector<std::string> _statLines;

    void showMessage(std::string_view text, double durationMs = 2000);
    void showChallengeStart();
    void showChallengeResults(int hits, int total, long long bonus, bool perfect);
    void showPause(bool on);
    void showExtraLife();
    void showPowerUp(std::string_view text);
    void showDemoLabel(bool on) { _showDemo = on; }

    // Once per redrawn frame; dt in s. stats may be null.
    void update(double dt, long long score, int lives, int wave, bool gameOver, bool demo, const GameStats* stats);

    // Width in px of the score text as displayed; the risk multiplier is drawn just right of it.
    double scoreTextWidth() const;

    // Every line by field name, in creation order, for the state dump.
    std::vector<std::pair<std::string, const HudText*>> texts() const;

private:
    void setCenterGroup(std::string_view center);
    void setUpGameOver(bool demo, const GameStats* stats);
    void revealStatistics(double dt);

    const Clock& m_clock;
    const Registry& m_registry;
};

// The five lines revealed after a real game: waves cleared, enemies destroyed, accuracy, shots fired, "PRESS FIRE".
std::vector<std::string> statisticsLines(const GameStats& stats);

} // namespace zb
