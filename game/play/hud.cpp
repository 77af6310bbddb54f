/*
 * Builds and drives the text lines and dark boxes drawn over the playfield. The constructor adds
 * every text object to the scene once, each set from a TextStyle. It also adds two graphics
 * layers: the boxes, with normal blending at depth 9, and the initials entry, additive at depth
 * 11. The show methods only set texts and timers. Each frame, update refits the top line, counts
 * the message timers down, and after a game over sets up the GAME OVER group and reveals the
 * statistics lines one by one.
 */
#include "game/play/hud.h"

#include "game/core/constants.h"
#include "game/core/portable_math.h"
#include "game/core/registry_keys.h"
#include "game/core/sound_player.h"
#include "game/core/vector_font.h"
#include "platform/base/clock.h"
#include "platform/text/text_layout.h"

#include <cmath>
#include <numeric>

namespace zb {
namespace {

constexpr double STATS_FIRST_LINE_S = 1.5; // s after game over before the first line
constexpr double STATS_LINE_GAP_S = 0.25; // s between lines
constexpr double GAME_OVER_HOLD_MS = 999999; // ms; the game-over screen stays for good
constexpr double POWER_UP_PULSE_S = 2; // s
constexpr double EXTRA_LIFE_FLASH_S = 1.5; // s
// The indicator line's resting alpha; the banner pulses around it, from 0.4 to 1.0.
constexpr double POWER_UP_BASE_ALPHA = 0.7;

// Where and how each line is set. Origins are fractions of the text's box: (0, 0) top left, (0.5, 0.5) centre.
struct TextStyle
{
    double x; // px
    double y; // px
    float originX;
    float originY;
    float sizePx;
    Color color; // 0xRRGGBB
    int depth;
    float strokeThickness = 0; // px, in the text's own colour
};

constexpr Color HUD_COLOR = 0x88DDFF; // COLORS.HUD
constexpr Color HITS_COLOR = 0xFFEE77;
constexpr Color BONUS_COLOR = 0x77FF99;
constexpr Color PERFECT_COLOR = 0xFF88FF;
constexpr Color EXTRA_LIFE_COLOR = 0xFFDD44;
constexpr Color POWER_UP_COLOR = 0xFF88FF;
constexpr Color DEMO_COLOR = 0x667799;
constexpr Color STATS_COLOR = 0xAADDFF;

constexpr double W = GameConstants.WIDTH;
constexpr double H = GameConstants.HEIGHT;
constexpr double CX = GameConstants.CENTER_X;
constexpr double CY = GameConstants.CENTER_Y;

// Fields in order: x, y, originX, originY, size, colour, depth. Origin 1 anchors LIVES_STYLE at
// its right edge, and DEMO_STYLE at its right and bottom edges.
constexpr TextStyle SCORE_STYLE { 20, 8, 0, 0, 36, HUD_COLOR, 10 };
constexpr TextStyle LIVES_STYLE { W - 20, 8, 1, 0, 36, HUD_COLOR, 10 };
constexpr TextStyle WAVE_STYLE { CX + 36, 8, 0.5f, 0, 30, HUD_COLOR, 10 };
constexpr TextStyle CENTER_STYLE { CX, CY - 70, 0.5f, 0.5f, 56, HUD_COLOR, 10 };
constexpr TextStyle SUB_STYLE { CX, CY - 20, 0.5f, 0.5f, 30, HUD_COLOR, 10 };
constexpr TextStyle HITS_STYLE { CX, CY + 20, 0.5f, 0.5f, 40, HITS_COLOR, 10 };
constexpr TextStyle BONUS_STYLE { CX, CY + 70, 0.5f, 0.5f, 36, BONUS_COLOR, 10 };
constexpr TextStyle PERFECT_STYLE { CX, CY + 120, 0.5f, 0.5f, 60, PERFECT_COLOR, 10 };
constexpr TextStyle PAUSE_STYLE { CX, CY - 48, 0.5f, 0.5f, 48, HUD_COLOR, 12, 1 };
constexpr TextStyle PAUSE_HINT_STYLE { CX, CY + 4, 0.5f, 0.5f, 22, STATS_COLOR, 12 };
constexpr TextStyle PAUSE_LEAVE_STYLE { CX, CY + 34, 0.5f, 0.5f, 22, STATS_COLOR, 12 };
// The dark boxes behind the centre messages: below every text (depth 10 and up), above every game layer. Nearly
// opaque, so the words read over the brightest formation and explosion, in either display mode.
constexpr int BACKING_DEPTH = 9;
constexpr Color BACKING_COLOR = 0x000008;
constexpr float BACKING_ALPHA = 0.82f;
constexpr float BACKING_EDGE_ALPHA = 0.35f;
// Encloses the three pause lines. PAUSED, at CY - 48 in a 48 px face, reaches about 24 px up. The
// leave hint, at CY + 34 in a 22 px face, reaches about 11 px down. Both stay inside CY - 92 to CY
// + 58.
constexpr Hud::Box PAUSE_BOX { CX - 250, CY - 92, CX + 250, CY + 58 };
constexpr Hud::Box GAME_OVER_BOX { CX - 270, CY - 114, CX + 270, CY - 2 };
// Reaches down to y 530, so the fifth statistics line still fits inside it: that line is centred
// at 356 + 4 × 38 = 508 in a 28 px face.
constexpr Hud::Box GAME_OVER_STATS_BOX { CX - 270, CY - 114, CX + 270, 530 };
constexpr TextStyle EXTRA_LIFE_STYLE { CX, CY + 60, 0.5f, 0.5f, 42, EXTRA_LIFE_COLOR, 11 };
constexpr TextStyle POWER_UP_STYLE { CX, 52, 0.5f, 0, 24, POWER_UP_COLOR, 11 };
constexpr TextStyle DEMO_STYLE { W - 15, H - 15, 1, 1, 24, DEMO_COLOR, 10 };
constexpr TextStyle BEST_STYLE { 20, 48, 0, 0, 20, STATS_COLOR, 10 };
constexpr double BEST_PLACE_WIDTH = 300; // px, left of the power-up line's widest words
// The initials entry: its box over the formation, above the GAME OVER box it precedes.
constexpr Hud::Box ENTRY_BOX { CX - 270, 150, CX + 270, 380 };
constexpr int ENTRY_DEPTH = 11;
constexpr Color ENTRY_TITLE_COLOR = 0xFFDD44;
constexpr Color ENTRY_LETTER_COLOR = 0xFFFFFF;
constexpr double ENTRY_LETTER_SCALE = 7; // px per font unit
constexpr double ENTRY_CELL = 72; // px between the letters' centres
constexpr double ENTRY_LETTERS_TOP = 250; // px
// The bars under the places not being entered, fainter than the cursor's.
constexpr GlowPasses ENTRY_DIM_BAR = { { { 5.5f, 0.04f }, { 3.0f, 0.1f }, { 1.5f, 0.4f } } };
// Each top-line text keeps to its own stretch of the line whatever number it shows (a wave in the millions, a score
// of twelve digits): the score from the left edge, the wave around its centre, the ships up to the right edge. One
// wider than its stretch is set in a smaller face, so the three never run into each other or off the screen.
constexpr double TOP_GAP = 12; // px between two stretches
constexpr double WAVE_PLACE_WIDTH = 200; // px, centred on WAVE_STYLE.x
// The score's stretch runs from x 20 to 12 px short of the wave's stretch, which is 200 px wide
// and centred at CX + 36: CX + 36 - 100 - 12 - 20 = CX - 96 px. The ships' stretch mirrors it from
// the right: W - 20 - (CX + 148) = W - CX - 168 px.
constexpr double SCORE_PLACE_WIDTH = WAVE_STYLE.x - WAVE_PLACE_WIDTH / 2 - TOP_GAP - SCORE_STYLE.x;
constexpr double LIVES_PLACE_WIDTH = LIVES_STYLE.x - (WAVE_STYLE.x + WAVE_PLACE_WIDTH / 2 + TOP_GAP);
constexpr double STATS_FIRST_Y = 356; // px
constexpr double STATS_LINE_HEIGHT = 38; // px

// Copies the style into a new text object, with the stroke in the text's own colour, and hands it
// to the scene. The reference the scene returns is what the caller keeps.
TextObject& addHudText(Scene& scene, const TextStyle& style, std::string text = {})
{
    TextObject object;
    object.text = std::move(text);
    object.x = static_cast<float>(style.x);
    object.y = static_cast<float>(style.y);
    object.fontFamily = Hud::FONT_FAMILY;
    object.fontSizePx = style.sizePx;
    object.color = style.color;
    object.originX = style.originX;
    object.originY = style.originY;
    object.depth = style.depth;
    object.strokeColor = style.color;
    object.strokeThickness = style.strokeThickness;
    return scene.addText(std::move(object));
}

// Sets the text's face to its style's size, or smaller where the text would be wider than the place.
void fitToWidth(TextObject& text, float sizePx, double placeWidth)
{
    text.fontSizePx = sizePx;
    // The width scales with the face; the loop covers any rounding of the measure at the smaller size.
    for (int tries = 0; tries < 4; ++tries) {
        const double width = measureText(text).width;
        if (width <= placeWidth)
            return;
        text.fontSizePx = static_cast<float>(text.fontSizePx * placeWidth / width * 0.99);
    }
}

// Only when the text changed: measuring every frame would cost more than the rest of the HUD.
void setFitted(TextObject& text, std::string line, float sizePx, double placeWidth)
{
    // An equal line returns before anything is set or measured, so a text whose face was shrunk
    // keeps that face.
    if (text.text == line)
        return;
    text.text = std::move(line);
    fitToWidth(text, sizePx, placeWidth);
}

long long roundHalfUp(double v)
{
    return static_cast<long long>(std::floor(v + 0.5));
}

} // namespace

Hud::Hud(Scene& scene)
    : scoreText(addHudText(scene, SCORE_STYLE, "SCORE 0"))
    , livesText(addHudText(scene, LIVES_STYLE))
    , waveText(addHudText(scene, WAVE_STYLE))
    , centerMsg(addHudText(scene, CENTER_STYLE))
    , subMsg(addHudText(scene, SUB_STYLE))
    , challengeHitsText(addHudText(scene, HITS_STYLE))
    , challengeBonusText(addHudText(scene, BONUS_STYLE))
    , perfectText(addHudText(scene, PERFECT_STYLE))
    , pauseText(addHudText(scene, PAUSE_STYLE))
    , pauseHint(addHudText(scene, PAUSE_HINT_STYLE))
    , pauseLeave(addHudText(scene, PAUSE_LEAVE_STYLE))
    , extraLifeText(addHudText(scene, EXTRA_LIFE_STYLE))
    , powerUpText(addHudText(scene, POWER_UP_STYLE))
    , demoText(addHudText(scene, DEMO_STYLE))
    , bestText(addHudText(scene, BEST_STYLE))
    , statTexts {}
    , m_clock(scene.clock())
    , m_registry(scene.registry())
    , m_backing(scene.addGraphics())
    , m_entry(scene.addGraphics())
{
    // Normal blending lets the boxes darken what lies beneath them; black added on an additive
    // layer would change nothing.
    m_backing.setBlendMode(BlendMode::Normal);
    m_backing.setDepth(BACKING_DEPTH);
    m_entry.setBlendMode(BlendMode::Additive);
    m_entry.setDepth(ENTRY_DEPTH);
    for (std::size_t i = 0; i < statTexts.size(); ++i) {
        // Line i is centred at y 356 + 38 i, so the first lines fall at 356, 394 and 432.
        TextStyle style { CX, STATS_FIRST_Y + STATS_LINE_HEIGHT * static_cast<double>(i), 0.5f, 0.5f, 28, STATS_COLOR,
            10 };
        statTexts[i] = &addHudText(scene, style);
        statTexts[i]->alpha = 0;
    }
}

// Setting the centre line clears the four lines beneath it, so a new message never appears beside
// an older one's results.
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

// The centre group shows, for example, RESULTS, HITS  38 / 40 and BONUS  10000 for 3.5 s. A result
// that is not perfect clears the PERFECT line.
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
    // Only a change does anything, so calling this every frame neither flickers nor redraws the
    // box. A resume clears the whole backing layer.
    if (on == m_pauseShown)
        return;
    m_pauseShown = on;
    pauseText.text = on ? "PAUSED" : "";
    pauseHint.text = on ? "P OR START TO RESUME" : "";
    pauseLeave.text = on ? "Q TO LEAVE FOR THE TITLE" : "";
    // The centre group (a wave's announcement, the challenge results) would lie under PAUSED: it waits.
    for (TextObject* centre : { &centerMsg, &subMsg, &challengeHitsText, &challengeBonusText, &perfectText })
        centre->visible = !on;
    m_backing.clear();
    if (on)
        drawBacking(PAUSE_BOX);
}

