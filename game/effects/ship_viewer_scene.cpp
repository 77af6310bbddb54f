/*
 * Draws the model viewer's grid and runs its scene. drawShipGrid places the column heads and each
 * row near the screen. drawShipCell transforms one model, glitches it where its look asks and
 * draws it in that look's colours and glow. The scene's update scrolls with the cursor keys and
 * redraws the whole grid each frame into one reused segment buffer.
 */
#include "game/effects/ship_viewer_scene.h"

#include "game/core/constants.h"
#include "game/core/ship_colors.h"
#include "game/core/ship_models.h"
#include "game/core/vector_font.h"
#include "game/effects/damage_glitch.h"
#include "platform/base/clock.h"

#include <algorithm>

namespace zb {
namespace {

constexpr ViewerLayout L = VIEWER_LAYOUT;

struct CellLook
{
    Color first;
    Color second;
    int glitchLevel; // 0: none
    const GlowPasses* passes;
};

// Hit paints both colours in the flash colour. Damaged and Critical hand levels 1 and 2 both to
// damagedColor and to the glitch. Flicker keeps the colours and only swaps in the faint passes.
CellLook lookOf(ViewerState state, Color first, Color second)
{
    switch (state) {
    case ViewerState::Normal:
        return { first, second, 0, &GLOW_PASSES };
    case ViewerState::Hit:
        return { HIT_FLASH_COLOR, HIT_FLASH_COLOR, 0, &GLOW_PASSES };
    case ViewerState::Damaged:
        return { damagedColor(first, 1), damagedColor(second, 1), 1, &GLOW_PASSES };
    case ViewerState::Critical:
        return { damagedColor(first, 2), damagedColor(second, 2), 2, &GLOW_PASSES };
    case ViewerState::Phase2:
        return { bossPhase2Color(first), bossPhase2Color(second), 0, &GLOW_PASSES };
    case ViewerState::Flicker:
        return { first, second, 0, &FLICKER_PASSES };
    }
    return { first, second, 0, &GLOW_PASSES };
}

// The larger models are drawn smaller, so that every model spans about the same width in its cell.
double sizeFactor(std::string_view model)
{
    if (model == "boss")
        return 1.2;
    if (model == "ufo" || model == "guardian")
        return 1.4;
    return 1.8;
}

void drawText(
    GraphicsLayer& layer, std::string_view text, double x, double y, Color color, std::vector<ScreenSegment>& scratch)
{
    textToSegments(text, x, y, L.textScale, L.textSpacing, scratch);
    for (const ScreenSegment& s : scratch)
        drawGlowLine(layer, s, color);
}

} // namespace

void drawShipCell(GraphicsLayer& layer, std::string_view model, ViewerState state, double x, double y, double nowMs,
    std::vector<ScreenSegment>& scratch)
{
    const std::span<const Segment3> edges = model == "ufo" ? UfoModel : shipModel(model);
    const CellLook look = lookOf(state, enemyColor(model), enemySecondColor(model));
    const double angle = model == "spinner" ? 0.5 : 0.0;

    transformModel(edges, x, y, sizeFactor(model), angle, scratch);
    // The glitch works on the transformed segments in scratch, so it runs between transforming and
    // drawing.
    if (look.glitchLevel > 0)
        applyDamageGlitch(scratch, look.glitchLevel, nowMs);
    for (const ScreenSegment& s : scratch)
        drawGlowLine(layer, s, s.c ? look.second : look.first, *look.passes);
}

void drawShipGrid(GraphicsLayer& layer, double scrollY, double nowMs, std::vector<ScreenSegment>& scratch)
{
    // Every y is shifted by this: scrolling 100 px moves row 0 from y 65 to -35.
    const double o = -scrollY;
    for (std::size_t i = 0; i < VIEWER_STATE_NAMES.size(); ++i) {
        const std::string_view name = VIEWER_STATE_NAMES[i];
        const double left = viewerColumnX(static_cast<int>(i)) - textWidth(name, L.textScale, L.textSpacing) / 2.0;
        drawText(layer, name, left, L.headY + o, L.headColor, scratch);
    }

    for (std::size_t r = 0; r < VIEWER_ROWS.size(); ++r) {
        const ViewerRow& row = VIEWER_ROWS[r];
        const double y = viewerRowY(static_cast<int>(r)) + o;
        // Row r sits at 65 + 60r before scrolling. At scrollY 100, row 0 lands at -35, inside the
        // 40 px margin, and is drawn; at scrollY 110 it lands at -45 and is skipped.
        if (y < -L.cullMargin || y > GameConstants.HEIGHT + L.cullMargin)
            continue;
        // The font has capitals only and upper-cases as it lays out.
        drawText(layer, row.model, L.labelX, y + L.labelDy, L.labelColor, scratch);
        // Each cell goes in its state's column, so the phantom fills columns 0, 1 and 5 and leaves
        // the middle ones empty.
        for (ViewerState state : row.shown())
            drawShipCell(layer, row.model, state, viewerColumnX(static_cast<int>(state)), y, nowMs, scratch);
    }
}

ShipViewerScene::ShipViewerScene()
    : Scene("ShipViewerScene")
{
}

void ShipViewerScene::create()
{
    gfx = &addGraphics();
    gfx->setBlendMode(BlendMode::Additive);
    gfx->setDepth(2);
    _scrollY = 0;
    // The first y past the last row is 65 + 60 × 10 = 665, so the grid scrolls until that point is
    // 20 px above the bottom. A screen at least 685 px tall does not scroll.
    const double pastLastRow = viewerRowY(static_cast<int>(VIEWER_ROWS.size()));
    _maxScroll = std::max(0.0, pastLastRow - GameConstants.HEIGHT + L.bottomMargin);
    _cursors = { &keyboard().addKey(KeyCode::Up), &keyboard().addKey(KeyCode::Down) };
    // The way out, the same on every host: a page opened on the viewer has no other.
    keyboard().onKeyDown([this](int code, bool repeat) {
        // Auto-repeat events are ignored; only the first press of Escape leaves.
        if (code == KeyCode::Escape && !repeat)
            startScene(TITLE_SCENE_KEY);
    });
}

void ShipViewerScene::update(double time, double delta)
{
    (void)time;
    (void)delta;
    // Up wins when both are held.
    if (_cursors.up->isDown())
        _scrollY = std::max(0.0, _scrollY - L.scrollStep);
    else if (_cursors.down->isDown())
        _scrollY = std::min(_maxScroll, _scrollY + L.scrollStep);

    gfx->clear();
    // The monotonic clock paces the glitch, since update's time argument goes unused.
    drawShipGrid(*gfx, _scrollY, clock().nowMs(), m_segments);
}

} // namespace zb
