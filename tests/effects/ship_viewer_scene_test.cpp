/*
 * Tests the ship viewer by drawing into a RecordingLayer and rebuilding each stroked line together
 * with the style it was stroked in. The grid tests work out each core line's row and column from
 * its midpoint, then check which looks each model shows, the column heads, the row labels and how
 * scrolling shifts the grid. The cell tests check the colours and pass opacities of each look, and
 * check that only glitch looks move lines, holding each position for a fixed step. The scene tests
 * run ShipViewerScene on a Surface with a manual clock and check its layer, scroll keys, Escape
 * and glitch timing.
 */
#include "game/core/ship_models.h"
#include "game/effects/ship_viewer_scene.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"
#include "tests/support/case_name.h"
#include "tests/support/recording_layer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zb {
namespace {

struct Stroke
{
    double width;
    Color color;
    double alpha;
    double x1, y1, x2, y2;

    double midX() const { return (x1 + x2) / 2.0; }
    double midY() const { return (y1 + y2) / 2.0; }
};

// Every single-line stroke the layer was asked for, with the style it was stroked in.
std::vector<Stroke> strokesOf(const test::RecordingLayer& layer)
{
    std::vector<Stroke> out;
    // Style persists until the next lineStyle. Each strokePath captures the latest moveTo and
    // lineTo, so a path holding several lineTo calls would record only its last point.
    Stroke current {};
    for (const test::RecordingLayer::Call& call : layer.calls) {
        if (call.op == "lineStyle") {
            current.width = call.args[0];
            current.color = static_cast<Color>(call.args[1]);
            current.alpha = call.args[2];
        } else if (call.op == "moveTo") {
            current.x1 = call.args[0], current.y1 = call.args[1];
        } else if (call.op == "lineTo") {
            current.x2 = call.args[0], current.y2 = call.args[1];
        } else if (call.op == "strokePath") {
            out.push_back(current);
        }
    }
    return out;
}

// The innermost pass: one per drawn line.
std::vector<Stroke> cores(const std::vector<Stroke>& strokes)
{
    std::vector<Stroke> out;
    for (const Stroke& s : strokes)
        if (s.width == 2.0)
            out.push_back(s);
    return out;
}

std::vector<Stroke> drawCell(std::string_view model, ViewerState state, double nowMs)
{
    test::RecordingLayer layer;
    std::vector<ScreenSegment> scratch;
    // Every cell in these tests is drawn at the same 300 by 300 spot, so only the state and the
    // time change its strokes.
    drawShipCell(layer, model, state, 300.0, 300.0, nowMs, scratch);
    return strokesOf(layer);
}

bool sameGeometry(const std::vector<Stroke>& a, const std::vector<Stroke>& b)
{
    // Compares endpoints exactly and in draw order, ignoring style, so it detects moved lines but
    // not colour changes.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 || a[i].y2 != b[i].y2)
            return false;
    return true;
}

TEST(ShipViewerGrid, ShowsEachModelOnlyInTheLooksItHasInPlay)
{
    // The column numbers are look indices, following the headed columns checked below. Every model
    // has columns 0 and 1, and the others depend on the model.
    const std::map<std::string, std::set<int>> expectedColumns = {
        { "grunt", { 0, 1 } },
        { "attacker", { 0, 1 } },
        { "commander", { 0, 1, 2 } },
        { "spinner", { 0, 1 } },
        { "bomber", { 0, 1, 2 } },
        { "guardian", { 0, 1, 2, 3 } },
        { "phantom", { 0, 1, 5 } },
        { "swarm", { 0, 1 } },
        { "boss", { 0, 1, 2, 4 } },
        { "ufo", { 0, 1 } },
    };
    const std::vector<std::string> rowOrder
        = { "grunt", "attacker", "commander", "spinner", "bomber", "guardian", "phantom", "swarm", "boss", "ufo" };

    test::RecordingLayer layer;
    std::vector<ScreenSegment> scratch;
    drawShipGrid(layer, 0.0, 1000.0, scratch);

    std::map<int, std::set<int>> columnsByRow;
    std::map<std::pair<int, int>, int> linesByCell;
    std::set<int> headColumns;
    std::set<int> labelRows;
    for (const Stroke& s : cores(strokesOf(layer))) {
        // Heads are drawn in 0x88DDFF and labels in 0x556677, so colour alone separates them from
        // ship lines.
        if (s.color == 0x88DDFF) {
            // Column heads: one word above each column, 12 px tall from y 20.
            EXPECT_GE(std::min(s.y1, s.y2), 20.0);
            EXPECT_LE(std::max(s.y1, s.y2), 32.0);
            // Columns start at x 145 and are 105 px apart: a midpoint x of 250 gives (250−145)/105
            // = column 1.
            headColumns.insert(static_cast<int>(std::lround((s.midX() - 145.0) / 105.0)));
        } else if (s.color == 0x556677) {
            EXPECT_GE(std::min(s.x1, s.x2), 8.0);
            EXPECT_LT(std::max(s.x1, s.x2), 100.0);
            // Labels sit 1 px lower than the ship rows, so 1 is subtracted before applying the
            // same 65 + 60·row mapping.
            labelRows.insert(static_cast<int>(std::lround((s.midY() - 1.0 - 65.0) / 60.0)));
        } else {
            const int col = static_cast<int>(std::lround((s.midX() - 145.0) / 105.0));
            // Rows start at y 65 and are 60 px apart: a midpoint y of 185 gives (185−65)/60 = row
            // 2.
            const int row = static_cast<int>(std::lround((s.midY() - 65.0) / 60.0));
            columnsByRow[row].insert(col);
            ++linesByCell[{ row, col }];
        }
    }

    EXPECT_EQ(headColumns, (std::set<int> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(labelRows, (std::set<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    ASSERT_EQ(columnsByRow.size(), rowOrder.size());
    for (std::size_t r = 0; r < rowOrder.size(); ++r) {
        const std::string& model = rowOrder[r];
        EXPECT_EQ(columnsByRow[static_cast<int>(r)], expectedColumns.at(model)) << model;
        // The plain cell holds every edge of the row's own model.
        const std::size_t edges = model == "ufo" ? UfoModel.size() : shipModel(model).size();
        const int plainLines = linesByCell[std::make_pair(static_cast<int>(r), 0)];
        EXPECT_EQ(plainLines, static_cast<int>(edges)) << model;
    }
}

TEST(ShipViewerGrid, ScrollingMovesEverythingUp)
{
    test::RecordingLayer top, scrolled;
    std::vector<ScreenSegment> scratch;
    drawShipGrid(top, 0.0, 1000.0, scratch);
    // A scroll of 13 must lower every y by exactly 13, leave x as it was and keep the stroke
    // count.
    drawShipGrid(scrolled, 13.0, 1000.0, scratch);
    const std::vector<Stroke> a = strokesOf(top);
    const std::vector<Stroke> b = strokesOf(scrolled);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x1, b[i].x1);
        EXPECT_NEAR(a[i].y1 - 13.0, b[i].y1, 1e-3);
        EXPECT_NEAR(a[i].y2 - 13.0, b[i].y2, 1e-3);
    }
}

// How one cell looks: its two line colours and the opacity of its three passes.
struct CellCase
{
    std::string name;
    std::string model;
    ViewerState state;
    Color first; // lines without the colour flag
    Color second; // lines with it
    std::array<double, 3> alphas; // halo, glow, core
    bool glitched;

    friend void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }
};

class ShipViewerCell : public testing::TestWithParam<CellCase>
{
};

constexpr std::array<double, 3> STANDARD = { 0.07, 0.2, 1.0 };

TEST_P(ShipViewerCell, DrawsTheLookOfItsState)
{
    const CellCase& c = GetParam();
    const std::vector<Stroke> strokes = drawCell(c.model, c.state, 0.0);
    ASSERT_FALSE(strokes.empty());

    std::set<Color> colors;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        // Strokes come in halo, glow and core order for each line, so i % 3 gives the pass.
        EXPECT_EQ(strokes[i].width, (std::array<double, 3> { 11.0, 5.5, 2.0 })[i % 3]);
        EXPECT_NEAR(strokes[i].alpha, c.alphas[i % 3], 1e-6) << "pass " << i % 3;
        colors.insert(strokes[i].color);
    }
    EXPECT_TRUE(colors.contains(c.first));
    colors.erase(c.first);
    colors.erase(c.second);
    EXPECT_TRUE(colors.empty()) << "a line in a colour of neither kind";
    if (!c.glitched) {
        // Nothing dropped, so the lines follow the model's edges and each takes the colour its flag selects.
        const std::span<const Segment3> edges = c.model == "ufo" ? UfoModel : shipModel(c.model);
        ASSERT_EQ(strokes.size(), 3 * edges.size());
        for (std::size_t i = 0; i < strokes.size(); ++i)
            EXPECT_EQ(strokes[i].color, edges[i / 3].c ? c.second : c.first) << "edge " << i / 3;
    }

    // The glitch is the only thing that moves lines: other looks keep the plain geometry at every time step.
    bool movedInSomeStep = false;
    // Compares with the Normal look at four times 240 ms apart; a glitched look must differ in at
    // least one of them.
    for (double now : { 0.0, 240.0, 480.0, 720.0 })
        movedInSomeStep |= !sameGeometry(drawCell(c.model, c.state, now), drawCell(c.model, ViewerState::Normal, now));
    EXPECT_EQ(movedInSomeStep, c.glitched);
}

INSTANTIATE_TEST_SUITE_P(Looks, ShipViewerCell,
    testing::Values(CellCase { "grunt_normal", "grunt", ViewerState::Normal, 0x44FF66, 0xFFFF44, STANDARD, false },
        CellCase { "ufo_normal", "ufo", ViewerState::Normal, 0xFF66FF, 0x66FFFF, STANDARD, false },
        CellCase { "attacker_hit", "attacker", ViewerState::Hit, 0xFFFFFF, 0xFFFFFF, STANDARD, false },
        CellCase { "guardian_damaged", "guardian", ViewerState::Damaged, 0x94D7D7, 0xFF8200, STANDARD, true },
        CellCase { "guardian_critical", "guardian", ViewerState::Critical, 0xD0AFAF, 0xFF5A00, STANDARD, true },
        CellCase { "boss_phase_2", "boss", ViewerState::Phase2, 0xFF62B0, 0x80FBFF, STANDARD, false },
        CellCase {
            "phantom_flicker", "phantom", ViewerState::Flicker, 0x8866FF, 0x44FFAA, { 0.0105, 0.03, 0.15 }, false }),
    test::CaseName {});

TEST(ShipViewerCell, DamageLooksHoldForTheirStep)
{
    // One step is 120 ms at the first damage level and 80 ms at the second.
    struct Step
    {
        ViewerState state;
        double start, last, next; // ms
    };
    // 960 is 8·120 and 12·80, so it starts a step at both levels. The geometry holds through 1079
    // and 1039 and changes at 1080 and 1040.
    for (const Step& step : { Step { ViewerState::Damaged, 960.0, 1079.0, 1080.0 },
             Step { ViewerState::Critical, 960.0, 1039.0, 1040.0 } }) {
        const std::vector<Stroke> first = drawCell("guardian", step.state, step.start);
        EXPECT_TRUE(sameGeometry(first, drawCell("guardian", step.state, step.last)));
        EXPECT_FALSE(sameGeometry(first, drawCell("guardian", step.state, step.next)));
    }
}

class ShipViewerSceneTest : public testing::Test
{
protected:
    // The first refresh draws a frame, so the draw tests can inspect a layer without refreshing
    // first.
    ShipViewerSceneTest()
        : surface(768, 672, clock, random, store)
    {
        // addScene hands back the base Scene, and the test knows it is the ShipViewerScene it just
        // added.
        scene = static_cast<ShipViewerScene*>(&surface.addScene(std::make_unique<ShipViewerScene>()));
        surface.refresh(16.0);
    }