void Hud::drawBacking(const Box& box)
{
    // The same rectangle is traced twice: once filled at alpha 0.82, and once stroked 2 px wide at
    // alpha 0.35 in the HUD colour.
    const auto outline = [&] {
        m_backing.beginPath();
        m_backing.moveTo(static_cast<float>(box.left), static_cast<float>(box.top));
        m_backing.lineTo(static_cast<float>(box.right), static_cast<float>(box.top));
        m_backing.lineTo(static_cast<float>(box.right), static_cast<float>(box.bottom));
        m_backing.lineTo(static_cast<float>(box.left), static_cast<float>(box.bottom));
        m_backing.closePath();
    };
    outline();
    m_backing.fillStyle(BACKING_COLOR, BACKING_ALPHA);
    m_backing.fillPath();
    outline();
    m_backing.lineStyle(2, HUD_COLOR, BACKING_EDGE_ALPHA);
    m_backing.strokePath();
}

void Hud::showExtraLife()
{
    extraLifeText.text = "EXTRA SHIP";
    _extraLifeTimer = EXTRA_LIFE_FLASH_S;
}

void Hud::showPowerUp(std::string_view text)
{
    powerUpText.text = text;
    _powerUpTimer = POWER_UP_PULSE_S;
}

// powerUpText carries both the banner and the indicator line. A non-empty line replaces the text
// at once, but its alpha drops to 0.7 only when no banner is pulsing. An empty line clears the
// text only then, so a running banner runs out on its own timer.
void Hud::showPowerUpIndicator(std::string_view line)
{
    const bool bannerRunning = _powerUpTimer > 0;
    if (!line.empty()) {
        powerUpText.text = line;
        if (!bannerRunning)
            powerUpText.alpha = static_cast<float>(POWER_UP_BASE_ALPHA);
    } else if (!bannerRunning) {
        powerUpText.text.clear();
    }
}

