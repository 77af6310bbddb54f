#include "game/effects/damage_glitch.h"
#include "tests/support/case_name.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zb {
namespace {

using Segments = std::vector<ScreenSegment>;

// 21 horizontal lines 10 px long, 2 px apart from y 80 to y 120 (vertical middle 100); c numbers them.
Segments ladder()
{
    Segments out;
    for (int i = 0; i <= 20; ++i)
        out.push_back({ 0.0, 80.0 + 2 * i, 10.0, 80.0 + 2 * i, i });
    return out;
}

ScreenSegment flat(double y, int c)
{
    return { 0.0, y, 10.0, y, c };
}

// Two lines far outside every band (bands sit within 25 + 4.5 px of the middle) that fix the middle at 100.
Segments anchoredAround(std::vector<ScreenSegment> inner)
{
    Segments out { flat(60.0, -1) };
    out.insert(out.end(), inner.begin(), inner.end());
    out.push_back(flat(140.0, -2));
    return out;
}

const ScreenSegment* find(const Segments& segments, int c)
{
    for (const ScreenSegment& s : segments)
        if (s.c == c)
            return &s;
    return nullptr;
}

bool identical(const Segments& a, const Segments& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].c != b[i].c || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 || a[i].y2 != b[i].y2)
            return false;
    return true;
}

void expectSame(const Segments& a, const Segments& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].c, b[i].c) << i;
        EXPECT_EQ(a[i].x1, b[i].x1) << i;
        EXPECT_EQ(a[i].y1, b[i].y1) << i;
        EXPECT_EQ(a[i].x2, b[i].x2) << i;
        EXPECT_EQ(a[i].y2, b[i].y2) << i;
    }
}

TEST(Mulberry32, MatchesTheReferenceSequence)
{
    // Computed independently from the generator's definition with Python integers.
    Mulberry32 random(12345);
    for (std::uint32_t expected : { 4207900869u, 1317490944u, 2079646450u, 3513001552u, 2187978186u })
        EXPECT_EQ(random.nextU32(), expected);

    // The first addition wraps past 2^32 at once.
    Mulberry32 wrapping(0xFFFFFFFFu);
    for (std::uint32_t expected : { 3850105811u, 813802916u, 3073704848u })
        EXPECT_EQ(wrapping.nextU32(), expected);

    Mulberry32 fractions(12345);
    EXPECT_EQ(fractions.next(), 0.9797282677609473);
    EXPECT_EQ(fractions.next(), 0.3067522644996643);
    EXPECT_EQ(fractions.next(), 0.484205421525985);
}

// The whole glitch of the ladder, computed independently (Python, from the seed formula on): which lines are
// dropped and how far the survivors move. This pins the draw order, the seed, the band placement, the shift limits
// and the backwards walk at once.
struct GoldenCase
{
    std::string name;
    int level;
    double nowMs;
    std::vector<int> dropped;
    std::vector<std::pair<int, double>> shifted; // line, dx

    friend void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }
};

class DamageGlitchGolden : public testing::TestWithParam<GoldenCase>
{
};

TEST_P(DamageGlitchGolden, DropsAndShiftsTheReferenceLines)
{
    const GoldenCase& golden = GetParam();
    Segments segments = ladder();
    applyDamageGlitch(segments, golden.level, golden.nowMs);

    ASSERT_EQ(segments.size(), 21 - golden.dropped.size());
    for (int c : golden.dropped)
        EXPECT_EQ(find(segments, c), nullptr) << "line " << c;
    for (const ScreenSegment& s : segments) {
        double dx = 0.0;
        for (const auto& [c, shift] : golden.shifted)
            if (c == s.c)
                dx = shift;
        EXPECT_DOUBLE_EQ(s.x1, dx) << "line " << s.c;
        EXPECT_DOUBLE_EQ(s.x2, 10.0 + dx) << "line " << s.c;
        EXPECT_EQ(s.y1, 80.0 + 2 * s.c);
        EXPECT_EQ(s.y2, s.y1);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, DamageGlitchGolden,
    testing::Values(
        // Two bands: the first shifts by a free amount, the second by the clamped -3; line 1
        // in the second band drops out.
        GoldenCase {
            "level2_step12", 2, 970.0, { 1 }, { { 0, 6.45476087089628 }, { 2, -3.0 }, { 3, -3.0 }, { 4, -3.0 } } },
        GoldenCase { "level2_step13", 2, 1040.0, {}, { { 0, 3.0 }, { 1, 3.0 }, { 2, 3.0 } } },
        GoldenCase { "level1_step4", 1, 480.0, { 19 }, { { 18, -2.0 }, { 20, -2.0 } } }),
    test::CaseName {});

// Calls that must look exactly alike.
struct SameCase
{
    std::string name;
    int levelA;
    double nowA;
    int levelB;
    double nowB;

    friend void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }
};

class DamageGlitchSame : public testing::TestWithParam<SameCase>
{
};

TEST_P(DamageGlitchSame, GivesIdenticalResults)
{
    const SameCase& c = GetParam();
    Segments a = ladder();
    Segments b = ladder();
    applyDamageGlitch(a, c.levelA, c.nowA);
    applyDamageGlitch(b, c.levelB, c.nowB);
    expectSame(a, b);
    EXPECT_FALSE(identical(a, ladder())) << "the pattern left the ladder alone, so the comparison proves nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageGlitchSame,
    testing::Values(SameCase { "same_80ms_step", 2, 970.0, 2, 1039.0 },
        SameCase { "level3_is_level2", 3, 970.0, 2, 970.0 },
        SameCase { "high_levels_are_level2", 9, 1500.0, 2, 1500.0 },
        // Step 2^33 + 12 reduces to the seed of step 12.
        SameCase { "seed_reduced_mod_2_32", 2, 80.0 * (8589934592.0 + 12.0), 2, 970.0 }),
    test::CaseName {});