    std::vector<MeshVertex> frame()
    {
        surface.refresh(16.0);
        // Only the first layer is read, since the scene draws on a single layer.
        return surface.layersInDrawOrder().at(0)->vertices();
    }

    ManualClock clock;
    SeededRandom random { 1 };
    MemoryKeyValueStore store;
    Surface surface;
    ShipViewerScene* scene = nullptr;
};

TEST_F(ShipViewerSceneTest, DrawsOnOneAdditiveLayerAtDepthTwo)
{
    ASSERT_EQ(surface.currentScene(), scene);
    EXPECT_EQ(scene->key(), "ShipViewerScene");
    const std::vector<const MeshLayer*> layers = surface.layersInDrawOrder();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->blendMode(), BlendMode::Additive);
    EXPECT_EQ(layers[0]->depth(), 2);
    EXPECT_FALSE(layers[0]->vertices().empty());
}

TEST_F(ShipViewerSceneTest, ScrollsFourPixelsAFrameUpToThirteenAndUpWins)
{
    // Down adds 4 per frame and stops at 13: 4, 8, 12, 13, 13. With both keys held Up wins, giving
    // 9. Up alone then gives 5 and 1, and stops at 0.
    EXPECT_EQ(scene->_maxScroll, 13.0);
    std::vector<double> seen;
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            surface.refresh(16.0);
            seen.push_back(scene->_scrollY);
        }
    };
    surface.keyDown(KeyCode::Down);
    run(5);
    surface.keyDown(KeyCode::Up); // both held
    run(1);
    surface.keyUp(KeyCode::Down);
    run(3);
    EXPECT_EQ(seen, (std::vector<double> { 4, 8, 12, 13, 13, 9, 5, 1, 0 }));
}

