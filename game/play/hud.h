#pragma once

#include "game/core/glow.h"
#include "game/play/game_stats.h"
#include "game/play/initials_entry.h"
#include "platform/surface/scene.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The heads-up display: score, ships and wave along the top, and the centre messages of the game (wave
// announcement, challenge title and results, pause, extra ship, power-up line, demo label, game over with its
// statistics revealed line by line). PAUSED and GAME OVER sit on a dark box of their own, so they read over
// anything. Each line is a text object of the scene in the "Hyperspace" face, above every
// drawing layer and outside the screen shake; the operations below change their texts and opacities.

namespace zb {

class Clock;

class Hud
{
public:
    static constexpr std::string_view FONT_FAMILY = "Hyperspace";
    static constexpr std::string_view LIFE_MARK = "\xE2\x97\x86"; // U+25C6, one per ship; from the fallback face

    struct Box
    {
        double left, top, right, bottom; // px
    };

    // Creates the texts in the scene, which must be running; the HUD must not outlive that run of the scene. The
    // demo label blinks on the scene's clock, and the tally blips go to the registry's kSoundEngineKey when present.
    explicit Hud(Scene& scene);
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    TextObject& scoreText;
    TextObject& livesText;
    TextObject& waveText;
    TextObject& centerMsg; // the centre group: centerMsg to perfectText, set and cleared together
    TextObject& subMsg;
    TextObject& challengeHitsText;
    TextObject& challengeBonusText;
    TextObject& perfectText;
    TextObject& pauseText;
    TextObject& pauseHint; // how to resume, under PAUSED
    TextObject& pauseLeave; // how to leave for the title
    TextObject& extraLifeText;
    TextObject& powerUpText;
    TextObject& demoText;
    TextObject& bestText; // the best score so far, and the place the running game would take in the score table
    std::array<TextObject*, 5> statTexts; // alpha 0 until revealed

    double centerMsgTimer = 0; // ms until the centre group is cleared
    double _powerUpTimer = 0; // s of power-up line pulse left
    double _extraLifeTimer = 0; // s of extra-ship flash left
    bool _showDemo = false;
    std::string _replayLabel; // in the demo label's place while a replay plays ("REPLAY 2X"); empty otherwise
    bool reduceFlashing = false; // the demo label and the extra-ship line stay lit instead of blinking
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
    // Each redraw, the running power-ups ("RAPID 9s  SHIELD", or empty): they take over the line's words, and its
    // alpha too once no banner pulses; with none running the line is emptied unless a banner still shows.
    void showPowerUpIndicator(std::string_view line);
    void showDemoLabel(bool on) { _showDemo = on; }
    // A replay's label in the demo label's place, steady, shown at once (a paused replay runs no frames); empty
    // takes it away.
    void showReplayLabel(std::string_view label);

    // Once per redrawn frame; dt in s. stats may be null.
    void update(double dt, long long score, int lives, int wave, bool gameOver, bool demo, const GameStats* stats);

    // Each frame: the best score (the stored one, or the running game's once it is higher) and, while the running game
    // would make the score table, its place there (0 = first).
    void showBest(long long best, std::optional<int> rank);
    // Each frame of an initials entry: "NEW HIGH SCORE", the place, the three letters with the cursor under one, and
    // how to enter them, in the vector font on a dark box; null when none shows.
    void showInitialsEntry(const InitialsEntry* entry);
    // Width in px of the score text as it is drawn; the risk multiplier sits just right of it.
    double scoreTextWidth() const;

    // Every line by field name, in creation order, for the state dump.
    std::vector<std::pair<std::string_view, const TextObject*>> texts() const;

private:
    void setCenterGroup(std::string_view center);
    void setUpGameOver(bool demo, const GameStats* stats);
    void revealStatistics(double dt);
    void drawBacking(const Box& box);

    const Clock& m_clock;
    const Registry& m_registry;
    GraphicsLayer& m_backing; // the dark boxes behind PAUSED and GAME OVER
    GraphicsLayer& m_entry; // the initials entry, over its box
    std::vector<ScreenSegment> m_segments; // scratch for the entry's lettering, kept for its storage
    bool m_pauseShown = false;
};

// The five lines revealed after a real game: waves cleared, enemies destroyed, accuracy, shots fired, "PRESS FIRE".
std::vector<std::string> statisticsLines(const GameStats& stats);

// The ships line: "SHIPS " and one diamond per life, none at 0 or below.
std::string livesLine(int lives);

} // namespace zb