TEST(DamageGlitch, LevelsWithoutAGlitchChangeNothing)
{
    for (int level : { 0, -1 }) {
        Segments segments = ladder();
        applyDamageGlitch(segments, level, 970.0);
        expectSame(segments, ladder());
    }
    Segments empty;
    applyDamageGlitch(empty, 2, 970.0);
    EXPECT_TRUE(empty.empty());
}

TEST(DamageGlitch, AMidpointOnABandEdgeIsInside)
{
    // Level 1 at step 0 keeps both edge lines (checked against the reference), so each must move by the band's dx.
    const std::optional<GlitchPattern> pattern = glitchPattern(1, 60.0, 100.0);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->bandCount, 1);
    const GlitchBand band = pattern->bands[0];
    const double inf = std::numeric_limits<double>::infinity();

    Segments segments = anchoredAround({
        flat(std::nextafter(band.top, -inf), 10),
        flat(band.top, 1),
        // A sloping line whose midpoint, not its ends, lies on the lower edge.
        { 0.0, band.bot - 1.0, 10.0, band.bot + 1.0, 2 },
        flat(std::nextafter(band.bot, inf), 20),
    });
    applyDamageGlitch(segments, 1, 60.0);

    ASSERT_EQ(segments.size(), 6u);
    EXPECT_EQ(find(segments, 1)->x1, band.dx);
    EXPECT_EQ(find(segments, 2)->x1, band.dx);
    EXPECT_EQ(find(segments, 10)->x1, 0.0);
    EXPECT_EQ(find(segments, 20)->x1, 0.0);
}

TEST(DamageGlitch, OverlappingBandsShiftOnlyByTheFirst)
{
    // At step 16 of level 2 the two bands overlap and shift by different amounts (checked against the reference).
    const double now = 16 * 80.0;
    const std::optional<GlitchPattern> pattern = glitchPattern(2, now, 100.0);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->bandCount, 2);
    const GlitchBand first = pattern->bands[0];
    const GlitchBand second = pattern->bands[1];
    const double overlapTop = std::max(first.top, second.top);
    const double overlapBot = std::min(first.bot, second.bot);
    ASSERT_LE(overlapTop, overlapBot);
    ASSERT_NE(first.dx, second.dx);

    Segments segments = anchoredAround({ flat((overlapTop + overlapBot) / 2.0, 1) });
    applyDamageGlitch(segments, 2, now);

    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(find(segments, 1)->x1, first.dx);
    EXPECT_EQ(find(segments, 1)->x2, 10.0 + first.dx);
}

TEST(DamageGlitch, DroppingLinesKeepsTheOthersInOrder)
{
    // A dense block of lines that all fall inside the bands, so several drop out over a few steps.
    int droppedSomewhere = 0;
    for (int step = 0; step < 40; ++step) {
        Segments segments;
        for (int i = 0; i < 200; ++i)
            segments.push_back(flat(100.0 + (i % 5) - 2.0, i));
        segments.push_back(flat(0.0, 200));
        segments.push_back(flat(200.0, 201));
        applyDamageGlitch(segments, 2, step * 80.0);
        droppedSomewhere += 202 - static_cast<int>(segments.size());
        for (std::size_t i = 1; i < segments.size(); ++i)
            ASSERT_LT(segments[i - 1].c, segments[i].c) << "step " << step;
    }
    EXPECT_GT(droppedSomewhere, 0);
}

TEST(DamageGlitch, BandsStayWithinTheirLimitsInScreenPixels)
{
    // However tall the ship, bands keep to the table's pixel sizes and sit within 25 px of its middle.
    for (int level = 1; level <= 2; ++level) {
        const GlitchLevel& g = *GLITCH_LEVELS[static_cast<std::size_t>(level)];
        std::array<int, 3> counts {};
        for (int step = 0; step < 2000; ++step) {
            const double mid = step % 2 ? 1000.0 : 20.0;
            const std::optional<GlitchPattern> p = glitchPattern(level, step * g.holdMs, mid);
            ASSERT_TRUE(p);
            ASSERT_GE(p->bandCount, g.bandMin);
            ASSERT_LE(p->bandCount, g.bandMax);
            ++counts[static_cast<std::size_t>(p->bandCount)];
            for (int i = 0; i < p->bandCount; ++i) {
                const GlitchBand& b = p->bands[static_cast<std::size_t>(i)];
                EXPECT_GE(b.bot - b.top, g.heightMin - 1e-9);
                EXPECT_LE(b.bot - b.top, g.heightMax + 1e-9);
                EXPECT_LE(std::abs((b.top + b.bot) / 2.0 - mid), 25.0 + 1e-9);
                EXPECT_GE(std::abs(b.dx), g.dispMin);
                EXPECT_LE(std::abs(b.dx), g.dispMax);
            }
        }
        for (int n = g.bandMin; n <= g.bandMax; ++n)
            EXPECT_GT(counts[static_cast<std::size_t>(n)], 0) << "level " << level << " never drew " << n << " bands";
    }
}

} // namespace
} // namespace zb
