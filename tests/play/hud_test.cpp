/*
 * Tests the heads-up display by running it as the only scene of a 768 by 672 surface with a manual
 * clock, a seeded random source, an in-memory store and a sound recorder registered in the
 * surface's registry. The fixture adds the scene and refreshes the surface once, which runs the
 * scene's create and builds the Hud. Tests then drive it through update, passing score, lives,
 * wave, game-over, demo and statistics, or through its show methods. They check text, alpha, font
 * size, depth, measured widths and the dark backing mesh layer. Parameterized tables cover styles,
 * top-line readings and fits, power-up line rules, demo blink times, game-over kinds and accuracy
 * rounding.
 */
#include "game/core/registry_keys.h"
#include "game/core/vector_font.h"
#include "game/play/hud.h"
#include "game/play/scene_drawing.h"
#include "platform/surface/surface.h"
#include "platform/text/text_layout.h"
#include "tests/play/game_scene_fixture.h"
#include "tests/render/text_fonts.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <optional>

namespace zb {
namespace {

// One life mark as it appears in the ships text; the expected SHIPS strings repeat it once per
// ship.
const std::string DIAMOND = "\xE2\x97\x86";

// A scene whose only content is the Hud; hud stays null until the surface calls create, which the
// fixture triggers with its first refresh.
class HudScene final : public Scene
{
public:
    HudScene()
        : Scene("HudScene")
    {
    }
    std::unique_ptr<Hud> hud;
    void create() override { hud = std::make_unique<Hud>(*this); }
};

// A running scene holding only the HUD, on a manual clock, with a sound player that writes down the blips.
class HudTest : public testing::Test
{
protected:
    ManualClock clock;
    SeededRandom random { 1 };
    MemoryKeyValueStore store;
    test::RecordingSoundPlayer sounds;
    // The layout expectations below are measured against this screen size: centred texts sit at x
    // 384, and the ships text must end by x 768.
    Surface surface { 768, 672, clock, random, store };
    // Both pointers are borrowed: the surface holds the scene and the scene holds the Hud, so they
    // live as long as the fixture's surface.
    HudScene* scene = nullptr;
    Hud* hud = nullptr;

    // Set once for the whole suite so text measurement in these tests uses the test font source.
    static void SetUpTestSuite() { setDefaultFontSource(test::testFontSource()); }

    HudTest()
    {
        // The cast relies on the returned reference being to the HudScene passed in just here.
        scene = static_cast<HudScene*>(&surface.addScene(std::make_unique<HudScene>()));
        // Registered before the first refresh, since that refresh is when create builds the Hud.
        surface.registry().set(kSoundEngineKey, static_cast<SoundPlayer*>(&sounds));
        surface.refresh(0);
        hud = scene->hud.get();
    }

    // Defaults describe an ordinary running frame: no score, three ships, wave 1, no game over, no
    // demo and no statistics.
    void update(double dt, long long score = 0, int lives = 3, int wave = 1, bool gameOver = false, bool demo = false,
        const GameStats* stats = nullptr)
    {
        hud->update(dt, score, lives, wave, gameOver, demo, stats);
    }

