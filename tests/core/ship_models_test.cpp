/*
 * Checks the wire-frame ship data against fixed numbers: each model's edge count and its x and y
 * extents, which type names the enemy table holds, the colour flags its edges use, the spinner's
 * quarter-turn symmetry and the width a model spans once drawn. The fighter and the UFO come from
 * their own arrays, since the name lookup returns an empty span for both, so modelNamed routes
 * those two names to them first. The last two tests go through transformModel and read its screen
 * segments back.
 */
#include "game/core/ship_models.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <set>

namespace zb {
namespace {

struct ModelCase
{
    const char* name;
    std::size_t edges;
    float minX, maxX, minY, maxY;
};

std::span<const Segment3> modelNamed(std::string_view name)
{
    if (name == "fighter")
        return PlayerShipModel;
    if (name == "ufo")
        return UfoModel;
    return shipModel(name);
}

class ModelTest : public testing::TestWithParam<ModelCase>
{
};

TEST_P(ModelTest, EdgeCountAndExtents)
{
    const ModelCase c = GetParam();
    const auto edges = modelNamed(c.name);
    EXPECT_EQ(edges.size(), c.edges);
    // Both ends of every edge are folded in and z is ignored. An empty model would leave these
    // sentinels in place and fail every comparison below.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Segment3& e : edges)
        for (const auto& v : { e.from, e.to }) {
            minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
            minY = std::min(minY, v[1]), maxY = std::max(maxY, v[1]);
        }
    // Exact equality holds because min and max only pick stored coordinates and never compute new
    // ones.
    EXPECT_EQ(minX, c.minX);
    EXPECT_EQ(maxX, c.maxX);
    EXPECT_EQ(minY, c.minY);
    EXPECT_EQ(maxY, c.maxY);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelTest,
    testing::Values(ModelCase { "fighter", 28, -11, 11, -14, 9 }, ModelCase { "grunt", 19, -9, 9, -9, 6 },
        ModelCase { "attacker", 19, -10, 10, -8, 8 }, ModelCase { "commander", 22, -10, 10, -12, 8 },
        ModelCase { "spinner", 16, -11, 11, -11, 11 }, ModelCase { "bomber", 22, -10, 10, -11, 7 },
        ModelCase { "guardian", 27, -13, 13, -10, 12 }, ModelCase { "phantom", 16, -7, 7, -9, 10 },
        ModelCase { "swarm", 16, -7, 7, -7, 6 }, ModelCase { "boss", 22, -15, 15, -15, 9 },
        ModelCase { "ufo", 17, -16, 16, -5, 3.5f }),
    test::CaseName {});

TEST(ShipModels, ExactlyTheNineEnemyTypes)
{
    std::set<std::string_view> names;
    for (const NamedModel& m : ShipModels)
        names.insert(m.type);
    EXPECT_EQ(names,
        (std::set<std::string_view> {
            "grunt", "attacker", "commander", "spinner", "bomber", "guardian", "phantom", "swarm", "boss" }));
    EXPECT_TRUE(shipModel("ufo").empty());
    EXPECT_TRUE(shipModel("fighter").empty());
}

TEST(ShipModels, ColourFlagsInUse)
{
    for (const NamedModel& m : ShipModels)
        for (const Segment3& e : m.edges)
            EXPECT_TRUE(e.c == 0 || e.c == 1) << m.type;
    std::set<int> fighterFlags;
    for (const Segment3& e : PlayerShipModel)
        fighterFlags.insert(e.c);
    EXPECT_EQ(fighterFlags, (std::set<int> { 1, 2, 3 }));
}

// Edges as unordered pairs of rounded screen points, so a turned model can be compared with the original.
std::multiset<std::pair<std::pair<long, long>, std::pair<long, long>>> edgeSet(const std::vector<ScreenSegment>& s)
{
    std::multiset<std::pair<std::pair<long, long>, std::pair<long, long>>> out;
    for (const ScreenSegment& seg : s) {
        // Scaling by 100 before lround absorbs the small float error a rotation leaves, so points
        // that agree to the hundredth match.
        std::pair<long, long> a { std::lround(seg.x1 * 100), std::lround(seg.y1 * 100) };
        std::pair<long, long> b { std::lround(seg.x2 * 100), std::lround(seg.y2 * 100) };
        // minmax stores each edge with its smaller end first, so an edge drawn in the opposite
        // direction still compares equal, and the multiset keeps duplicates.
        out.insert(std::minmax(a, b));
    }
    return out;
}

TEST(ShipModels, SpinnerLooksTheSameAfterAQuarterTurn)
{
    const auto spinner = shipModel("spinner");
    for (double a : { 0.0, 0.5, 1.3 }) {
        const auto base = transformModel(spinner, 0, 0, 1, a);
        // Same call with the angle raised by pi/2; the edge sets must match at three unrelated
        // base angles, not just at zero.
        const auto turned = transformModel(spinner, 0, 0, 1, a + std::numbers::pi / 2);
        EXPECT_EQ(edgeSet(base), edgeSet(turned)) << "at angle " << a;
    }
}

TEST(ShipModels, DrawnSpans)
{
    const auto width = [](std::span<const Segment3> model, double k) {
        // With no angle argument, boss spans x -15 to 15, so 30 at scale 1.2 gives 36, and
        // guardian's 26 at 1.4 gives 36.4.
        const auto segs = transformModel(model, 0, 0, k);
        double lo = 1e9, hi = -1e9;
        for (const ScreenSegment& s : segs)
            lo = std::min({ lo, s.x1, s.x2 }), hi = std::max({ hi, s.x1, s.x2 });
        return hi - lo;
    };
    EXPECT_NEAR(width(shipModel("boss"), 1.2), 36.0, 1e-9);
    EXPECT_NEAR(width(shipModel("guardian"), 1.4), 36.4, 1e-5);
}

} // namespace
} // namespace zb