// An empty scene registered under the title key, so that Escape has a scene to switch to.
class TitleStandIn final : public Scene
{
public:
    TitleStandIn()
        : Scene(std::string(ShipViewerScene::TITLE_SCENE_KEY))
    {
    }
};

TEST_F(ShipViewerSceneTest, EscapeLeavesForTheTitle)
{
    surface.addScene(std::make_unique<TitleStandIn>());
    // The true argument marks a key repeat; the scene must stay current after the next frame.
    surface.keyDown(KeyCode::Down, true); // a repeat of something else changes nothing
    surface.keyUp(KeyCode::Down);
    frame();
    ASSERT_EQ(surface.currentScene(), scene);
    surface.keyDown(KeyCode::Escape);
    // The switch is only seen after a refresh.
    surface.refresh(16.0);
    EXPECT_EQ(surface.currentScene()->key(), ShipViewerScene::TITLE_SCENE_KEY);
}

TEST_F(ShipViewerSceneTest, GlitchFollowsTheMonotonicClockNotTheFrameTime)
{
    // 970 and 1040 fall in different 80 ms steps. Between a and b only the frame time advances, so
    // identical vertices show that the glitch ignores frame time.
    clock.set(970.0);
    const std::vector<MeshVertex> a = frame();
    const std::vector<MeshVertex> b = frame(); // frame time moved on, the clock did not
    clock.set(1040.0);
    const std::vector<MeshVertex> c = frame();
    // Compares position and colour only, per vertex and in order.
    const auto same = [](const std::vector<MeshVertex>& x, const std::vector<MeshVertex>& y) {
        return x.size() == y.size()
            && std::equal(x.begin(), x.end(), y.begin(),
                [](const MeshVertex& p, const MeshVertex& q) { return p.x == q.x && p.y == q.y && p.rgba == q.rgba; });
    };
    EXPECT_TRUE(same(a, b));
    EXPECT_FALSE(same(a, c));
}

} // namespace
} // namespace zb
