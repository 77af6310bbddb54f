#pragma once

#include "game/core/glow.h"
#include "platform/surface/scene.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

// A page for looking at the models: every enemy and the saucer in a grid, one row per model and one column per look
// (plain, hit flash, damage steps, boss phase, phantom fade), so models and their damage looks can be compared side
// by side. It is started by the host on request and leads nowhere else.

namespace zb {

// One column each, in column order.
enum class ViewerState { Normal, Hit, Damaged, Critical, Phase2, Flicker };

inline constexpr std::array<std::string_view, 6> VIEWER_STATE_NAMES = {
    "NORMAL",
    "HIT",
    "DAMAGED",
    "CRITICAL",
    "PHASE 2",
    "FLICKER",
};

struct ViewerRow
{
    std::string_view model; // enemy type name, or "ufo" for the saucer
    int stateCount;
    std::array<ViewerState, 4> states; // the first stateCount are shown, in column order; other cells stay empty

    std::span<const ViewerState> shown() const { return { states.data(), static_cast<std::size_t>(stateCount) }; }
};

// Each model shows only the looks it can have in play.
inline constexpr std::array<ViewerRow, 10> VIEWER_ROWS = { {
    { "grunt", 2, { ViewerState::Normal, ViewerState::Hit } },
    { "attacker", 2, { ViewerState::Normal, ViewerState::Hit } },
    { "commander", 3, { ViewerState::Normal, ViewerState::Hit, ViewerState::Damaged } },
    { "spinner", 2, { ViewerState::Normal, ViewerState::Hit } },
    { "bomber", 3, { ViewerState::Normal, ViewerState::Hit, ViewerState::Damaged } },
    { "guardian", 4, { ViewerState::Normal, ViewerState::Hit, ViewerState::Damaged, ViewerState::Critical } },
    { "phantom", 3, { ViewerState::Normal, ViewerState::Hit, ViewerState::Flicker } },
    { "swarm", 2, { ViewerState::Normal, ViewerState::Hit } },
    { "boss", 4, { ViewerState::Normal, ViewerState::Hit, ViewerState::Damaged, ViewerState::Phase2 } },
    { "ufo", 2, { ViewerState::Normal, ViewerState::Hit } },
} };

struct ViewerLayout
{
    double labelX = 8; // px, left edge of the row labels
    double labelDy = -5; // px, label top relative to the row's y
    double firstColumnX = 145; // px, centre of column 0
    double columnSpacing = 105; // px
    double headY = 20; // px, top of the column heads
    double firstRowY = 65; // px, centre of row 0
    double rowSpacing = 60; // px
    double textScale = 2; // px per font unit
    double textSpacing = 1; // font units between characters
    double cullMargin = 40; // px beyond the screen's top and bottom edges within which a row is still drawn
    double bottomMargin = 20; // px left below the last row when scrolled to the end
    double scrollStep = 4; // px per frame
    Color headColor = 0x88DDFF;
    Color labelColor = 0x556677;
};

inline constexpr ViewerLayout VIEWER_LAYOUT {};

constexpr double viewerColumnX(int column)
{
    return VIEWER_LAYOUT.firstColumnX + VIEWER_LAYOUT.columnSpacing * column;
}
constexpr double viewerRowY(int row)
{
    return VIEWER_LAYOUT.firstRowY + VIEWER_LAYOUT.rowSpacing * row;
}

// The standard glow at 0.15 of its opacity: a phantom at its faintest.
inline constexpr GlowPasses FLICKER_PASSES = { {
    { GLOW_PASSES[0].width, GLOW_PASSES[0].alpha * 0.15f },
    { GLOW_PASSES[1].width, GLOW_PASSES[1].alpha * 0.15f },
    { GLOW_PASSES[2].width, GLOW_PASSES[2].alpha * 0.15f },
} };

// One model in one look, centred on (x, y). nowMs is the monotonic clock that paces the damage glitch; scratch is
// reused segment storage, so a warm caller does not allocate.
void drawShipCell(GraphicsLayer& layer, std::string_view model, ViewerState state, double x, double y, double nowMs,
    std::vector<ScreenSegment>& scratch);

// The column heads, then each row on screen: its label and its cells. scrollY moves everything up.
void drawShipGrid(GraphicsLayer& layer, double scrollY, double nowMs, std::vector<ScreenSegment>& scratch);

class ShipViewerScene final : public Scene
{
public:
    // Escape goes there. The title lives in a library above this one, so it is named, not included.
    static constexpr std::string_view TITLE_SCENE_KEY = "TitleScene";

    ShipViewerScene();

    void create() override;
    void update(double time, double delta) override;

    struct Cursors
    {
        Key* up = nullptr;
        Key* down = nullptr;
    };

    GraphicsLayer* gfx = nullptr; // additive, depth 2; everything is drawn here
    double _scrollY = 0; // px, how far the grid is scrolled up, 0 to _maxScroll
    double _maxScroll = 0; // px
    Cursors _cursors; // scrolling input

private:
    std::vector<ScreenSegment> m_segments; // reused every frame
};

} // namespace zb