void Hud::update(double dt, long long score, int lives, int wave, bool gameOver, bool demo, const GameStats* stats)
{
    setFitted(scoreText, "SCORE " + std::to_string(score), SCORE_STYLE.sizePx, SCORE_PLACE_WIDTH);
    setFitted(livesText, livesLine(lives), LIVES_STYLE.sizePx, LIVES_PLACE_WIDTH);
    setFitted(waveText, "WAVE " + std::to_string(wave), WAVE_STYLE.sizePx, WAVE_PLACE_WIDTH);

    // The centre timer counts ms, so dt is scaled by 1000; the power-up and extra-life timers
    // below count s.
    if (centerMsgTimer > 0) {
        centerMsgTimer -= dt * 1000;
        if (centerMsgTimer <= 0)
            setCenterGroup("");
    }
    if (_powerUpTimer > 0) {
        _powerUpTimer -= dt;
        // 0.7 + 0.3 sin(10 t) swings between 0.4 and 1.0, once every 0.63 s or so. At the end the
        // alpha returns to 1 and the text is cleared.
        powerUpText.alpha = static_cast<float>(POWER_UP_BASE_ALPHA + 0.3 * pm::sin(10 * _powerUpTimer));
        if (_powerUpTimer <= 0) {
            powerUpText.text.clear();
            powerUpText.alpha = 1;
        }
    }
    if (_extraLifeTimer > 0) {
        _extraLifeTimer -= dt;
        // The alpha is full while sin(8 t) is positive and half otherwise, switching about every
        // 0.39 s. With reduceFlashing it stays full.
        extraLifeText.alpha = reduceFlashing || pm::sin(8 * _extraLifeTimer) > 0 ? 1.0f : 0.5f;
        if (_extraLifeTimer <= 0) {
            extraLifeText.text.clear();
            extraLifeText.alpha = 1;
        }
    }
    // Blinks on the wall clock, lit about 60% of a 1.57 s period.
    if (!_replayLabel.empty())
        demoText.text = _replayLabel;
    else if (_showDemo)
        demoText.text = reduceFlashing || pm::sin(m_clock.nowMs() * 0.004) > -0.3 ? "DEMO" : "";
    // _gameOverShown latches, so the GAME OVER group is set up on the first frame that reports the
    // game over and never again.
    if (gameOver && !_gameOverShown)
        setUpGameOver(demo, stats);
    revealStatistics(dt);
}

