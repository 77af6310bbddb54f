/*
 * Checks Tessellator::stroke by counting vertices (six per band or join) and placing them against
 * the centre line, and Tessellator::fill by summing the areas of the triangles it emits.
 */
#include "platform/gfx/tessellator.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace zb {
namespace {

// Half the absolute cross product, so either winding gives a positive area.
double triangleArea(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
{
    return std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

// Strokes in one fixed colour into a fresh vector.
std::vector<MeshVertex> stroke(std::vector<Vec2> points, bool closed, float width)
{
    std::vector<MeshVertex> out;
    Tessellator::stroke(points, closed, width, 0xFF0000FFu, out);
    return out;
}

constexpr std::size_t kBand = 6; // vertices per band or join: two triangles

struct StrokeCase
{
    const char* name;
    std::vector<Vec2> points;
    bool closed;
    float width;
    std::size_t bands;
    std::size_t joins;
};

class StrokeCountTest : public testing::TestWithParam<StrokeCase>
{
};

// Each non-empty segment gives one band, and joins are added only for widths above 2. A closed
// triangle has three corners including the closing one; zero-length segments, a lone point and
// zero width add nothing.
TEST_P(StrokeCountTest, OneBandPerSegmentAndJoinsOnlyAboveWidthTwo)
{
    const StrokeCase& c = GetParam();
    const auto out = stroke(c.points, c.closed, c.width);
    EXPECT_EQ(out.size(), (c.bands + c.joins) * kBand);
}

const std::vector<Vec2> kCorner = { { 0, 0 }, { 10, 0 }, { 10, 10 } };
const std::vector<Vec2> kTriangle = { { 0, 0 }, { 10, 0 }, { 10, 10 } };

// In "zero_length_inside" the repeated first point adds neither a band nor a join with the real
// segment.
INSTANTIATE_TEST_SUITE_P(Paths, StrokeCountTest,
    testing::Values(StrokeCase { "single", { { 0, 0 }, { 10, 0 } }, false, 11, 1, 0 },
        StrokeCase { "zero_length", { { 3, 3 }, { 3, 3 } }, false, 11, 0, 0 },
        StrokeCase { "zero_length_inside", { { 0, 0 }, { 0, 0 }, { 5, 0 } }, false, 5.5f, 1, 0 },
        StrokeCase { "corner_wide", kCorner, false, 5.5f, 2, 1 },
        StrokeCase { "corner_width_two", kCorner, false, 2, 2, 0 },
        StrokeCase { "corner_just_above_two", kCorner, false, 2.01f, 2, 1 },
        StrokeCase { "closed_wide", kTriangle, true, 11, 3, 3 }, StrokeCase { "closed_thin", kTriangle, true, 2, 3, 0 },
        StrokeCase { "single_point", { { 1, 1 } }, false, 11, 0, 0 },
        StrokeCase { "zero_width", kCorner, false, 0, 0, 0 }),
    test::CaseName {});

// Width 4 gives halfWidth 2; the band ends exactly at x 10 and x 50, and across it spans the half
// width plus the feather on each side, with edge holding that signed distance.
TEST(Stroke, BandHasFlatEndsAndTheWidthPlusFeather)
{
    const auto out = stroke({ { 10, 20 }, { 50, 20 } }, false, 4);
    ASSERT_EQ(out.size(), kBand);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const MeshVertex& v : out) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.halfWidth, 2.0f);
        EXPECT_EQ(std::abs(v.edge), 2.0f + kFeatherPx);
        EXPECT_EQ(v.rgba, 0xFF0000FFu);
    }
    EXPECT_EQ(minX, 10); // no cap past either end
    EXPECT_EQ(maxX, 50);
    EXPECT_EQ(minY, 20 - 2 - kFeatherPx);
    EXPECT_EQ(maxY, 20 + 2 + kFeatherPx);
}

TEST(Stroke, DiagonalBandIsCentredOnTheSegment)
{
    const auto out = stroke({ { 0, 0 }, { 30, 40 } }, false, 2);
    // Every vertex lies at distance |edge| from the centre line and between the ends.
    for (const MeshVertex& v : out) {
        // Dot products with the unit direction (30, 40) / 50 and its normal give each vertex's
        // distance along and across the segment, whose length is 50.
        const double along = (v.x * 30 + v.y * 40) / 50.0;
        const double across = (-v.x * 40 + v.y * 30) / 50.0;
        EXPECT_NEAR(std::abs(across), 1 + kFeatherPx, 1e-4);
        EXPECT_NEAR(across, v.edge, 1e-4);
        EXPECT_TRUE(std::abs(along) < 1e-4 || std::abs(along - 50) < 1e-4);
    }
}

