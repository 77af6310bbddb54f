/*
 * Tests the scene drawing code: building the depth-sorted render list from a SceneView, CRT
 * snapping of enemy scale and rotation, glow passes, single drawn pieces,
 * SceneDrawing::drawObjects and the starfield. Drawing goes into a test::RecordingLayer, whose
 * recorded calls, each an op name with numeric args, the tests count or read by position. Enemies
 * and stars are built from a SeededRandom so every run sees the same values. Stroke counts are
 * usually checked as a segment or piece count times three.
 */
#include "game/core/ship_colors.h"
#include "game/core/ship_models.h"
#include "game/core/vector_font.h"
#include "game/play/scene_drawing.h"
#include "game/play/starfield.h"
#include "platform/base/random.h"
#include "tests/support/case_name.h"
#include "tests/support/recording_layer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace zb {
namespace {

// Rotation expectations below are written as fractions of pi in radians.
constexpr double PI = std::numbers::pi;

// Counts the recorded "strokePath" calls; the comparison adds 1 for a match and 0 otherwise.
int strokes(const test::RecordingLayer& layer)
{
    int n = 0;
    for (const auto& call : layer.calls)
        n += call.op == "strokePath";
    return n;
}

// Counts "fillPath" calls the same way; used to count the discs filled on the mask layer.
int fills(const test::RecordingLayer& layer)
{
    int n = 0;
    for (const auto& call : layer.calls)
        n += call.op == "fillPath";
    return n;
}

// Sets state and position after construction, so the render list sees an enemy already in
// formation at the given point and depth z.
Enemy holdingEnemy(Random& random, EnemyType type, double x, double y, double z)
{
    Enemy e(type, 0, 0, random);
    e.state = EnemyState::Holding;
    e.x = x, e.y = y, e.z = z;
    return e;
}

// ---- The render list ----

TEST(RenderList, DualFighterGivesTwoItems26PxApart)
{
    Player p;
    p.dualFighter = true;
    SceneView view;
    view.player = &p;
    std::vector<RenderItem> items;
    buildRenderList(view, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, RenderItemType::Player);
    // The second fighter sits 26 px to the right of the first, and the fighter is drawn at scale
    // 1.
    EXPECT_DOUBLE_EQ(items[1].screenX - items[0].screenX, 26);
    EXPECT_DOUBLE_EQ(items[0].scale, 1);
}

TEST(RenderList, InvisibleFighterIsLeftOut)
{
    Player p;
    // After kill the fighter produces no render item at all.
    p.kill();
    SceneView view;
    view.player = &p;
    std::vector<RenderItem> items;
    buildRenderList(view, items);
    EXPECT_TRUE(items.empty());
}

TEST(RenderList, SortsFarFirstKeepingBuildOrderAmongEqualDepths)
{
    SeededRandom random(3);
    std::vector<Enemy> enemies;
    enemies.push_back(holdingEnemy(random, EnemyType::Grunt, 300, 200, 12));
    enemies.push_back(holdingEnemy(random, EnemyType::Attacker, 320, 220, 40));
    enemies.push_back(holdingEnemy(random, EnemyType::Boss, 340, 240, 12));
    std::vector<Bullet> bullets = { Bullet::at(384, 500, 0, 0, -600, true), Bullet::at(200, 300, 12, 0, 180, false) };
    Player p;
    SceneView view;
    view.player = &p;
    view.enemies = enemies;
    view.bullets = bullets;
    std::vector<RenderItem> items;
    buildRenderList(view, items);
    // Six items: three enemies, two bullets and the fighter.
    ASSERT_EQ(items.size(), 6u);
    // The enemy at depth 40 is farthest and comes first; the two at depth 12 keep the order they
    // were pushed in, then the enemy shot, the fighter and its own shot follow.
    EXPECT_EQ(items[0].enemy, &enemies[1]);
    EXPECT_EQ(items[1].enemy, &enemies[0]);
    EXPECT_EQ(items[2].enemy, &enemies[2]);
    EXPECT_EQ(items[3].type, RenderItemType::EnemyBullet);
    EXPECT_EQ(items[4].type, RenderItemType::Player);
    EXPECT_EQ(items[5].type, RenderItemType::PlayerBullet);
}

// One row of the visibility test; y only matters for the Entering rows, which sit on either side
// of the line.
struct VisibilityCase
{
    const char* name;
    EnemyState state;
    bool alive;
    double y; // world px at depth 12
    bool expectedDrawn;
};

class EnemyVisibility : public testing::TestWithParam<VisibilityCase>
{
};

TEST_P(EnemyVisibility, HidesQueuedDeadAndHighEnemies)
{
    const VisibilityCase& c = GetParam();
    SeededRandom random(1);
    // A single grunt at x 384 and depth 12, whose state and alive flag the row then overrides.
    std::vector<Enemy> enemies = { holdingEnemy(random, EnemyType::Grunt, 384, c.y, 12) };
    enemies[0].state = c.state;
    enemies[0].alive = c.alive;
    SceneView view;
    view.enemies = enemies;
    std::vector<RenderItem> items;
    buildRenderList(view, items);
    // For EnteringAboveLine, world y 56.2 maps to about 74.99 on screen, just above 75, so it is
    // hidden; 56.3 maps to about 75.09 and is drawn.
    EXPECT_EQ(items.size(), c.expectedDrawn ? 1u : 0u);
}

// At depth 12 the screen y is 336 + (y - 336) / 1.072: 75 on screen is world y 56.208.
INSTANTIATE_TEST_SUITE_P(States, EnemyVisibility,
    testing::Values(VisibilityCase { "Holding", EnemyState::Holding, true, 200, true },
        VisibilityCase { "Queued", EnemyState::Queued, true, 200, false },
        VisibilityCase { "Dead", EnemyState::Dead, false, 200, false },
        VisibilityCase { "EnteringAboveLine", EnemyState::Entering, true, 56.2, false },
        VisibilityCase { "EnteringBelowLine", EnemyState::Entering, true, 56.3, true }),
    test::CaseName {});

// ---- CRT snapping ----

struct ScaleCase
{
    const char* name;
    // The projected scale passed in; expected is what enemyDrawScale returns for it.
    double scale;
    bool crt;
    double expected;
};

class EnemyScale : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(EnemyScale, SnapsToThreeSizesInCrtMode)
{
    // The rows pin the CRT steps: below 0.9 gives 0.85, from 0.9 up to below 0.97 gives 0.93, and
    // 0.97 or more gives 1.0, with 0.8999 and 0.9699 checking each edge; without CRT the scale
    // passes through.
    EXPECT_DOUBLE_EQ(enemyDrawScale(GetParam().scale, GetParam().crt), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, EnemyScale,
    testing::Values(ScaleCase { "VectorKeepsScale", 0.8, false, 0.8 }, ScaleCase { "CrtSmall", 0.8, true, 0.85 },
        ScaleCase { "CrtJustBelowPoint9", 0.8999, true, 0.85 }, ScaleCase { "CrtMiddle", 0.9, true, 0.93 },
        ScaleCase { "CrtJustBelowPoint97", 0.9699, true, 0.93 }, ScaleCase { "CrtFull", 0.97, true, 1.0 },
        ScaleCase { "CrtNearer", 1.2, true, 1.0 }),
    test::CaseName {});

struct RotationCase
{
    const char* name;
    EnemyType type;
    EnemyState state;
    // Read by the Spinner rows; the bank rows set it to zero.
    double spinAngle; // rad
    // diveT banks a diving enemy and entranceT an entering one; each row sets both so the wrong
    // one would show.
    double diveT, entranceT;
    bool crt;
    double expected; // rad
};

class EnemyRotation : public testing::TestWithParam<RotationCase>
{
};

TEST_P(EnemyRotation, SpinsAndBanks)
{
    const RotationCase& c = GetParam();
    SeededRandom random(1);
    Enemy e(c.type, 0, 0, random);
    e.state = c.state;
    e.spinAngle = c.spinAngle;
    e.diveT = c.diveT;
    e.entranceT = c.entranceT;
    // A spinner in CRT mode rounds to the nearest pi/4, with exactly pi/8 going up and 1.7 rad
    // landing on pi/2 even while diving; other types bank 0.3 at diveT 0.25 and -0.3 at entranceT
    // 0.75, fly level while holding or returning, and in CRT snap to 0.3, -0.3 or 0.
    EXPECT_NEAR(enemyRotation(e, c.crt), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Angles, EnemyRotation,
    testing::Values(RotationCase { "SpinnerVector", EnemyType::Spinner, EnemyState::Holding, 0.5, 0, 0, false, 0.5 },
        RotationCase { "SpinnerCrtRoundsDown", EnemyType::Spinner, EnemyState::Holding, PI / 8 - 0.01, 0, 0, true, 0 },
        RotationCase { "SpinnerCrtHalfRoundsUp", EnemyType::Spinner, EnemyState::Holding, PI / 8, 0, 0, true, PI / 4 },
        RotationCase { "SpinnerCrtNearestEighth", EnemyType::Spinner, EnemyState::Diving, 1.7, 0.25, 0, true, PI / 2 },
        RotationCase { "DiverBanksByDiveT", EnemyType::Grunt, EnemyState::Diving, 0, 0.25, 0.9, false, 0.3 },
        RotationCase { "EntrantBanksByEntranceT", EnemyType::Grunt, EnemyState::Entering, 0, 0, 0.75, false, -0.3 },
        RotationCase { "HolderFliesLevel", EnemyType::Grunt, EnemyState::Holding, 0, 0.25, 0.25, false, 0 },
        RotationCase { "ReturningFliesLevel", EnemyType::Grunt, EnemyState::Returning, 0, 0.25, 0, false, 0 },
        RotationCase { "CrtBankSnapsUp", EnemyType::Attacker, EnemyState::Diving, 0, 0.06, 0, true, 0.3 },
        RotationCase { "CrtBankSnapsDown", EnemyType::Attacker, EnemyState::Diving, 0, 0.94, 0, true, -0.3 },
        RotationCase { "CrtSmallBankIsLevel", EnemyType::Attacker, EnemyState::Diving, 0, 0.05, 0, true, 0 }),
    test::CaseName {});

// ---- Passes ----

TEST(Passes, FighterGlowBrightensWithTheMultiplier)
{
    // At multiplier 3 the three passes run from faint and wide (alpha 0.17, width 11) to the
    // full-strength core.
    const GlowPasses atThree = fighterPasses(3.0);
    EXPECT_FLOAT_EQ(atThree[0].alpha, 0.17f);
    EXPECT_FLOAT_EQ(atThree[1].alpha, 0.3f);
    EXPECT_FLOAT_EQ(atThree[2].alpha, 1.0f);
    EXPECT_FLOAT_EQ(atThree[0].width, 11.0f);
    const GlowPasses atOne = fighterPasses(1.0);
    // At multiplier 1 the outer alpha is the same as in the standard GLOW_PASSES.
    EXPECT_FLOAT_EQ(atOne[0].alpha, GLOW_PASSES[0].alpha);
}

TEST(Passes, FaintPhantomWindingUpKeepsStandardWidths)
{
    SeededRandom random(1);
    Enemy phantom(EnemyType::Phantom, 0, 0, random);
    phantom.state = EnemyState::PreDive;
    // The fade follows sin(2.5 * phantomTimer): at 3 pi / 5 it is -1, the faintest.
    phantom.phantomTimer = 3 * PI / 5;
    ASSERT_NEAR(phantom.phantomAlpha(), 0.15, 1e-12);
    // The phantom's fade reaches the core pass alpha (0.15) while the outer width stays at the
    // standard 11.
    const GlowPasses passes = enemyPasses(phantom);
    EXPECT_FLOAT_EQ(passes[0].width, 11.0f);
    EXPECT_FLOAT_EQ(passes[2].alpha, 0.15f);

    // A grunt in the same PreDive state gets widened passes, 14.3 outer and 2.6 core, which the
    // faint phantom above does not.
    Enemy grunt(EnemyType::Grunt, 0, 0, random);
    grunt.state = EnemyState::PreDive;
    EXPECT_FLOAT_EQ(enemyPasses(grunt)[0].width, 14.3f);
    EXPECT_FLOAT_EQ(enemyPasses(grunt)[2].width, 2.6f);
}

// ---- Pieces ----

TEST(TractorBeam, FourArcsOfTwelvePiecesReachingTheCaptureWidth)
{
    SeededRandom random(1);
    Enemy boss(EnemyType::Boss, 0, 0, random);
    // Both boss phases are checked because the capture width w1 differs between them.
    for (const int phase : { 1, 2 }) {
        boss.bossPhase = phase;
        test::RecordingLayer layer;
        // At this clock the first arc's s is 0.75.
        drawTractorBeam(layer, boss, 384, 400, 1.0, 250.0 / 3);
        // Four arcs of twelve pieces, each stroked in three passes: 144 strokes.
        EXPECT_EQ(strokes(layer), 4 * 12 * 3);
        // The full width of the beam is taken from every path point's x.
        double minX = 1e9, maxX = -1e9;
        for (const auto& call : layer.calls)
            if (call.op == "moveTo" || call.op == "lineTo")
                minX = std::min(minX, call.args[0]), maxX = std::max(maxX, call.args[0]);
        // The widest arc is the lowest: s = 0.75, half-width 10 + (w1 - 10) * 0.75, plus a wobble under 3 px.
        const double w1 = phase == 2 ? 77 : 70;
        // Phase 1: 10 + 60 * 0.75 = 55; phase 2: 10 + 67 * 0.75 = 60.25, each within 3 px of the
        // measured half-width.
        const double half = 10 + (w1 - 10) * 0.75;
        EXPECT_NEAR((maxX - minX) / 2, half, 3.0) << "phase " << phase;
    }
}

TEST(ShieldArc, TwelveGlowLinesOverTheFighter)
{
    test::RecordingLayer layer;
    drawShieldArc(layer, 384, 600, 0);
    // Twelve lines, each stroked in three passes.
    EXPECT_EQ(strokes(layer), 36);
    for (const auto& call : layer.calls)
        if (call.op == "moveTo" || call.op == "lineTo") {
            // No point has y greater than 600, so the arc stays on the upper side of its centre,
            // and every point lies at radius 36 from (384, 600).
            EXPECT_LE(call.args[1], 600 + 1e-3);
            EXPECT_NEAR(std::hypot(call.args[0] - 384, call.args[1] - 600), 36, 1e-3);
        }
}

TEST(RiskMultiplier, DrawnOnlyAboveOneAndBesideTheScore)
{
    std::vector<ScreenSegment> scratch;
    test::RecordingLayer none;
    // A multiplier of exactly 1.0 records no calls at all.
    drawRiskMultiplier(none, 1.0, 100, scratch);
    EXPECT_TRUE(none.calls.empty());

    test::RecordingLayer layer;
    drawRiskMultiplier(layer, 1.1, 100, scratch);
    // With the score drawn at 100, the text "X1.1" is expected at x 134, y 12, size 2.5.
    const std::vector<ScreenSegment> expected = textToSegments("X1.1", 134, 12, 2.5);
    EXPECT_EQ(strokes(layer), static_cast<int>(expected.size()) * 3);
    ASSERT_GE(layer.calls.size(), 4u);
    // The third recorded call carries the first path point, which must be the first segment's
    // start x.
    EXPECT_FLOAT_EQ(static_cast<float>(layer.calls[2].args[0]), static_cast<float>(expected[0].x1));
}

TEST(FloatingTexts, FadeAsTheyRise)
{
    std::vector<ScreenSegment> scratch;
    // One text "1000" at (300, 400); the last two fields decide how far it has risen and faded.
    const std::vector<FloatingText> texts = { { "1000", 300, 400, 0.6, 1.2 } };
    test::RecordingLayer layer;
    drawFloatingTexts(layer, texts, scratch);
    // The expected placement (280, 360) and size 2.8 follow from those fields.
    const std::vector<ScreenSegment> expected = textToSegments("1000", 280, 360, 2.8);
    EXPECT_EQ(strokes(layer), static_cast<int>(expected.size()) * 3);
    ASSERT_EQ(layer.calls[0].op, "lineStyle");
    // The third argument of the first lineStyle is the faded value, 0.035.
    EXPECT_FLOAT_EQ(static_cast<float>(layer.calls[0].args[2]), 0.035f);
    EXPECT_FLOAT_EQ(static_cast<float>(layer.calls[2].args[1]), static_cast<float>(expected[0].y1));
}

TEST(SceneDrawingObjects, DiscsGoOnTheMaskAndShotsHaveNone)
{
    SeededRandom random(1);
    std::vector<Enemy> enemies = { holdingEnemy(random, EnemyType::Grunt, 300, 200, 12) };
    std::vector<Bullet> bullets = { Bullet::at(384, 500, 0, 0, -600, true), Bullet::at(200, 300, 12, 0, 180, false) };
    Player p;
    p.dualFighter = true;
    SceneView view;
    view.player = &p;
    view.enemies = enemies;
    view.bullets = bullets;
    test::RecordingLayer mask, lines;
    SceneDrawing drawing;
    drawing.drawObjects(view, mask, lines);
    // Three discs: the grunt and both halves of the dual fighter; the two shots fill nothing, and
    // the lines layer only strokes.
    EXPECT_EQ(fills(mask), 3);
    EXPECT_EQ(strokes(mask), 0);
    EXPECT_EQ(fills(lines), 0);
}

TEST(SceneDrawingObjects, SaucerIsADiscAndItsModelInItsTwoColours)
{
    Ufo ufo = Ufo::entering(false);
    ufo.x = 200;
    std::vector<Bullet> bullets = { Bullet::at(384, 500, 0, 0, -600, true) };
    SceneView view;
    view.ufo = &ufo;
    view.bullets = bullets;
    std::vector<RenderItem> items;
    buildRenderList(view, items);
    ASSERT_EQ(items.size(), 2u);
    // The saucer sorts after the player's shot.
    EXPECT_EQ(items[1].type, RenderItemType::Ufo) << "in front of the fighter's plane, so drawn last";
    // The saucer is expected at world y 55 and depth -2, where the projection scales it to about
    // 1.012.
    const ProjectedPoint at = project(200, 55, -2);
    EXPECT_NEAR(at.scale, 1.012, 0.001);
    EXPECT_EQ(items[1].screenX, at.x);

    // Without the shot the mask holds only the saucer's disc.
    view.bullets = {};
    test::RecordingLayer mask, lines;
    SceneDrawing drawing;
    drawing.drawObjects(view, mask, lines);
    ASSERT_EQ(fills(mask), 1);
    // The third mask call is the disc's first point, 14 projected pixels right of the saucer's
    // centre.
    EXPECT_NEAR(mask.calls[2].args[0] - at.x, 14 * at.scale, 1e-4) << "disc radius";
    // Every model segment is stroked once per glow pass.
    ASSERT_EQ(strokes(lines), static_cast<int>(UfoModel.size() * GLOW_PASSES.size()));
    int second = 0;
    for (const auto& call : lines.calls)
        if (call.op == "lineStyle") {
            const auto color = static_cast<Color>(call.args[1]);
            // Each stroke uses one of the two saucer colours, and the second colour must appear at
            // least once.
            EXPECT_TRUE(color == GameConstants.COLORS.UFO || color == GameConstants.COLORS_2.UFO);
            second += color == GameConstants.COLORS_2.UFO;
        }
    EXPECT_GT(second, 0);

    // A dead saucer gives no render item.
    ufo.alive = false;
    buildRenderList(view, items);
    EXPECT_TRUE(items.empty());
}

TEST(SceneDrawingObjects, DamagedEnemyGoesThroughTheGlitch)
{
    SeededRandom random(1);
    std::vector<Enemy> enemies = { holdingEnemy(random, EnemyType::Boss, 300, 200, 12) };
    enemies[0].hp = 1;
    SceneView view;
    view.enemies = enemies;
    int seenLevel = -1;
    SceneDrawing drawing;
    // The hook takes the segments, the damage level and the clock; clearing them leaves nothing to
    // stroke.
    drawing.damageGlitch = [&](std::vector<ScreenSegment>& segments, int level, double) {
        seenLevel = level;
        segments.clear();
    };
    test::RecordingLayer mask, lines;
    drawing.drawObjects(view, mask, lines);
    // A boss with one hit point left is drawn at damage level 1, and its strokes come only from
    // what the hook leaves.
    EXPECT_EQ(seenLevel, 1);
    EXPECT_EQ(strokes(lines), 0);
}

TEST(SceneDrawingObjects, WithFlashingReducedAHitShipKeepsItsColourAndItsGlitchSlowsToAThird)
{
    SeededRandom random(1);
    std::vector<Enemy> enemies = { holdingEnemy(random, EnemyType::Boss, 300, 200, 12) };
    // hit returns true while the boss survives, and that starts its hit flash timer.
    ASSERT_TRUE(enemies[0].hit()); // survives, flashing white for a moment
    ASSERT_GT(enemies[0].hitFlashTimer, 0);
    SceneView view;
    view.enemies = enemies;
    view.nowMs = 900;
    for (const bool reduce : { false, true }) {
        view.reduceFlashing = reduce;
        double seenMs = -1;
        SceneDrawing drawing;
        drawing.damageGlitch = [&](std::vector<ScreenSegment>&, int, double nowMs) { seenMs = nowMs; };
        test::RecordingLayer mask, lines;
        drawing.drawObjects(view, mask, lines);
        // With reduced flashing the glitch is given a third of the clock, 900 ms becoming 300.
        EXPECT_DOUBLE_EQ(seenMs, reduce ? 300 : 900);
        int white = 0;
        for (const auto& call : lines.calls)
            if (call.op == "lineStyle")
                white += static_cast<Color>(call.args[1]) == HIT_FLASH_COLOR;
        // With reduced flashing no stroke uses HIT_FLASH_COLOR; otherwise at least one does.
        EXPECT_EQ(white > 0, !reduce) << (reduce ? "reduced" : "plain");
    }
}

// ---- Starfield ----

TEST(Starfield, ThreeLayersOfStreaks)
{
    SeededRandom random(9);
    const std::vector<Star> stars = createStarfield(random);
    // 85 stars: indexes 0 to 39 belong to the first layer, 40 to 69 to the second, 70 to 84 to the
    // third.
    ASSERT_EQ(stars.size(), 85u);
    const auto& k = GameConstants;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        const StarLayer& layer = STAR_LAYERS[i < 40 ? 0 : (i < 70 ? 1 : 2)];
        const Star& s = stars[i];
        EXPECT_EQ(s.speed, layer.speed);
        // Positions are half-open: from FIELD_LEFT and FIELD_TOP inclusive up to, but not
        // including, FIELD_RIGHT and FIELD_BOTTOM.
        EXPECT_GE(s.x, k.FIELD_LEFT);
        EXPECT_LT(s.x, k.FIELD_RIGHT);
        EXPECT_GE(s.y, k.FIELD_TOP);
        EXPECT_LT(s.y, k.FIELD_BOTTOM);
        EXPECT_GE(s.brightness, layer.brightnessFrom);
        EXPECT_LE(s.brightness, layer.brightnessTo);
        EXPECT_GE(s.size, layer.sizeFrom);
        EXPECT_LE(s.size, layer.sizeTo);
    }
    test::RecordingLayer layer;
    // Drawing one star gives one stroke; the y gap between its two path points, 1.76, is the
    // streak length.
    drawStarfield(layer, std::span(stars).subspan(0, 1));
    EXPECT_EQ(strokes(layer), 1);
    EXPECT_NEAR(layer.calls[3].args[1] - layer.calls[2].args[1], 1.76, 1e-3);
}

TEST(Starfield, StarsWrapToTheTopAtANewX)
{
    SeededRandom random(9);
    std::vector<Star> stars = { { 100, 639, 85, 0.5, 1, 0x88BBEE } };
    // One 0.02 s step carries the star past the bottom, so it restarts at FIELD_TOP with a new x
    // drawn from random.
    updateStarfield(stars, 0.02, random);
    EXPECT_EQ(stars[0].y, GameConstants.FIELD_TOP);
    EXPECT_NE(stars[0].x, 100);
}

} // namespace
} // namespace zb
