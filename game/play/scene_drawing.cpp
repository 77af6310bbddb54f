/*
 * Draws the play field's objects. buildRenderList projects the visible fighter, enemies, captured
 * ships, saucer and bullets into one list, sorted greatest depth first. SceneDrawing::drawObjects
 * then makes two passes over that list: black discs into the mask layer, then glowing wireframes
 * into the lines layer. The free functions choose each object's scale, rotation and glow passes.
 * The crt flag snaps scale and rotation to a few fixed steps. SceneDrawing keeps the item list and
 * a segment scratch vector, and every draw call reuses them.
 */
#include "game/play/scene_drawing.h"

#include "game/core/portable_math.h"
#include "game/core/ship_models.h"
#include "game/core/vector_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace zb {
namespace {

constexpr double PI = std::numbers::pi;

constexpr double FIGHTER_MODEL_SCALE = 1.9;
constexpr double CAPTURED_MODEL_SCALE = 1.1;
constexpr double UFO_MODEL_SCALE = 1.6;
constexpr double ENEMY_DISC_RADIUS = 16; // px at scale 1
constexpr double UFO_DISC_RADIUS = 14; // px at scale 1
constexpr double BANK_AMPLITUDE = 0.3; // rad

constexpr Color RISK_TEXT_COLOR = 0x88DDFF;
constexpr Color FLOATING_TEXT_COLOR = 0xFFFF66;
constexpr Color BEAM_COLORS[2] = { 0x44DDFF, 0x2244FF };

// Keeps each standard pass's width and scales its alpha by a: a = 0.5 halves every pass's opacity.
GlowPasses fadedPasses(double a)
{
    return { { { GLOW_PASSES[0].width, static_cast<float>(GLOW_PASSES[0].alpha * a) },
        { GLOW_PASSES[1].width, static_cast<float>(GLOW_PASSES[1].alpha * a) },
        { GLOW_PASSES[2].width, static_cast<float>(GLOW_PASSES[2].alpha * a) } } };
}

void strokeAll(
    GraphicsLayer& layer, std::span<const ScreenSegment> segments, Color color, const GlowPasses& passes = GLOW_PASSES)
{
    for (const ScreenSegment& s : segments)
        drawGlowLine(layer, s, color, passes);
}

// The colour of a fighter edge by its flag: red tail, blue cockpit and pods, white hull.
Color fighterEdgeColor(int c)
{
    const auto& colors = GameConstants.COLORS;
    switch (c) {
    case 1:
        return colors.PLAYER_WHITE;
    case 2:
        return colors.PLAYER_BLUE;
    case 3:
        return colors.PLAYER_RED;
    default:
        return colors.PLAYER;
    }
}

// The bank of a diver or entrant along its path.
double bankAngle(const Enemy& enemy)
{
    // diveT wins when nonzero; otherwise the entrance progress drives the bank, one sine cycle per
    // unit, so at tau = 0.25 the bank is +0.3 rad.
    const double tau = enemy.diveT != 0 ? enemy.diveT : enemy.entranceT;
    return BANK_AMPLITUDE * pm::sin(2 * PI * tau);
}

} // namespace

// With crt on, the smooth depth scale snaps to three sizes: below 0.9 gives 0.85, below 0.97 gives
// 0.93, else 1.0; 0.95 draws at 0.93.
double enemyDrawScale(double scale, bool crt)
{
    if (!crt)
        return scale;
    if (scale < 0.9)
        return 0.85;
    if (scale < 0.97)
        return 0.93;
    return 1.0;
}

double enemyRotation(const Enemy& enemy, bool crt)
{
    if (enemy.type == EnemyType::Spinner) {
        if (!crt)
            return enemy.spinAngle;
        // A raster shows a smoothly turning spinner as crawling pixels; eighth turns read as deliberate.
        const double step = PI / 4;
        // Rounds to the nearest eighth turn: 0.5 rad / (pi/4) = 0.64, plus 0.5 floors to 1, giving
        // pi/4.
        return std::floor(enemy.spinAngle / step + 0.5) * step;
    }
    // Only types whose traits mark them incoming bank; the rest are drawn upright.
    if (!enemy.traits().incoming)
        return 0;
    const double n = bankAngle(enemy);
    if (!crt)
        return n;
    // On crt the bank has three values: past ±0.1 rad it jumps to the full amplitude, otherwise
    // level.
    if (n > 0.1)
        return BANK_AMPLITUDE;
    if (n < -0.1)
        return -BANK_AMPLITUDE;
    return 0;
}