// The join's six vertices lie between the first and second bands in the output. They have edge 0,
// so no feather, and each lies 2 from the corner (10, 0).
TEST(Stroke, JoinFillsTheCornerNotchAndIsSolid)
{
    // A right-angle corner at (10, 0), half width 2: the join is the square on the two crossing end edges.
    const auto out = stroke(kCorner, false, 4);
    ASSERT_EQ(out.size(), 3 * kBand);
    const std::vector<MeshVertex> join(out.begin() + kBand, out.begin() + 2 * kBand);
    double area = 0;
    for (std::size_t i = 0; i < join.size(); i += 3)
        area += triangleArea(join[i], join[i + 1], join[i + 2]);
    EXPECT_NEAR(area, 8.0, 1e-4); // diagonals of length 4: a square of side 2 sqrt 2
    for (const MeshVertex& v : join) {
        EXPECT_EQ(v.edge, 0.0f);
        EXPECT_NEAR(std::hypot(v.x - 10, v.y), 2.0, 1e-5);
    }
}

TEST(Stroke, ClosedPathJoinsItsLastBandToItsFirstAtTheStart)
{
    // Width 6 on a closed triangle: three bands and three joins, the last join at the start point,
    // 3 from (0, 0).
    const auto out = stroke(kTriangle, true, 6);
    ASSERT_EQ(out.size(), 6 * kBand);
    const std::vector<MeshVertex> closing(out.end() - kBand, out.end());
    for (const MeshVertex& v : closing)
        EXPECT_NEAR(std::hypot(v.x, v.y), 3.0, 1e-5); // around the start point (0, 0)
}

// At k = 32 the point rounds to the same floats as at k = 0, leaving 32 distinct points and 32 - 2
// = 30 triangles; their area is that of the inscribed regular 32-gon, n r^2 sin(2 pi / n) / 2.
TEST(Fill, DiscCoversItsArea)
{
    std::vector<Vec2> disc;
    for (int k = 0; k <= 32; ++k) {
        const double t = k / 32.0 * 2 * std::numbers::pi;
        disc.push_back({ float(50 + 10 * std::cos(t)), float(60 + 10 * std::sin(t)) });
    }
    std::vector<MeshVertex> out;
    std::vector<std::uint32_t> scratch;
    Tessellator::fill(disc, 0xFF000000u, out, scratch);
    EXPECT_EQ(out.size(), 30u * 3u); // 32 distinct points
    double area = 0;
    for (std::size_t i = 0; i < out.size(); i += 3)
        area += triangleArea(out[i], out[i + 1], out[i + 2]);
    EXPECT_NEAR(area, 0.5 * 32 * 100 * std::sin(2 * std::numbers::pi / 32), 1e-2);
}

// Run forward, then reversed, so both windings must cover exactly area 3.
TEST(Fill, ConcavePolygonExactly)
{
    // An L shape of area 3, both windings.
    std::vector<Vec2> shape = { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } };
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<MeshVertex> out;
        std::vector<std::uint32_t> scratch;
        Tessellator::fill(shape, 0xFF000000u, out, scratch);
        double area = 0;
        for (std::size_t i = 0; i < out.size(); i += 3)
            area += triangleArea(out[i], out[i + 1], out[i + 2]);
        EXPECT_NEAR(area, 3.0, 1e-6);
        std::reverse(shape.begin(), shape.end());
    }
}

// All three calls share out, so leaving it empty shows that two points, three collinear points and
// four equal points each add no triangle.
TEST(Fill, DegeneratePolygonsDrawNothing)
{
    std::vector<MeshVertex> out;
    std::vector<std::uint32_t> scratch;
    Tessellator::fill(std::vector<Vec2> { { 0, 0 }, { 1, 1 } }, 0, out, scratch);
    Tessellator::fill(std::vector<Vec2> { { 0, 0 }, { 1, 1 }, { 2, 2 } }, 0, out, scratch);
    Tessellator::fill(std::vector<Vec2> { { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 } }, 0, out, scratch);
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace zb
