#pragma once

#include "game/core/glow.h"
#include "game/effects/damage_glitch.h"
#include "game/enemies/captured_ship.h"
#include "game/enemies/enemy.h"
#include "game/play/bullet.h"
#include "game/play/floating_text.h"
#include "game/play/player.h"
#include "game/play/ufo.h"
#include "platform/gfx/graphics_layer.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

// The playfield picture, rebuilt from the game state every frame: ships as glowing wireframes placed in perspective
// over black discs, shots, tractor beams, the shield arc, the risk multiplier and the rising bonus texts. Drawing
// holds no game state; `now` (the monotonic wall clock, ms) drives only visual pulsing.

namespace zb {

// Scrambles a damaged enemy's lines in place: (segments, damage level, now in ms).
using DamageGlitch = std::function<void(std::vector<ScreenSegment>& segments, int damageLevel, double nowMs)>;

enum class RenderItemType { Player, Enemy, CapturedShip, Ufo, PlayerBullet, EnemyBullet };

// One drawable object of this frame, projected once at its centre.
struct RenderItem
{
    RenderItemType type;
    const Enemy* enemy = nullptr; // for Enemy
    const CapturedShip* ship = nullptr; // for CapturedShip
    double x = 0, y = 0, z = 0; // world px and depth
    double screenX = 0, screenY = 0; // px
    double scale = 1; // perspective size factor
    double depth = 0; // equals z; larger is further away and drawn first
};

// What one redraw of the objects reads.
struct SceneView
{
    const Player* player = nullptr;
    std::span<const Enemy> enemies;
    std::span<const std::unique_ptr<CapturedShip>> capturedShips;
    const Ufo* ufo = nullptr; // null when no saucer is flying
    std::span<const Bullet> bullets;
    double riskMultiplier = 1; // factor
    bool crt = false; // the display runs in CRT mode: snapped sizes and angles
    double nowMs = 0; // monotonic wall clock
    bool reduceFlashing = false; // no white hit flash, and damage glitches change a third as often
};

// While flashing is reduced a damage glitch's pattern holds this many times longer (at most about four changes a
// second instead of twelve); the patterns themselves are the same.
inline constexpr double REDUCED_GLITCH_SLOWDOWN = 3;

inline constexpr double ENEMY_MIN_SCREEN_Y = 75; // px; an enemy above this line is not drawn at all

// The enemy's drawing scale: the projected scale, or in CRT mode one of three fixed sizes.
double enemyDrawScale(double scale, bool crt);

// Spinners turn with their arms, divers and entering enemies bank with their path, the rest fly level.
double enemyRotation(const Enemy& enemy, bool crt);

// Fighter glow: brighter halo and inner glow as the risk multiplier climbs.
GlowPasses fighterPasses(double riskMultiplier);

// Faded for a phantom, widened during the wind-up of a dive, otherwise the standard passes.
GlowPasses enemyPasses(const Enemy& enemy);

// Every drawable object of the view in build order, then sorted far to near (stable, so build order breaks ties).
void buildRenderList(const SceneView& view, std::vector<RenderItem>& out);

void drawFighter(GraphicsLayer& layer, double screenX, double screenY, double scale, double riskMultiplier,
    double nowMs, std::vector<ScreenSegment>& scratch);
void drawEnemy(GraphicsLayer& layer, const Enemy& enemy, double screenX, double screenY, double scale, bool crt,
    double nowMs, const DamageGlitch& glitch, std::vector<ScreenSegment>& scratch, bool reduceFlashing = false);
void drawTractorBeam(
    GraphicsLayer& layer, const Enemy& enemy, double screenX, double screenY, double scale, double nowMs);
void drawCapturedShip(GraphicsLayer& layer, const CapturedShip& ship, double screenX, double screenY, double scale,
    double nowMs, std::vector<ScreenSegment>& scratch);
void drawUfo(GraphicsLayer& layer, double screenX, double screenY, double scale, std::vector<ScreenSegment>& scratch);

// The upper half circle over the fighter, centred on (centerX, centerY).
void drawShieldArc(GraphicsLayer& layer, double centerX, double centerY, double nowMs);

// "X1.5" just right of the score text, whose displayed width is scoreTextWidth px. The HUD keeps room for the
// widest one ("X3.0") beside the score, so the multiplier never runs into the wave.
inline constexpr double RISK_TEXT_SCALE = 2.5; // px per font unit
inline constexpr double RISK_TEXT_GAP = 14; // px after the score text
double riskMultiplierRoom(); // px: the gap and the widest multiplier text
void drawRiskMultiplier(
    GraphicsLayer& layer, double riskMultiplier, double scoreTextWidth, std::vector<ScreenSegment>& scratch);

void drawFloatingTexts(GraphicsLayer& layer, std::span<const FloatingText> texts, std::vector<ScreenSegment>& scratch);

// Keeps the scratch lists of the object drawing, so a warm frame does not allocate.
class SceneDrawing
{
public:
    DamageGlitch damageGlitch = applyDamageGlitch; // empty: damaged enemies are drawn intact

    // Black discs on mask, then wireframes, beams and shots on lines, far objects first.
    void drawObjects(const SceneView& view, GraphicsLayer& mask, GraphicsLayer& lines);

    std::vector<ScreenSegment>& scratch() { return m_segments; }
    const std::vector<RenderItem>& renderList() const { return m_items; }

private:
    void drawDisc(GraphicsLayer& mask, const RenderItem& item, bool crt);
    void drawWireframe(GraphicsLayer& lines, const RenderItem& item, const SceneView& view);

    std::vector<RenderItem> m_items;
    std::vector<ScreenSegment> m_segments;
};

} // namespace zb