GlowPasses fighterPasses(double riskMultiplier)
{
    // The outer two passes gain 0.05 alpha per unit of multiplier over 1: at 3.0, b = 0.1, giving
    // 0.17 and 0.3, while the core pass stays at width 2 and alpha 1.
    if (riskMultiplier <= 1)
        return GLOW_PASSES;
    const auto b = static_cast<float>((riskMultiplier - 1) * 0.05);
    return { { { 11.0f, 0.07f + b }, { 5.5f, 0.2f + b }, { 2.0f, 1.0f } } };
}

GlowPasses enemyPasses(const Enemy& enemy)
{
    // A phantom's fade takes precedence over the pre-dive widening.
    const double a = enemy.phantomAlpha();
    if (a < 1)
        return fadedPasses(a);
    if (enemy.state == EnemyState::PreDive) {
        GlowPasses wide = GLOW_PASSES;
        // Before a dive every pass is 30% wider at unchanged alpha.
        for (GlowPass& pass : wide)
            pass.width *= 1.3f;
        return wide;
    }
    return GLOW_PASSES;
}

void buildRenderList(const SceneView& view, std::vector<RenderItem>& out)
{
    out.clear();
    const auto add
        = [&out](RenderItemType type, double x, double y, double z, const Enemy* enemy, const CapturedShip* ship) {
              const ProjectedPoint p = project(x, y, z);
              // The item stores world and projected coordinates; its depth is the world z, which
              // the final sort reads.
              out.push_back({ type, enemy, ship, x, y, z, p.x, p.y, p.scale, z });
              return p;
          };

    // A dead fighter, or one in the off half of its invulnerable blink, adds no item, so neither
    // its disc nor its lines are drawn that frame.
    if (view.player && view.player->isVisible()) {
        const Player& fighter = *view.player;
        if (fighter.dualFighter) {
            // A dual fighter is two items, DUAL_OFFSET_X either side of x, each drawn as a full
            // fighter.
            add(RenderItemType::Player, fighter.x - GameConstants.DUAL_OFFSET_X, fighter.y, fighter.z, nullptr,
                nullptr);
            add(RenderItemType::Player, fighter.x + GameConstants.DUAL_OFFSET_X, fighter.y, fighter.z, nullptr,
                nullptr);
        } else {
            add(RenderItemType::Player, fighter.x, fighter.y, fighter.z, nullptr, nullptr);
        }
    }
    for (const Enemy& enemy : view.enemies) {
        if (!enemy.alive || enemy.state == EnemyState::Queued)
            continue;
        // Enemies flying in from above the field stay hidden until they are well inside it.
        if (project(enemy.x, enemy.y, enemy.z).y < ENEMY_MIN_SCREEN_Y)
            continue;
        add(RenderItemType::Enemy, enemy.x, enemy.y, enemy.z, &enemy, nullptr);
    }
    // Null and dead entries are skipped; the item keeps the raw pointer, valid while
    // view.capturedShips holds the ship.
    for (const auto& ship : view.capturedShips)
        if (ship && ship->alive)
            add(RenderItemType::CapturedShip, ship->x, ship->y, ship->z, nullptr, ship.get());
    if (view.ufo && view.ufo->alive)
        add(RenderItemType::Ufo, view.ufo->x, view.ufo->y, view.ufo->z, nullptr, nullptr);
    for (const Bullet& b : view.bullets)
        if (b.alive)
            add(b.isPlayer ? RenderItemType::PlayerBullet : RenderItemType::EnemyBullet, b.x, b.y, b.z, nullptr,
                nullptr);

    // Greatest depth goes first. The stable sort keeps insertion order at equal depth: fighter,
    // enemies, captured ships, saucer, then bullets.
    std::stable_sort(
        out.begin(), out.end(), [](const RenderItem& a, const RenderItem& b) { return a.depth > b.depth; });
}