void Hud::showReplayLabel(std::string_view label)
{
    if (label == _replayLabel)
        return;
    _replayLabel = label;
    // A non-empty label shows at once. An empty one clears the corner only when no demo marker is
    // due; otherwise update refills it with DEMO.
    if (!label.empty() || !_showDemo)
        demoText.text = _replayLabel;
}

void Hud::showBest(long long best, std::optional<int> rank)
{
    std::string line = "BEST " + std::to_string(best);
    // The stored rank counts from 0, so rank 2 adds RANK 3.
    if (rank)
        line += "   RANK " + std::to_string(*rank + 1);
    setFitted(bestText, std::move(line), BEST_STYLE.sizePx, BEST_PLACE_WIDTH);
}

void Hud::showInitialsEntry(const InitialsEntry* entry)
{
    // Every call redraws the whole entry on an empty layer. With no entry the layer is left empty
    // and the backing is untouched.
    m_entry.clear();
    if (!entry)
        return;
    // The backing layer is cleared first, so the entry box replaces any box drawn before it.
    m_backing.clear();
    drawBacking(ENTRY_BOX);
    drawCentredText(m_entry, "NEW HIGH SCORE", 170, 4, 1, ENTRY_TITLE_COLOR, m_segments);
    drawCentredText(m_entry, "RANK " + std::to_string(entry->rank() + 1), 212, 2.5, 1, HUD_COLOR, m_segments);
    const std::string letters = entry->letters();
    // The cursor's bar blinks on the wall clock, lit most of a 0.5 s period.
    const bool barLit = std::fmod(m_clock.nowMs(), 500.0) < 350;
    for (int i = 0; i < INITIALS_LENGTH; ++i) {
        // Place 1 is centred on CX, place 0 at CX - 72 and place 2 at CX + 72.
        const double centre = CX + (i - 1) * ENTRY_CELL;
        const std::string_view letter(&letters[static_cast<std::size_t>(i)], 1);
        // Starts half the letter's width (at scale 7) left of the centre, so narrow and wide
        // letters stay centred in their cell.
        const double left = centre - textWidth(letter, ENTRY_LETTER_SCALE) / 2;
        textToSegments(letter, left, ENTRY_LETTERS_TOP, ENTRY_LETTER_SCALE, 1, m_segments);
        for (const ScreenSegment& segment : m_segments)
            drawGlowLine(m_entry, segment, ENTRY_LETTER_COLOR);
        // 250 + 6 × 7 + 10 = 302 px, which is 10 px below the letters' foot.
        const double barY = ENTRY_LETTERS_TOP + 6 * ENTRY_LETTER_SCALE + 10; // the cell is 6 units tall
        // Each bar is 48 px wide. The cursor's place gets the bright bar only while the blink is
        // lit; otherwise it gets the dim one, like the rest.
        if (i == entry->cursor() && barLit)
            drawGlowLine(m_entry, centre - 24, barY, centre + 24, barY, ENTRY_TITLE_COLOR);
        else
            drawGlowLine(m_entry, centre - 24, barY, centre + 24, barY, STATS_COLOR, ENTRY_DIM_BAR);
    }
    drawCentredText(m_entry, "UP DOWN LETTER  LEFT RIGHT PLACE  FIRE ENTER", 340, 2, 1, STATS_COLOR, m_segments);
}