    // Looks a text up by its field name in hud->texts(); an unknown name records a test failure
    // and returns a default static object, so the test goes on instead of crashing.
    const TextObject& text(std::string_view name) const
    {
        for (const auto& [field, object] : hud->texts())
            if (field == name)
                return *object;
        ADD_FAILURE() << "no HUD text " << name;
        static const TextObject none;
        return none;
    }
};

// ---- The text objects ----

struct StyleCase
{
    const char* name;
    float x, y, originX, originY, size;
    Color color;
    int depth;
    // Outline thickness; only when positive is the outline colour checked, and it must match the
    // fill colour.
    float stroke;
    // Starting alpha: the statistics lines start at 0 and stay hidden until the game-over reveal.
    float alpha;
};

class HudTextStyles : public HudTest, public testing::WithParamInterface<StyleCase>
{
};

// Every tabled text uses the Hyperspace family; the rest of the style comes from the table row.
TEST_P(HudTextStyles, AreSetAsTabled)
{
    const StyleCase& c = GetParam();
    const TextObject& t = text(c.name);
    EXPECT_EQ(t.fontFamily, "Hyperspace");
    EXPECT_FLOAT_EQ(t.x, c.x);
    EXPECT_FLOAT_EQ(t.y, c.y);
    EXPECT_FLOAT_EQ(t.originX, c.originX);
    EXPECT_FLOAT_EQ(t.originY, c.originY);
    EXPECT_FLOAT_EQ(t.fontSizePx, c.size);
    EXPECT_EQ(t.color, c.color);
    EXPECT_EQ(t.depth, c.depth);
    EXPECT_FLOAT_EQ(t.strokeThickness, c.stroke);
    if (c.stroke > 0) {
        EXPECT_EQ(t.strokeColor, c.color);
    }
    EXPECT_FLOAT_EQ(t.alpha, c.alpha);
}

// Only every other statistics line is tabled, and the three step down by 76 px. The pause text is
// drawn at depth 12, and the extra-ship and power-up flashes at 11.
INSTANTIATE_TEST_SUITE_P(Table, HudTextStyles,
    testing::Values(StyleCase { "scoreText", 20, 8, 0, 0, 36, 0x88DDFF, 10, 0, 1 },
        StyleCase { "livesText", 748, 8, 1, 0, 36, 0x88DDFF, 10, 0, 1 },
        StyleCase { "waveText", 420, 8, 0.5f, 0, 30, 0x88DDFF, 10, 0, 1 },
        StyleCase { "centerMsg", 384, 266, 0.5f, 0.5f, 56, 0x88DDFF, 10, 0, 1 },
        StyleCase { "subMsg", 384, 316, 0.5f, 0.5f, 30, 0x88DDFF, 10, 0, 1 },
        StyleCase { "challengeHitsText", 384, 356, 0.5f, 0.5f, 40, 0xFFEE77, 10, 0, 1 },
        StyleCase { "challengeBonusText", 384, 406, 0.5f, 0.5f, 36, 0x77FF99, 10, 0, 1 },
        StyleCase { "perfectText", 384, 456, 0.5f, 0.5f, 60, 0xFF88FF, 10, 0, 1 },
        StyleCase { "pauseText", 384, 288, 0.5f, 0.5f, 48, 0x88DDFF, 12, 1, 1 },
        StyleCase { "extraLifeText", 384, 396, 0.5f, 0.5f, 42, 0xFFDD44, 11, 0, 1 },
        StyleCase { "powerUpText", 384, 52, 0.5f, 0, 24, 0xFF88FF, 11, 0, 1 },
        StyleCase { "demoText", 753, 657, 1, 1, 24, 0x667799, 10, 0, 1 },
        StyleCase { "bestText", 20, 48, 0, 0, 20, 0xAADDFF, 10, 0, 1 },
        StyleCase { "statText0", 384, 356, 0.5f, 0.5f, 28, 0xAADDFF, 10, 0, 0 },
        StyleCase { "statText2", 384, 432, 0.5f, 0.5f, 28, 0xAADDFF, 10, 0, 0 },
        StyleCase { "statText4", 384, 508, 0.5f, 0.5f, 28, 0xAADDFF, 10, 0, 0 }),
    test::CaseName {});

TEST_F(HudTest, TextsBelongToTheSceneWithThePauseTextOnTop)
{
    const std::vector<const TextObject*> drawn = surface.textsInDrawOrder();
    const auto named = hud->texts();
    // The scene holds nothing but the Hud, so the surface draws exactly as many texts as the Hud
    // names.
    ASSERT_EQ(drawn.size(), 20u);
    ASSERT_EQ(named.size(), 20u);
    EXPECT_EQ(named.front().first, "scoreText");
    EXPECT_EQ(text("scoreText").text, "SCORE 0");
    // The pause texts (12) and the flashes (11) lie over the rest (10).
    EXPECT_EQ(drawn[drawn.size() - 3], &hud->pauseText);
    EXPECT_EQ(drawn[drawn.size() - 2], &hud->pauseHint);
    EXPECT_EQ(drawn.back(), &hud->pauseLeave);
    // No Hud text lies below depth 10, which keeps each one over the dark box drawn at depth 9.
    for (const auto& [name, object] : named)
        EXPECT_GE(object->depth, 10) << name;
}

// ---- The top line ----

struct TopLineCase
{
    const char* name;
    long long score;
    int lives;
    int wave;
    std::string expectedScore, expectedLives, expectedWave;
};

class TopLine : public HudTest, public testing::WithParamInterface<TopLineCase>
{
};

// One short frame is enough for the top line to be rewritten from the passed score, lives and
// wave.
TEST_P(TopLine, ReadsScoreShipsAndWave)
{
    const TopLineCase& c = GetParam();
    update(0.016, c.score, c.lives, c.wave);
    EXPECT_EQ(hud->scoreText.text, c.expectedScore);
    EXPECT_EQ(hud->livesText.text, c.expectedLives);
    EXPECT_EQ(hud->waveText.text, c.expectedWave);
}

// Zero or negative lives leave "SHIPS " with its trailing space. Up to MAX_LIFE_MARKS there is one
// mark per ship. Past that the text shows a single mark, a space and the count, for example the
// count MAX_LIFE_MARKS + 1.
INSTANTIATE_TEST_SUITE_P(Values, TopLine,
    testing::Values(TopLineCase { "Start", 0, 3, 1, "SCORE 0", "SHIPS " + DIAMOND + DIAMOND + DIAMOND, "WAVE 1" },
        TopLineCase { "NoShipsLeft", 1380, 0, 4, "SCORE 1380", "SHIPS ", "WAVE 4" },
        TopLineCase { "NegativeLivesShowNone", 50, -1, 2, "SCORE 50", "SHIPS ", "WAVE 2" },
        TopLineCase { "OneShip", 20000, 1, 15, "SCORE 20000", "SHIPS " + DIAMOND, "WAVE 15" },
        TopLineCase { "LargeScore", 123456789, 2, 5, "SCORE 123456789", "SHIPS " + DIAMOND + DIAMOND, "WAVE 5" },
        TopLineCase { "MostShipsAsMarks", 0, MAX_LIFE_MARKS, 1, "SCORE 0",
            "SHIPS " +
                [] {
                    // Builds exactly MAX_LIFE_MARKS marks, the most shown before the text switches
                    // to a count.
                    std::string marks;
                    for (int i = 0; i < MAX_LIFE_MARKS; ++i)
                        marks += DIAMOND;
                    return marks;
                }(),
            "WAVE 1" },
        TopLineCase { "MoreShipsCounted", 0, MAX_LIFE_MARKS + 1, 1, "SCORE 0",
            "SHIPS " + DIAMOND + " " + std::to_string(MAX_LIFE_MARKS + 1), "WAVE 1" }),
    test::CaseName {});

// The largest numbers a game can show: the last wave the game reaches, the most a score, the ships and the wave
// counter can hold, beside an ordinary start. Each text, and the risk multiplier right of the score at its widest,
// must stay clear of its neighbours and on the screen, big enough to read; ordinary ones keep their face.
struct TopLineFitCase
{
    const char* name;
    long long score;
    int lives;
    int wave;
};

// The type maxima are used so the fit check covers values no game can pass.
constexpr long long kMostScore = std::numeric_limits<long long>::max();
constexpr int kMostInt = std::numeric_limits<int>::max();

class TopLineFit : public HudTest, public testing::WithParamInterface<TopLineFitCase>
{
};

// A text's horizontal extent on the screen in pixels.
struct Span
{
    double left, right;
};

// The left edge is x minus originX times the measured width. For example, the ships text at x 748
// with originX 1 and a width of 200 ends at 748 and starts at 548; the wave text, with originX
// 0.5, straddles its x.
Span spanOf(const TextObject& text)
{
    const double width = measureText(text).width;
    const double left = text.x - text.originX * width;
    return { left, left + width };
}

// Left to right, the line must read score, risk multiplier, wave and ships without overlap.
TEST_P(TopLineFit, EveryTextStaysInItsPlace)
{
    const TopLineFitCase& c = GetParam();
    update(0.016, c.score, c.lives, c.wave);
    const Span score = spanOf(hud->scoreText), wave = spanOf(hud->waveText), lives = spanOf(hud->livesText);
    // The risk multiplier is not one of these Hud texts. Its place is reconstructed as the score's
    // right edge plus RISK_TEXT_GAP, with the width "X3.0" takes at RISK_TEXT_SCALE.
    const double riskLeft = score.right + RISK_TEXT_GAP;
    const Span risk { riskLeft, riskLeft + textWidth("X3.0", RISK_TEXT_SCALE) };
    EXPECT_GE(score.left, 0);
    EXPECT_LT(risk.right, wave.left) << "the risk multiplier runs into the wave";
    EXPECT_LT(wave.right, lives.left) << "the wave runs into the ships";
    EXPECT_LE(lives.right, 768);
    // Still big enough to read.
    for (const TextObject* text : { &hud->scoreText, &hud->waveText, &hud->livesText })
        EXPECT_GE(text->fontSizePx, 12) << text->text;
}

// The cases mix a plain start, wave numbers past a million, ship counts past the marks, and in
// LargestOfAll every argument at its type's maximum.
INSTANTIATE_TEST_SUITE_P(Values, TopLineFit,
    testing::Values(TopLineFitCase { "Start", 0, 3, 1 }, TopLineFitCase { "LastWave", 987654321, 3, 1000001 },
        TopLineFitCase { "LargestScore", std::numeric_limits<long long>::max(), 3, 1000001 },
        TopLineFitCase { "SevenDigitScore", 1234567, 3, 99 }, TopLineFitCase { "ManyShips", 0, 12, 1000001 },
        TopLineFitCase { "ShipsPastTheMarks", 0, 13, 1 }, TopLineFitCase { "AThousandShips", 0, 1000, 1 },
        TopLineFitCase { "LargestOfAll", kMostScore, kMostInt, kMostInt }),
    test::CaseName {});

// The best score under the top line, with the place the running game would take, at the largest it can read.
TEST_F(HudTest, BestLineStaysReadableInItsPlace)
{
    // The largest score with place 9, which must fit between x 0 and 320 at a readable size.
    hud->showBest(kMostScore, 9);
    const Span best = spanOf(hud->bestText);
    EXPECT_GE(best.left, 0);
    EXPECT_LE(best.right, 320);
    EXPECT_GE(hud->bestText.fontSizePx, 12) << hud->bestText.text;
}

// A six-digit score beside a wave in the nineties, with room for the multiplier, needs no smaller face (at seven
// digits "SCORE", the multiplier and "WAVE 99" no longer fit on the line at full size).
TEST_F(HudTest, OrdinaryNumbersKeepTheirFace)
{
    // At a six-digit score and wave 99, all three texts keep their tabled sizes of 36, 30 and 36
    // px.
    update(0.016, 999999, 3, 99);
    EXPECT_EQ(hud->scoreText.fontSizePx, 36);
    EXPECT_EQ(hud->waveText.fontSizePx, 30);
    EXPECT_EQ(hud->livesText.fontSizePx, 36);
    update(0.016, 999999, 3, 1000001);
    EXPECT_LT(hud->waveText.fontSizePx, 30);
    EXPECT_LT(hud->scoreText.fontSizePx, 36); // the wider wave leaves the score less of the line
    update(0.016, 999999, 3, 99);
    EXPECT_EQ(hud->waveText.fontSizePx, 30); // back to its own face once the number is short again
    EXPECT_EQ(hud->scoreText.fontSizePx, 36);
}

// scoreTextWidth must match what measureText gives for the drawn text. "SCORE 5" is already over
// 60 px wide, and "SCORE 5000000" adds six digits of a 36 px face, each over 10 px wide.
TEST_F(HudTest, ScoreWidthIsTheMeasuredWidthOfTheDrawnText)
{
    update(0.016, 5);
    const double narrow = hud->scoreTextWidth();
    EXPECT_DOUBLE_EQ(narrow, measureText(hud->scoreText).width);
    EXPECT_GT(narrow, 60);
    update(0.016, 5000000);
    EXPECT_GT(hud->scoreTextWidth(), narrow + 60); // six more digits of a 36 px face
}

// ---- Centre messages ----

TEST_F(HudTest, MessageClearsTheWholeCentreGroupWhenItsTimeIsUp)
{
    // The timer counts milliseconds while update takes seconds. After 3.4 s, 100 ms are left and
    // the texts remain; the next 0.2 s crosses zero and clears the title, the hits and the bonus
    // together.
    hud->showChallengeResults(32, 34, 3200, false);
    EXPECT_EQ(hud->centerMsg.text, "RESULTS");
    EXPECT_EQ(hud->challengeHitsText.text, "HITS  32 / 34");
    EXPECT_EQ(hud->challengeBonusText.text, "BONUS  3200");
    EXPECT_EQ(hud->perfectText.text, "");
    EXPECT_EQ(hud->centerMsgTimer, 3500);
    update(3.4);
    EXPECT_EQ(hud->challengeBonusText.text, "BONUS  3200");
    update(0.2);
    EXPECT_EQ(hud->centerMsg.text, "");
    EXPECT_EQ(hud->challengeHitsText.text, "");
    EXPECT_EQ(hud->challengeBonusText.text, "");
}

TEST_F(HudTest, WaveAnnouncementReplacesTheResultsAtOnce)
{
    // A perfect result adds PERFECT!, and a following showMessage clears the whole results group
    // and restarts the timer at 2000 ms.
    hud->showChallengeResults(40, 40, 14000, true);
    EXPECT_EQ(hud->perfectText.text, "PERFECT!");
    hud->showMessage("WAVE 6");
    EXPECT_EQ(hud->centerMsg.text, "WAVE 6");
    EXPECT_EQ(hud->challengeHitsText.text, "");
    EXPECT_EQ(hud->challengeBonusText.text, "");
    EXPECT_EQ(hud->perfectText.text, "");
    EXPECT_EQ(hud->centerMsgTimer, 2000);
}

TEST_F(HudTest, ChallengeTitleAndPause)
{
    // Leftover sub-message text is cleared by the challenge title. Pausing only hides the centre
    // message, keeping its text, so unpausing brings the same title back.
    hud->showMessage("WAVE 4");
    hud->subMsg.text = "left over";
    hud->showChallengeStart();
    EXPECT_EQ(hud->centerMsg.text, "CHALLENGING STAGE");
    EXPECT_EQ(hud->subMsg.text, "");
    EXPECT_EQ(hud->centerMsgTimer, 3000);
    hud->showPause(true);
    EXPECT_EQ(hud->pauseText.text, "PAUSED");
    EXPECT_FALSE(hud->centerMsg.visible) << "the challenge title lies under PAUSED";
    EXPECT_EQ(hud->pauseHint.text, "P OR START TO RESUME");
    EXPECT_EQ(hud->pauseLeave.text, "Q TO LEAVE FOR THE TITLE");
    hud->showPause(false);
    EXPECT_EQ(hud->pauseText.text, "");
    EXPECT_TRUE(hud->centerMsg.visible);
    EXPECT_EQ(hud->centerMsg.text, "CHALLENGING STAGE");
    EXPECT_EQ(hud->pauseHint.text, "");
    EXPECT_EQ(hud->pauseLeave.text, "");
}

// ---- The dark box behind PAUSED and GAME OVER ----

// The box's layer: above every game layer (depth 2 at most) and below every text (10 and up), drawn over what is
// there rather than added to it, so bright lines under it are darkened.
const MeshLayer* backingLayer(const Surface& surface)
{
    // Returns the first layer drawn at depth 9, or null when the surface has none.
    for (const MeshLayer* layer : surface.layersInDrawOrder())
        if (layer->depth() == 9)
            return layer;
    return nullptr;
}

// Whether the box covers the point with a nearly opaque dark fill: some triangle of dark vertices around it.
bool darkBoxCovers(const MeshLayer& layer, float x, float y)
{
    const std::vector<MeshVertex>& v = layer.vertices();
    // Extents start past any screen coordinate so the first dark vertex sets them. With no dark
    // vertex, dark stays false and the result is false whatever the point.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    bool dark = false;
    for (const MeshVertex& p : v) {
        // Reads the colour as four bytes in memory order, taken as r, g, b and a.
        const auto byte = [&p](int i) {
            unsigned char bytes[4];
            std::memcpy(bytes, &p.rgba, 4);
            return static_cast<unsigned>(bytes[i]);
        };
        const unsigned r = byte(0), g = byte(1), b = byte(2), a = byte(3);
        // Bright vertices (channel sum over 30) and translucent ones (alpha under 180) are
        // ignored.
        if (r + g + b > 30 || a < 180)
            continue;
        dark = true;
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return dark && left <= x && x <= right && top <= y && y <= bottom;
}

TEST_F(HudTest, PausedAndGameOverSitOnADarkBoxThatGoesWithThem)
{
    const MeshLayer* layer = backingLayer(surface);
    ASSERT_NE(layer, nullptr);
    // Before anything is shown, the layer exists with normal blending and no vertices.
    EXPECT_EQ(layer->blendMode(), BlendMode::Normal);
    EXPECT_TRUE(layer->vertices().empty());

    hud->showPause(true);
    for (const char* name : { "pauseText", "pauseHint", "pauseLeave" })
        EXPECT_TRUE(darkBoxCovers(*layer, text(name).x, text(name).y)) << name;
    hud->showPause(false);
    EXPECT_TRUE(layer->vertices().empty());

    GameStats stats;
    // A game over with statistics, zero ships and score 1200 must raise the box around the title
    // and the statistics block.
    update(0.016, 1200, 0, 3, true, false, &stats);
    EXPECT_EQ(hud->centerMsg.text, "GAME OVER");
    EXPECT_TRUE(darkBoxCovers(*layer, text("centerMsg").x, text("centerMsg").y));
    // statText4, at y 508, is the lowest tabled line, so covering it shows the box reaches the
    // bottom of the block.
    EXPECT_TRUE(darkBoxCovers(*layer, text("statText4").x, text("statText4").y)) << "the last statistics line";
    // The running game's per-frame "not paused" leaves the game-over box alone.
    hud->showPause(false);
    EXPECT_FALSE(layer->vertices().empty());
}

// ---- Flashes ----

TEST_F(HudTest, ExtraShipFlashesForOneAndAHalfSecondsAndRestartsOnASecondCall)
{
    // The flash lasts 1.5 s. The traced values show alpha at 0.5 while the sine of eight times the
    // remaining seconds is negative, and 1 otherwise.
    hud->showExtraLife();
    update(0.1); // 1.4 s left: sin(11.2) < 0
    EXPECT_EQ(hud->extraLifeText.text, "EXTRA SHIP");
    EXPECT_FLOAT_EQ(hud->extraLifeText.alpha, 0.5f);
    update(0.2); // 1.2 s left: sin(9.6) < 0
    update(0.4); // 0.8 s left: sin(6.4) > 0
    EXPECT_FLOAT_EQ(hud->extraLifeText.alpha, 1.0f);
    // A second call resets the timer to the full 1.5 s even mid-flash. After that, 1.4 s leaves
    // 0.1 s, and 0.2 more ends it, clearing the text and restoring alpha 1.
    hud->showExtraLife();
    EXPECT_DOUBLE_EQ(hud->_extraLifeTimer, 1.5);
    update(1.4);
    EXPECT_EQ(hud->extraLifeText.text, "EXTRA SHIP");
    update(0.2);
    EXPECT_EQ(hud->extraLifeText.text, "");
    EXPECT_FLOAT_EQ(hud->extraLifeText.alpha, 1.0f);
}

TEST_F(HudTest, PowerUpLinePulsesForTwoSecondsThenClears)
{
    // After 0.5 s the alpha follows the pulse formula the test checks. A further 1.5 s reaches 2 s
    // in all, which clears the line and restores alpha 1.
    hud->showPowerUp("EXTRA SHIP");
    update(0.5);
    EXPECT_EQ(hud->powerUpText.text, "EXTRA SHIP");
    EXPECT_NEAR(hud->powerUpText.alpha, 0.7 + 0.3 * std::sin(15.0), 1e-6);
    update(1.5);
    EXPECT_EQ(hud->powerUpText.text, "");
    EXPECT_FLOAT_EQ(hud->powerUpText.alpha, 1.0f);
}

// The running power-ups rewrite the line each redraw; a banner keeps its pulse while it lasts.
struct IndicatorCase
{
    const char* name;
    const char* banner; // shown 0.5 s before, or null
    const char* line; // the running power-ups
    const char* expectedText;
    double expectedAlpha; // PULSE: the banner's pulse goes on
};

// A sentinel no real alpha can equal, since alphas run from 0 to 1.
constexpr double PULSE = -1;

class PowerUpIndicator : public HudTest, public testing::WithParamInterface<IndicatorCase>
{
};

TEST_P(PowerUpIndicator, TakesTheLineAndTheAlphaOnceNoBannerPulses)
{
    const IndicatorCase& c = GetParam();
    if (c.banner) {
        hud->showPowerUp(c.banner);
        update(0.5);
    } else {
        // Stale text stands in the line, so the case shows the indicator overwrites or empties it
        // without a banner.
        hud->powerUpText.text = "OLD";
    }
    hud->showPowerUpIndicator(c.line);
    EXPECT_EQ(hud->powerUpText.text, c.expectedText);
    const double alpha = c.expectedAlpha == PULSE ? 0.7 + 0.3 * std::sin(15.0) : c.expectedAlpha;
    EXPECT_NEAR(hud->powerUpText.alpha, alpha, 1e-6);
}

// A non-empty line replaces the banner's text but keeps its pulse, and an empty line leaves the
// banner alone. Without a banner a non-empty line is steady at 0.7, while an empty line clears the
// text at alpha 1.
INSTANTIATE_TEST_SUITE_P(Rules, PowerUpIndicator,
    testing::Values(IndicatorCase { "LineOverPulsingBanner", "RAPID FIRE", "RAPID 12s", "RAPID 12s", PULSE },
        IndicatorCase { "EmptyLineKeepsTheBanner", "EXTRA SHIP", "", "EXTRA SHIP", PULSE },
        IndicatorCase { "LineWithoutBannerIsSteady", nullptr, "RAPID 9s  SHIELD", "RAPID 9s  SHIELD", 0.7 },
        IndicatorCase { "NothingRunningEmptiesTheLine", nullptr, "", "", 1.0 }),
    test::CaseName {});

TEST_F(HudTest, ExtraShipBannerGivesWayToTheIndicatorAfterItsPulse)
{
    hud->showPowerUp("EXTRA SHIP");
    // 130 frames of 1/60 s come to about 2.17 s, past the 2 s banner, with the indicator called
    // each frame the way a running game does.
    for (int i = 0; i < 130; ++i) {
        hud->showPowerUpIndicator("");
        update(1.0 / 60);
    }
    EXPECT_EQ(hud->powerUpText.text, "");
    hud->showPowerUpIndicator("SHIELD");
    EXPECT_EQ(hud->powerUpText.text, "SHIELD");
    EXPECT_FLOAT_EQ(hud->powerUpText.alpha, 0.7f);
}

// ---- Demo label ----

struct BlinkCase
{
    const char* name;
    double nowMs;
    bool expectedLit;
};

class DemoLabel : public HudTest, public testing::WithParamInterface<BlinkCase>
{
};

TEST_P(DemoLabel, BlinksOnTheWallClock)
{
    // Moves the manual clock from its current reading to the case's time.
    clock.advance(GetParam().nowMs - clock.nowMs());
    update(0.016);
    // The label stays empty until showDemoLabel asks for it.
    EXPECT_EQ(hud->demoText.text, "") << "off until asked for";
    hud->showDemoLabel(true);
    update(0.016);
    EXPECT_EQ(hud->demoText.text, GetParam().expectedLit ? "DEMO" : "");
}

// sin(now 0.004) > -0.3: dark from about 862 ms to 1495 ms of each 1571 ms period.
INSTANTIATE_TEST_SUITE_P(Times, DemoLabel,
    testing::Values(BlinkCase { "Start", 0, true }, BlinkCase { "JustBeforeDark", 860, true },
        BlinkCase { "Dark", 1000, false }, BlinkCase { "Darkest", 1178, false }, BlinkCase { "LitAgain", 1500, true },
        BlinkCase { "NextPeriodDark", 1000 + 500 * std::numbers::pi, false }),
    test::CaseName {});

TEST_F(HudTest, WithFlashingReducedTheDemoLabelAndTheExtraShipLineStayLit)
{
    hud->reduceFlashing = true;
    hud->showDemoLabel(true);
    hud->showExtraLife();
    // 90 frames of 16.667 ms come to about 1500 ms, past the 862 ms where the unreduced demo label
    // would go dark. The extra-ship alpha is checked only while its timer is still running.
    for (int frame = 0; frame < 90; ++frame) { // 1.5 s: a whole blink period of each
        clock.advance(16.667);
        update(0.016667);
        EXPECT_EQ(hud->demoText.text, "DEMO") << "frame " << frame;
        if (hud->_extraLifeTimer > 0) {
            EXPECT_EQ(hud->extraLifeText.alpha, 1.0f) << "frame " << frame;
        }
    }
}

// ---- Game over ----

GameStats sampleStats()
{
    // Three shots with two hits give 67%, five plus two kills give 7, and four waves are cleared.
    GameStats stats;
    stats.shotsFired = 3;
    stats.shotsHit = 2;
    stats.enemiesKilledByType = { { "grunt", 5 }, { "boss", 2 } };
    stats.wavesCleared = 4;
    return stats;
}

TEST_F(HudTest, GameOverRevealsTheStatisticsAtTheirTimesWithBlips)
{
    const GameStats stats = sampleStats();
    const std::vector<std::string> expected = { "WAVES CLEARED      4", "ENEMIES DESTROYED   7",
        "ACCURACY            67%", "SHOTS FIRED         3", "PRESS FIRE" };
    // Frames of 1/64 s add up exactly, so each reveal time falls on a frame: line i at 1.75 + 0.25 i s.
    constexpr double FRAME_S = 1.0 / 64;
    // The first frame at which each line's alpha reaches 1; 0 means not yet revealed.
    int revealedAtFrame[5] = { 0, 0, 0, 0, 0 };
    for (int frame = 1; frame <= 200; ++frame) {
        update(FRAME_S, 700, 0, 5, true, false, &stats);
        if (frame == 1) {
            EXPECT_EQ(hud->centerMsg.text, "GAME OVER");
            EXPECT_EQ(hud->subMsg.text, "");
            EXPECT_EQ(hud->_statLines, expected);
        }
        for (std::size_t i = 0; i < 5; ++i)
            if (revealedAtFrame[i] == 0 && hud->statTexts[i]->alpha == 1)
                revealedAtFrame[i] = frame;
    }
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(hud->statTexts[i]->text, expected[i]);
        // 1.75 s is 112 frames of 1/64 s, and each 0.25 s after it is 16 frames, so the lines come
        // at frames 112, 128, 144, 160 and 176, all within the 200 run.
        EXPECT_EQ(revealedAtFrame[i], 112 + 16 * static_cast<int>(i)) << "line " << i;
    }
    EXPECT_EQ(sounds.count(Sound::TallyBlip), 4); // none for "PRESS FIRE"
}

TEST_F(HudTest, ALongFrameRevealsSeveralLinesInOrder)
{
    const GameStats stats = sampleStats();
    // Elapsed game-over time adds across frames: 1.0 + 0.5 = 1.5 s is still short of the first
    // line at 1.75 s.
    update(1.0, 0, 0, 1, true, false, &stats);
    update(0.5, 0, 0, 1, true, false, &stats); // 1.5 s: not yet past
    EXPECT_EQ(hud->_statsRevealed, 0);
    // At 2.1 s the lines due at 1.75 s and 2.0 s both appear, while the one due at 2.25 s keeps
    // alpha 0.
    update(0.6, 0, 0, 1, true, false, &stats); // 2.1 s: two lines at once
    EXPECT_EQ(hud->_statsRevealed, 2);
    EXPECT_EQ(hud->statTexts[1]->text, "ENEMIES DESTROYED   7");
    EXPECT_FLOAT_EQ(hud->statTexts[2]->alpha, 0.0f);
    // All five lines appear after 7.1 s in all, yet only the four statistics lines blip, even when
    // several are revealed in one frame.
    update(5, 0, 0, 1, true, false, &stats);
    EXPECT_EQ(hud->_statsRevealed, 5);
    EXPECT_EQ(sounds.count(Sound::TallyBlip), 4);
}

struct GameOverCase
{
    const char* name;
    bool demo;
    bool withStats;
    const char* expectedSub;
    std::size_t expectedLines;
};

class GameOverScreen : public HudTest, public testing::WithParamInterface<GameOverCase>
{
};

TEST_P(GameOverScreen, ShowsStatisticsOnlyInARealGame)
{
    const GameOverCase& c = GetParam();
    const GameStats stats = sampleStats();
    hud->showChallengeResults(1, 2, 100, false);
    // Challenge results still on screen must be cleared by the game over.
    update(0.016, 0, 0, 1, true, c.demo, c.withStats ? &stats : nullptr);
    EXPECT_EQ(hud->centerMsg.text, "GAME OVER");
    EXPECT_EQ(hud->challengeHitsText.text, "");
    EXPECT_EQ(hud->subMsg.text, c.expectedSub);
    EXPECT_EQ(hud->_statLines.size(), c.expectedLines);
    // The timer value keeps GAME OVER up; ten seconds later it still reads the same.
    EXPECT_EQ(hud->centerMsgTimer, 999999);
    update(10, 0, 0, 1, true, c.demo, c.withStats ? &stats : nullptr);
    EXPECT_EQ(hud->centerMsg.text, "GAME OVER");
    EXPECT_EQ(hud->statTexts[4]->text, c.expectedLines ? "PRESS FIRE" : "");
    EXPECT_EQ(sounds.count(Sound::TallyBlip), c.expectedLines ? 4 : 0);
}

// A demo or a missing statistics object gives no statistics lines. A real game without statistics
// shows PRESS FIRE in the sub-message instead.
INSTANTIATE_TEST_SUITE_P(Kinds, GameOverScreen,
    testing::Values(GameOverCase { "RealGame", false, true, "", 5 },
        GameOverCase { "RealGameWithoutStatistics", false, false, "PRESS FIRE", 0 },
        GameOverCase { "Demo", true, true, "", 0 }),
    test::CaseName {});

// After 3 s all five lines are revealed. A wave message shown afterwards survives later game-over
// frames, and the reveal count does not restart.
TEST_F(HudTest, GameOverScreenIsSetUpOnce)
{
    const GameStats stats = sampleStats();
    update(0.016, 0, 0, 1, true, false, &stats);
    update(3, 0, 0, 1, true, false, &stats);
    hud->showMessage("WAVE 2"); // a wave that starts in the frame the game ended
    update(0.016, 0, 0, 1, true, false, &stats);
    EXPECT_EQ(hud->centerMsg.text, "WAVE 2");
    EXPECT_EQ(hud->_statsRevealed, 5);
}

// ---- Statistics lines ----

struct AccuracyCase
{
    const char* name;
    int fired;
    int hit;
    const char* expected;
};

// Accuracy needs no Hud, so this suite calls statisticsLines directly without the fixture.
class AccuracyLine : public testing::TestWithParam<AccuracyCase>
{
};

TEST_P(AccuracyLine, IsRoundedHalfUp)
{
    GameStats stats;
    stats.shotsFired = GetParam().fired;
    stats.shotsHit = GetParam().hit;
    EXPECT_EQ(statisticsLines(stats)[2], std::string("ACCURACY            ") + GetParam().expected);
}

// 2 of 3 is 66.7% and shows 67%, and 1 of 8 is 12.5% and rounds up to 13%. No shots reads 0%, and
// more hits than shots can exceed 100%.
INSTANTIATE_TEST_SUITE_P(Shots, AccuracyLine,
    testing::Values(AccuracyCase { "NoShots", 0, 0, "0%" }, AccuracyCase { "TwoOfThree", 3, 2, "67%" },
        AccuracyCase { "HalfUp", 8, 1, "13%" }, AccuracyCase { "OneOfThree", 3, 1, "33%" },
        AccuracyCase { "RammingAboveAHundred", 2, 3, "150%" }),
    test::CaseName {});

} // namespace
} // namespace zb