void drawFighter(GraphicsLayer& layer, double screenX, double screenY, double scale, double riskMultiplier,
    double nowMs, std::vector<ScreenSegment>& scratch)
{
    const auto& colors = GameConstants.COLORS;
    // w also places the thrust Vs below, so they grow with the ship.
    const double w = scale * FIGHTER_MODEL_SCALE;
    transformModel(PlayerShipModel, screenX, screenY, w, 0.0, scratch);
    const GlowPasses passes = fighterPasses(riskMultiplier);
    // White hull edges go last so they lie over the coloured ones.
    for (const ScreenSegment& s : scratch)
        if (s.c != 1)
            drawGlowLine(layer, s, fighterEdgeColor(s.c), passes);
    for (const ScreenSegment& s : scratch)
        if (s.c == 1)
            drawGlowLine(layer, s, fighterEdgeColor(1), passes);

    // Two small downward Vs under the sides of the ship.
    const double flicker = 0.7 + 0.3 * pm::sin(nowMs * 0.02);
    // flicker swings between 0.4 and 1.0, so each V is 2.4 to 6 px long at scale 1.
    const double length = 6 * scale * flicker;
    // At scale 1, w = 1.9: the Vs start 17.1 px below the centre and 10.45 px either side.
    const double top = screenY + 9 * w;
    const double half = 5.5 * w;
    for (const double cx : { screenX - half, screenX + half }) {
        drawGlowLine(layer, cx - 0.8 * w, top, cx, top + length, colors.PLAYER_THRUST);
        drawGlowLine(layer, cx + 0.8 * w, top, cx, top + length, colors.PLAYER_THRUST);
    }
}

void drawEnemy(GraphicsLayer& layer, const Enemy& enemy, double screenX, double screenY, double scale, bool crt,
    double nowMs, const DamageGlitch& glitch, std::vector<ScreenSegment>& scratch, bool reduceFlashing)
{
    const std::span<const Segment3> model = shipModel(enemy.typeName());
    if (model.empty())
        return;
    // Bosses draw at 1.2, guardians at 1.4, every other type at 1.8 times the depth scale.
    const double sizeFactor = enemy.type == EnemyType::Boss ? 1.2 : (enemy.type == EnemyType::Guardian ? 1.4 : 1.8);
    transformModel(
        model, screenX, screenY, enemyDrawScale(scale, crt) * sizeFactor, enemyRotation(enemy, crt), scratch);
    // The glitch runs only for a damaged enemy with a callback set. Under reduced flashing its
    // clock runs REDUCED_GLITCH_SLOWDOWN times slower.
    if (enemy.damageLevel() > 0 && glitch)
        glitch(scratch, enemy.damageLevel(), reduceFlashing ? nowMs / REDUCED_GLITCH_SLOWDOWN : nowMs);
    const GlowPasses passes = enemyPasses(enemy);
    const Color first = enemy.color(!reduceFlashing);
    const Color second = enemy.color2(!reduceFlashing);
    // Edges flagged 0 take the first colour; any other flag takes the second.
    for (const ScreenSegment& s : scratch)
        drawGlowLine(layer, s, s.c != 0 ? second : first, passes);
}