// A real game with stats gets the statistics lines and the taller box. A real game without stats
// gets PRESS FIRE under GAME OVER. A demo gets neither, and the short box.
void Hud::setUpGameOver(bool demo, const GameStats* stats)
{
    setCenterGroup("GAME OVER");
    centerMsgTimer = GAME_OVER_HOLD_MS;
    _gameOverShown = true;
    _gameOverStatsPhase = 1;
    _gameOverStatsTimer = 0;
    _statsRevealed = 0;
    _statLines.clear();
    if (stats && !demo)
        _statLines = statisticsLines(*stats);
    else if (!demo)
        subMsg.text = "PRESS FIRE";
    m_backing.clear();
    drawBacking(_statLines.empty() ? GAME_OVER_BOX : GAME_OVER_STATS_BOX);
}

void Hud::revealStatistics(double dt)
{
    // Does nothing until setUpGameOver has set phase 1 and there are lines to show.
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
            TextObject& text = *statTexts[static_cast<std::size_t>(_statsRevealed)];
            text.text = line;
            text.alpha = 1;
            // Every line but the last plays the tally blip, as long as a sound engine is
            // registered. The last line is the PRESS FIRE prompt from statisticsLines.
            if (_statsRevealed != lineCount - 1)
                if (SoundPlayer* sounds = m_registry.pointer<SoundPlayer>(kSoundEngineKey))
                    sounds->playTallyBlip();
        }
        ++_statsRevealed;
    }
}