void drawTractorBeam(
    GraphicsLayer& layer, const Enemy& enemy, double screenX, double screenY, double scale, double nowMs)
{
    const auto& k = GameConstants;
    // The beam runs from 12 px times scale below the enemy down to the fighter's row at PLAYER_Y.
    const double top = screenY + 12 * scale;
    const double height = k.PLAYER_Y - top;
    const double p = nowMs * 0.003;
    // In boss phase 2 the bottom of the beam is 10% wider.
    const double bottomHalfWidth = k.BEAM_CAPTURE_RANGE * (enemy.bossPhase == 2 ? 1.1 : 1.0);
    constexpr int PIECES = 12;
    for (int e = 0; e < 4; ++e) {
        // Arcs climb from the fighter's level to the enemy, a quarter of a cycle apart.
        double s = e / 4.0 - p;
        // s is the arc's place from top (0) to bottom (1); it falls as time passes and wraps into
        // [0, 1): at p = 0.3, arc 0 has s = -0.3, wrapped to 0.7.
        s -= std::floor(s);
        const double yc = top + s * height;
        // The half-width grows from 10 px at the top to bottomHalfWidth at the bottom; the sag
        // deepens from 10 to 32 px and wobbles by ±25%.
        const double w = 10 + (bottomHalfWidth - 10) * s;
        const double sag = (10 + 22 * s) * (1 + 0.25 * pm::sin(8 * p + 1.8 * e));
        // g is 0.5 at either end of the climb and 1 halfway, so an arc wraps from top to bottom at
        // half brightness.
        const double g = 0.5 + 0.5 * pm::sin(PI * s);
        const double wobble = 3 * s * pm::sin(6 * p + 2.4 * e);
        const Color color = BEAM_COLORS[e % 2];
        const GlowPasses passes = fadedPasses(g);
        for (int j = 0; j < PIECES; ++j) {
            // Each arc is a parabola over a in [-1, 1], drawn as 12 chords: it meets yc at ±w and
            // dips sag below it in the middle.
            const double a = 2.0 * j / PIECES - 1;
            const double b = 2.0 * (j + 1) / PIECES - 1;
            drawGlowLine(layer, screenX + wobble + a * w, yc + sag * (1 - a * a), screenX + wobble + b * w,
                yc + sag * (1 - b * b), color, passes);
        }
    }
}

void drawCapturedShip(GraphicsLayer& layer, const CapturedShip& ship, double screenX, double screenY, double scale,
    double nowMs, std::vector<ScreenSegment>& scratch)
{
    const auto& colors = GameConstants.COLORS;
    transformModel(PlayerShipModel, screenX, screenY, scale * CAPTURED_MODEL_SCALE, ship.rotation, scratch);
    // During capture the ship alternates between the beam colour and its own colour about every
    // 0.26 s (sin period 2π / 0.012 ≈ 524 ms).
    const bool blink = ship.state == CapturedShipState::Capturing && pm::sin(nowMs * 0.012) > 0;
    strokeAll(layer, scratch, blink ? colors.TRACTOR_BEAM : colors.CAPTURED_SHIP);
}

void drawUfo(GraphicsLayer& layer, double screenX, double screenY, double scale, std::vector<ScreenSegment>& scratch)
{
    transformModel(UfoModel, screenX, screenY, scale * UFO_MODEL_SCALE, 0.0, scratch);
    for (const ScreenSegment& s : scratch)
        drawGlowLine(layer, s, s.c != 0 ? GameConstants.COLORS_2.UFO : GameConstants.COLORS.UFO);
}

void drawShieldArc(GraphicsLayer& layer, double centerX, double centerY, double nowMs)
{
    constexpr double RADIUS = 36; // px
    constexpr double STEP = PI / 12; // 15 degrees
    // q pulses between 0.3 and 1.0, about once every 1.57 s, and scales all three pass alphas.
    const auto q = static_cast<float>(0.65 + 0.35 * pm::sin(nowMs * 0.004));
    const GlowPasses passes = { { { 10.0f, 0.06f * q }, { 5.0f, 0.18f * q }, { 2.0f, q } } };
    for (int k = 0; k < 12; ++k) {
        // Angles from pi to 2 pi have a negative sine, so the 12 chords form a half circle at
        // smaller y than the centre.
        const double a0 = PI + k * STEP, a1 = PI + (k + 1) * STEP;
        drawGlowLine(layer, centerX + RADIUS * pm::cos(a0), centerY + RADIUS * pm::sin(a0),
            centerX + RADIUS * pm::cos(a1), centerY + RADIUS * pm::sin(a1), GameConstants.COLORS.TRACTOR_BEAM, passes);
    }
}

double riskMultiplierRoom()
{
    // The multiplier's space right of the score is measured on the sample "X3.0".
    return RISK_TEXT_GAP + textWidth("X3.0", RISK_TEXT_SCALE);
}

void drawRiskMultiplier(
    GraphicsLayer& layer, double riskMultiplier, double scoreTextWidth, std::vector<ScreenSegment>& scratch)
{
    if (riskMultiplier <= 1)
        return;
    char text[16];
    // Printed with one decimal: 2.5 shows as "X2.5".
    std::snprintf(text, sizeof text, "X%.1f", riskMultiplier);
    textToSegments(text, 20 + scoreTextWidth + RISK_TEXT_GAP, 12, RISK_TEXT_SCALE, 1.0, scratch);
    strokeAll(layer, scratch, RISK_TEXT_COLOR);
}