double Hud::scoreTextWidth() const
{
    return measureText(scoreText).width;
}

std::vector<std::pair<std::string_view, const TextObject*>> Hud::texts() const
{
    // These names index statTexts by position, so statTexts may hold no more than these five
    // entries.
    static constexpr std::string_view STAT_NAMES[]
        = { "statText0", "statText1", "statText2", "statText3", "statText4" };
    std::vector<std::pair<std::string_view, const TextObject*>> out = {
        { "scoreText", &scoreText },
        { "livesText", &livesText },
        { "waveText", &waveText },
        { "centerMsg", &centerMsg },
        { "subMsg", &subMsg },
        { "challengeHitsText", &challengeHitsText },
        { "challengeBonusText", &challengeBonusText },
        { "perfectText", &perfectText },
        { "pauseText", &pauseText },
        { "pauseHint", &pauseHint },
        { "pauseLeave", &pauseLeave },
        { "extraLifeText", &extraLifeText },
        { "powerUpText", &powerUpText },
        { "demoText", &demoText },
        { "bestText", &bestText },
    };
    for (std::size_t i = 0; i < statTexts.size(); ++i)
        out.emplace_back(STAT_NAMES[i], statTexts[i]);
    return out;
}

std::vector<std::string> statisticsLines(const GameStats& stats)
{
    const int destroyed = std::accumulate(stats.enemiesKilledByType.begin(), stats.enemiesKilledByType.end(), 0,
        [](int sum, const auto& entry) { return sum + entry.second; });
    // The percentage of shots that hit, rounded half up: 37 hits from 55 shots gives 67.27, shown
    // as 67%. With no shots fired the line shows 0 and nothing is divided.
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

std::string livesLine(int lives)
{
    std::string line = "SHIPS ";
    // One LIFE_MARK per ship; with 0 or fewer lives the line is just SHIPS and a space.
    for (int i = 0; i < lives; ++i)
        line += Hud::LIFE_MARK;
    return line;
}

} // namespace zb