void drawFloatingTexts(GraphicsLayer& layer, std::span<const FloatingText> texts, std::vector<ScreenSegment>& scratch)
{
    for (const FloatingText& t : texts) {
        // As progress goes from 0 to 1, the text rises 80 px and its glow fades to nothing: at
        // half life it is 40 px up at half alpha.
        const double progress = t.timer / t.duration;
        const double rise = 80 * progress;
        textToSegments(t.text, t.x - 20, t.y - rise, 2.8, 1.0, scratch);
        strokeAll(layer, scratch, FLOATING_TEXT_COLOR, fadedPasses(1 - progress));
    }
}

void SceneDrawing::drawObjects(const SceneView& view, GraphicsLayer& mask, GraphicsLayer& lines)
{
    buildRenderList(view, m_items);
    // Every disc goes into the mask before any wireframe, both passes in the same depth order.
    for (const RenderItem& item : m_items)
        drawDisc(mask, item, view.crt);
    for (const RenderItem& item : m_items)
        drawWireframe(lines, item, view);
}

void SceneDrawing::drawDisc(GraphicsLayer& mask, const RenderItem& item, bool crt)
{
    const auto& k = GameConstants;
    // Disc radii: fighter 0.8 and captured ship 0.7 of PLAYER_SIZE, enemies 16 px on the
    // crt-snapped scale like their model, saucer 14 px; bullets get no disc.
    switch (item.type) {
    case RenderItemType::Player:
        fillBlackDisc(mask, item.screenX, item.screenY, k.PLAYER_SIZE * item.scale * 0.8);
        return;
    case RenderItemType::Enemy:
        fillBlackDisc(mask, item.screenX, item.screenY, ENEMY_DISC_RADIUS * enemyDrawScale(item.scale, crt));
        return;
    case RenderItemType::CapturedShip:
        fillBlackDisc(mask, item.screenX, item.screenY, k.PLAYER_SIZE * item.scale * 0.7);
        return;
    case RenderItemType::Ufo:
        fillBlackDisc(mask, item.screenX, item.screenY, UFO_DISC_RADIUS * item.scale);
        return;
    case RenderItemType::PlayerBullet:
    case RenderItemType::EnemyBullet:
        return;
    }
}

void SceneDrawing::drawWireframe(GraphicsLayer& lines, const RenderItem& item, const SceneView& view)
{
    const auto& colors = GameConstants.COLORS;
    switch (item.type) {
    case RenderItemType::Player:
        drawFighter(lines, item.screenX, item.screenY, item.scale, view.riskMultiplier, view.nowMs, m_segments);
        return;
    case RenderItemType::Enemy:
        drawEnemy(lines, *item.enemy, item.screenX, item.screenY, item.scale, view.crt, view.nowMs, damageGlitch,
            m_segments, view.reduceFlashing);
        // The beam is drawn straight after its enemy, so it takes that enemy's place in the depth
        // order.
        if (item.enemy->beamActive)
            drawTractorBeam(lines, *item.enemy, item.screenX, item.screenY, item.scale, view.nowMs);
        return;
    case RenderItemType::CapturedShip:
        drawCapturedShip(lines, *item.ship, item.screenX, item.screenY, item.scale, view.nowMs, m_segments);
        return;
    case RenderItemType::Ufo:
        drawUfo(lines, item.screenX, item.screenY, item.scale, m_segments);
        return;
    case RenderItemType::PlayerBullet:
        // A player shot is a vertical stroke 16 px long at scale 1.
        drawGlowLine(lines, item.screenX, item.screenY - 8 * item.scale, item.screenX, item.screenY + 8 * item.scale,
            colors.BULLET_PLAYER);
        return;
    case RenderItemType::EnemyBullet:
        drawDiamond(lines, item.screenX, item.screenY, 3 * item.scale, colors.BULLET_ENEMY);
        return;
    }
}

} // namespace zb
