// This executable replaces the global operator new to count allocations, so it stands apart from the other effect
// tests: bursts are spawned, moved and drawn every frame and must not touch the heap once the renderer is warm.

#include "game/core/constants.h"
#include "game/effects/explosion_renderer.h"
#include "platform/gfx/mesh_layer.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/case_name.h"
#include "tests/support/recording_layer.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace zb {
namespace {

using test::CaseName;
using test::RecordingLayer;

// Hands out a fixed cycle of numbers and counts the draws.
class ScriptedRandom final : public Random
{
public:
    // The values are handed out in order and start again from the first once used up. With a list
    // of three, every vector particle gets the same three draws, since each particle takes three.
    explicit ScriptedRandom(std::vector<double> values)
        : m_values(std::move(values))
    {
    }

    // m_draws counts every call, including those that wrapped round the list; ParticleCount
    // compares this count with the number of draws it expects.
    double next() override { return m_values[m_draws++ % m_values.size()]; }
    std::size_t draws() const { return m_draws; }

private:
    std::vector<double> m_values;
    std::size_t m_draws = 0;
};

// One lineStyle call of the recorded layer, with the segments drawn under it. Width, colour and
// alpha keep the order of the lineStyle arguments.
struct Stroke
{
    float width;
    Color color;
    float alpha;
    struct Line
    {
        double x1, y1, x2, y2; // tail to head
    };
    std::vector<Line> lines;
};

// Turns the recorded calls into strokes: one per lineStyle, each with the moveTo/lineTo pairs up to its strokePath.
std::vector<Stroke> strokesOf(const RecordingLayer& layer)
{
    // Each lineStyle opens a new stroke. Each moveTo must be followed at once by its lineTo, and
    // the pair becomes one line of the latest stroke, with the moveTo point as tail and the lineTo
    // point as head. Calls of other kinds, such as strokePath, are passed over.
    std::vector<Stroke> strokes;
    for (std::size_t i = 0; i < layer.calls.size(); ++i) {
        const auto& call = layer.calls[i];
        if (call.op == "lineStyle")
            strokes.push_back({ float(call.args[0]), Color(call.args[1]), float(call.args[2]), {} });
        if (call.op == "moveTo") {
            // This is an EXPECT, not an ASSERT, so a missing lineTo is reported but the pair is
            // still read. at() throws instead of reading past the end when a moveTo is the last
            // call.
            EXPECT_EQ(layer.calls.at(i + 1).op, "lineTo");
            const auto& to = layer.calls.at(i + 1).args;
            strokes.back().lines.push_back({ call.args[0], call.args[1], to[0], to[1] });
        }
    }
    return strokes;
}

constexpr double PI = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------------------------------

struct BrightenCase
{
    std::string name;
    Color in;
    Color out;
};

class Brighten : public testing::TestWithParam<BrightenCase>
{
};

// Each channel is multiplied by 1.3, truncated and capped at 255 on its own. For the grunt colour
// 0x44FF66: 0x44 = 68 gives 88.4, so 0x58; 0xFF stays at the cap; 0x66 = 102 gives 132.6, so 0x84.
TEST_P(Brighten, EachChannelTimesOnePointThreeCappedAndTruncated)
{
    EXPECT_EQ(brightenColor(GetParam().in), GetParam().out);
}

// 0xC4 = 196 gives 254.8, truncated to 0xFE, while 0xC5 = 197 gives 256.1 and is capped to 0xFF.
// 0x10 = 16 gives 20.8, which truncates to 0x14 rather than rounding to 0x15.
INSTANTIATE_TEST_SUITE_P(Colors, Brighten,
    testing::Values(BrightenCase { "Grunt", GameConstants.COLORS.GRUNT, 0x58FF84 },
        BrightenCase { "BlackStaysBlack", 0x000000, 0x000000 }, BrightenCase { "WhiteStaysWhite", 0xFFFFFF, 0xFFFFFF },
        BrightenCase { "OneChannelLeavesTheOthers", 0x004400, 0x005800 },
        BrightenCase { "TruncatedNotRounded", 0x102030, 0x14293E },
        BrightenCase { "MultipleOfTenIsExact", 0x0A1428, 0x0D1A34 },
        BrightenCase { "JustUnderTheCap", 0xC4C4C4, 0xFEFEFE }, BrightenCase { "JustOverTheCap", 0xC5C5C5, 0xFFFFFF }),
    CaseName());

TEST(ExplosionSpawn, EveryParticleCarriesTheBrightenedColourAndTheBurstItsSpawnPoint)
{
    // Both styles are spawned, so the brightened colour and the spawn point hold whichever style
    // the renderer is in. The burst also records its style and starts with zero elapsed time.
    for (const bool crt : { false, true }) {
        SeededRandom random(7);
        ExplosionRenderer renderer(random);
        renderer.crtMode = crt;
        renderer.spawn(120, 340, 0x44FF66, 9);
        ASSERT_EQ(renderer.explosions().size(), 1u);
        const Explosion& burst = renderer.explosions()[0];
        EXPECT_EQ(burst.crt, crt);
        EXPECT_EQ(burst.elapsed, 0);
        EXPECT_EQ(burst.ox, 120);
        EXPECT_EQ(burst.oy, 340);
        for (const ExplosionParticle& p : burst.particles) {
            EXPECT_EQ(p.color, 0x58FF84u);
            EXPECT_EQ(p.x, 120);
            EXPECT_EQ(p.y, 340);
        }
    }
}

struct CountCase
{
    std::string name;
    bool crt;
    int count; // -1: the default
    std::size_t particles;
    std::size_t draws; // random numbers used
};

class ParticleCount : public testing::TestWithParam<CountCase>
{
};

// Vector bursts take three draws per particle, so the default of 14 uses 42 draws. CRT bursts
// ignore the count, always get twelve rays and draw no random numbers at all.
TEST_P(ParticleCount, VectorBurstsTakeTheCountAndCrtBurstsAlwaysTwelveRays)
{
    const CountCase& c = GetParam();
    ScriptedRandom random({ 0.3, 0.6, 0.9 });
    ExplosionRenderer renderer(random);
    renderer.crtMode = c.crt;
    if (c.count == -1)
        renderer.spawn(0, 0, 0xFFFFFF);
    else
        renderer.spawn(0, 0, 0xFFFFFF, c.count);
    ASSERT_EQ(renderer.explosions().size(), 1u);
    EXPECT_EQ(renderer.explosions()[0].particles.size(), c.particles);
    EXPECT_EQ(random.draws(), c.draws);
}

// A count of zero gives an empty burst in vector style but still twelve rays in CRT style.
INSTANTIATE_TEST_SUITE_P(Counts, ParticleCount,
    testing::Values(CountCase { "VectorDefault", false, -1, 14, 42 },
        CountCase { "VectorDeflectSpark", false, 3, 3, 9 }, CountCase { "VectorFighter", false, 20, 20, 60 },
        CountCase { "VectorZero", false, 0, 0, 0 }, CountCase { "VectorLarge", false, 64, 64, 192 },
        CountCase { "CrtDefault", true, -1, 12, 0 }, CountCase { "CrtHitSpark", true, 4, 12, 0 },
        CountCase { "CrtFighter", true, 20, 12, 0 }, CountCase { "CrtZero", true, 0, 12, 0 }),
    CaseName());

// The burst is still added, only with no particles; a negative count neither fails nor skips the
// spawn.
TEST(ExplosionSpawn, ANegativeCountMakesAnEmptyVectorBurst)
{
    SeededRandom random(1);
    ExplosionRenderer renderer(random);
    renderer.spawn(0, 0, 0xFFFFFF, -5);
    ASSERT_EQ(renderer.explosions().size(), 1u);
    EXPECT_TRUE(renderer.explosions()[0].particles.empty());
}

struct VectorSpawnCase
{
    std::string name;
    double u1, u2, u3; // the draws for every particle, in this order
    double jitter; // rad added to the even spacing
    double speed; // px/s
    double length;
};

class VectorSpawn : public testing::TestWithParam<VectorSpawnCase>
{
};

// Each particle draws u1, u2 and u3 in that order. The cases fit a jitter of (u1 − 0.5) × 0.5 rad
// added to its evenly spaced angle, a speed of 110 + 176 × u2 px/s and a length of 0.8 + 0.6 × u3.
// With four particles the even spacing is a quarter turn.
TEST_P(VectorSpawn, AnglesSpeedsAndLengthsFollowTheDrawsInOrder)
{
    const VectorSpawnCase& c = GetParam();
    ScriptedRandom random({ c.u1, c.u2, c.u3 });
    ExplosionRenderer renderer(random);
    renderer.spawn(50, 60, 0xFFFFFF, 4);
    const auto& particles = renderer.explosions()[0].particles;
    ASSERT_EQ(particles.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double angle = double(i) * PI / 2 + c.jitter;
        EXPECT_NEAR(particles[i].vx, std::cos(angle) * c.speed, 1e-9);
        EXPECT_NEAR(particles[i].vy, std::sin(angle) * c.speed, 1e-9);
        EXPECT_NEAR(particles[i].length, c.length, 1e-12);
    }
}

// NearTop, traced: u = 0.999 gives jitter 0.2495, speed 110 + 175.824 = 285.824 and length 0.8 +
// 0.5994 = 1.3994. Distinct uses three different draws, so it catches any mix-up over which draw
// feeds which quantity.
INSTANTIATE_TEST_SUITE_P(Draws, VectorSpawn,
    testing::Values(VectorSpawnCase { "Middle", 0.5, 0.5, 0.5, 0.0, 198.0, 1.1 },
        VectorSpawnCase { "Lowest", 0.0, 0.0, 0.0, -0.25, 110.0, 0.8 },
        VectorSpawnCase { "NearTop", 0.999, 0.999, 0.999, 0.2495, 285.824, 1.3994 },
        VectorSpawnCase { "Distinct", 0.9, 0.25, 0.1, 0.2, 154.0, 0.86 }),
    CaseName());

// Every ray has speed 143 px/s and length 1. The angles are 0° and 180° twice each, then ±30° and
// ±60° in all four sign combinations, so no ray is vertical.
TEST(ExplosionSpawn, ACrtStarHasTwelveRaysWithTheHorizontalTwiceAndNoVertical)
{
    SeededRandom random(1);
    ExplosionRenderer renderer(random);
    renderer.crtMode = true;
    renderer.spawn(10, 20, 0xFFFFFF, 4);
    const auto& particles = renderer.explosions()[0].particles;
    ASSERT_EQ(particles.size(), 12u);

    const double c30 = 143 * std::cos(PI / 6), s30 = 143 * std::sin(PI / 6);
    const double c60 = 143 * std::cos(PI / 3), s60 = 143 * std::sin(PI / 3);
    const double expected[12][2] = {
        { 143, 0 },
        { -143, 0 },
        { 143, 0 },
        { -143, 0 }, // the horizontal rays, twice each
        { c30, s30 },
        { -c30, s30 },
        { c30, -s30 },
        { -c30, -s30 }, //
        { c60, s60 },
        { -c60, s60 },
        { c60, -s60 },
        { -c60, -s60 },
    };
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(particles[i].vx, expected[i][0], 1e-9);
        EXPECT_NEAR(particles[i].vy, expected[i][1], 1e-9);
        EXPECT_EQ(particles[i].length, 1.0);
        // The steepest rays, at 60°, still have |vx| = 143 × cos 60° = 71.5, which is above 70.
        EXPECT_GT(std::abs(particles[i].vx), 70) << "a ray points straight up or down";
    }
}

// ---------------------------------------------------------------------------------------------------------------------

struct DragCase
{
    std::string name;
    double deltaMs;
    int calls;
};

class Drag : public testing::TestWithParam<DragCase>
{
};

// Each update first moves every vector particle by its velocity times the frame time, then
// multiplies the velocity by 0.98 once, however long the frame. The same time split into more
// updates therefore slows the particle more: one 100 ms frame leaves vx at 215.6, while ten 1 ms
// frames leave 220 × 0.98^10.
TEST_P(Drag, AppliesOncePerCallWhateverTheFrameTime)
{
    const DragCase& c = GetParam();
    ScriptedRandom random({ 0.5, 0.625, 0.5 }); // angle 0, speed 220, length 1.1
    ExplosionRenderer renderer(random);
    renderer.spawn(100, 200, 0xFFFFFF, 1);

    double expectedX = 100;
    double speed = 220;
    for (int k = 0; k < c.calls; ++k) {
        expectedX += speed * c.deltaMs / 1000; // moved before the drag of the same call
        speed *= 0.98;
        renderer.update(c.deltaMs);
    }
    const ExplosionParticle& p = renderer.explosions()[0].particles[0];
    EXPECT_NEAR(p.vx, 220 * std::pow(0.98, c.calls), 1e-9);
    EXPECT_NEAR(p.x, expectedX, 1e-9);
    EXPECT_NEAR(p.vy, 0, 1e-9);
    EXPECT_NEAR(p.y, 200, 1e-9);
}

// The 60 Hz and 120 Hz cases run 54 × 16.5 = 891 ms and 108 × 8.3 = 896.4 ms. Both are just under
// the 900 ms vector lifetime, so the burst is still there to be read after the last update.
INSTANTIATE_TEST_SUITE_P(Frames, Drag,
    testing::Values(DragCase { "OneLongFrame", 100, 1 }, DragCase { "FiveAt50ms", 50, 5 },
        DragCase { "TenAt1ms", 1, 10 }, DragCase { "LifeAt60Hz", 16.5, 54 }, DragCase { "LifeAt120Hz", 8.3, 108 }),
    CaseName());

// A CRT burst's particles keep the spawn point and their velocities through an update. Only the
// burst's elapsed time advances, and the CRT stage drawing below depends on it.
TEST(ExplosionUpdate, CrtRaysStandStill)
{
    SeededRandom random(3);
    ExplosionRenderer renderer(random);
    renderer.crtMode = true;
    renderer.spawn(30, 40, 0xFFFFFF);
    const std::vector<ExplosionParticle> before(
        renderer.explosions()[0].particles.begin(), renderer.explosions()[0].particles.end());
    renderer.update(100);
    const auto& after = renderer.explosions()[0].particles;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].x, 30);
        EXPECT_EQ(after[i].y, 40);
        EXPECT_EQ(after[i].vx, before[i].vx);
        EXPECT_EQ(after[i].vy, before[i].vy);
    }
    EXPECT_EQ(renderer.explosions()[0].elapsed, 100);
}

struct LifeCase
{
    std::string name;
    bool crt;
    int count;
    std::vector<double> steps; // ms, one update each
    bool alive;
};

class Lifetime : public testing::TestWithParam<LifeCase>
{
};

// A vector burst lives 900 ms and a CRT burst 250 ms. The update that brings the elapsed time to
// the lifetime or beyond removes the burst, whether it gets there in one step or several. A live
// burst with no particles stays in the list but records no draw calls.
TEST_P(Lifetime, ABurstIsDroppedAtTheFirstUpdateThatReachesItsLifetime)
{
    const LifeCase& c = GetParam();
    SeededRandom random(5);
    ExplosionRenderer renderer(random);
    renderer.crtMode = c.crt;
    renderer.spawn(0, 0, 0xFFFFFF, c.count);
    for (const double step : c.steps)
        renderer.update(step);
    EXPECT_EQ(renderer.explosions().size(), c.alive ? 1u : 0u);

    RecordingLayer layer;
    renderer.draw(layer);
    EXPECT_EQ(layer.calls.empty(), !c.alive || c.count == 0);
}

// VectorPastCrtLife shows that the lifetime follows the burst's style: 250 ms would end a CRT
// burst but leaves a vector one alive.
INSTANTIATE_TEST_SUITE_P(Ages, Lifetime,
    testing::Values(LifeCase { "VectorAt899", false, 14, { 899 }, true },
        LifeCase { "VectorAt900", false, 14, { 900 }, false },
        LifeCase { "VectorNineStepsTo900", false, 14, std::vector<double>(9, 100), false },
        LifeCase { "VectorPastCrtLife", false, 14, { 250 }, true },
        LifeCase { "ZeroCountAt899", false, 0, { 899 }, true }, LifeCase { "ZeroCountAt900", false, 0, { 900 }, false },
        LifeCase { "CrtAt249", true, 14, { 249 }, true }, LifeCase { "CrtAt250", true, 14, { 250 }, false },
        LifeCase { "CrtTwoStepsTo250", true, 14, { 125, 125 }, false },
        LifeCase { "NoTimePassed", true, 14, { 0 }, true }),
    CaseName());

// Bursts 0, 2 and 4 are CRT and end at the first 250 ms update. The vector bursts 1, 3 and 5 keep
// their order, the new burst comes after them, and the oldest has 250 + 10 = 260 ms elapsed.
TEST(ExplosionUpdate, DroppingBurstsKeepsTheOthersInSpawnOrder)
{
    SeededRandom random(9);
    ExplosionRenderer renderer(random);
    for (int i = 0; i < 6; ++i) {
        renderer.crtMode = i % 2 == 0; // CRT bursts end sooner, so every other one goes first
        renderer.spawn(i, 0, 0xFFFFFF, 5);
    }
    renderer.update(250);
    renderer.spawn(6, 0, 0xFFFFFF, 5); // reuses a finished burst's slot
    renderer.update(10);

    std::vector<double> xs;
    for (const Explosion& burst : renderer.explosions())
        xs.push_back(burst.ox);
    EXPECT_EQ(xs, (std::vector<double> { 1, 3, 5, 6 }));
    EXPECT_EQ(renderer.explosions()[3].elapsed, 10);
    EXPECT_FALSE(renderer.explosions()[3].crt);
    EXPECT_EQ(renderer.explosions()[3].particles.size(), 5u);
    EXPECT_EQ(renderer.explosions()[0].elapsed, 260);
}

// ---------------------------------------------------------------------------------------------------------------------

struct FadeCase
{
    std::string name;
    double elapsedMs;
    float alpha;
};

class VectorFade : public testing::TestWithParam<FadeCase>
{
};

// Opacity is (1 − elapsed / 900)², and all particles go in one stroke of width 2.5 in the
// brightened colour. At 225 ms the opacity is 0.75² = 0.5625, at 810 ms 0.1² = 0.01, and at 899 ms
// (1/900)² = 1/810000.
TEST_P(VectorFade, OpacityIsTheSquareOfTheRemainingLife)
{
    SeededRandom random(11);
    ExplosionRenderer renderer(random);
    renderer.spawn(0, 0, 0x44FF66, 6);
    renderer.update(GetParam().elapsedMs);

    RecordingLayer layer;
    renderer.draw(layer);
    const auto strokes = strokesOf(layer);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].width, 2.5f);
    EXPECT_EQ(strokes[0].color, 0x58FF84u);
    EXPECT_NEAR(strokes[0].alpha, GetParam().alpha, 1e-6);
    EXPECT_EQ(strokes[0].lines.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Ages, VectorFade,
    testing::Values(FadeCase { "Start", 0, 1.0f }, FadeCase { "Quarter", 225, 0.5625f },
        FadeCase { "Half", 450, 0.25f }, FadeCase { "NinetyPercent", 810, 0.01f },
        FadeCase { "LastMs", 899, 1.0f / 810000.0f }),
    CaseName());

// Each line runs from a tail behind the particle to its head at the particle, along its velocity.
// With two particles the second is half a turn round, so its tail lies on the other side of the
// spawn point, at 144.
TEST(VectorDraw, AStreakTrailsItsParticleAndShortensAsItSlows)
{
    ScriptedRandom random({ 0.5, 0.625, 0.5 }); // angle 0, speed 220, length 1.1: a 44 px streak
    ExplosionRenderer renderer(random);
    renderer.spawn(100, 200, 0xFFFFFF, 2); // the second particle flies left

    RecordingLayer first;
    renderer.draw(first);
    auto lines = strokesOf(first).at(0).lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].x1, 56, 1e-4);
    EXPECT_NEAR(lines[0].y1, 200, 1e-4);
    EXPECT_NEAR(lines[0].x2, 100, 1e-4);
    EXPECT_NEAR(lines[0].y2, 200, 1e-4);
    EXPECT_NEAR(lines[1].x1, 144, 1e-4);
    EXPECT_NEAR(lines[1].x2, 100, 1e-4);

    renderer.update(100); // head moves 22 px, speed drops to 215.6 px/s
    RecordingLayer second;
    renderer.draw(second);
    lines = strokesOf(second).at(0).lines;
    EXPECT_NEAR(lines[0].x2, 122, 1e-4);
    // The streak shrinks with the speed: after one drag it is 44 × 0.98 = 43.12 px long.
    EXPECT_NEAR(lines[0].x2 - lines[0].x1, 44 * 0.98, 1e-4);
    EXPECT_NEAR(lines[1].x2, 78, 1e-4);
    EXPECT_NEAR(lines[1].x1 - lines[1].x2, 44 * 0.98, 1e-4);
}

struct CrtStageCase
{
    std::string name;
    double elapsedMs;
    double headRadius; // px
    double dash; // px
    float alpha;
};

class CrtStages : public testing::TestWithParam<CrtStageCase>
{
};

// A CRT star grows in three stages over its 250 ms. Up to 83 ms the heads sit 3.5625 px from the
// centre with 4 px dashes at full opacity; from 84 to 166 ms they sit at 13.0625 px with 7 px
// dashes at 0.8; from 167 to 249 ms at 23.75 px with 10 px dashes at 0.45. All twelve rays share
// the same head radius and dash length.
TEST_P(CrtStages, RaysJumpOutwardsInThreeSteps)
{
    const CrtStageCase& c = GetParam();
    SeededRandom random(13);
    ExplosionRenderer renderer(random);
    renderer.crtMode = true;
    // The colour 0xC5C5C5 brightens to white (see JustOverTheCap), and the count of 20 is ignored
    // in favour of twelve rays.
    renderer.spawn(300, 400, 0xC5C5C5, 20);
    renderer.update(c.elapsedMs);

    RecordingLayer layer;
    renderer.draw(layer);
    const auto strokes = strokesOf(layer);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].width, 3.0f);
    EXPECT_EQ(strokes[0].color, 0xFFFFFFu);
    EXPECT_NEAR(strokes[0].alpha, c.alpha, 1e-6);
    ASSERT_EQ(strokes[0].lines.size(), 12u);

    const auto& right = strokes[0].lines[0]; // the first ray points along +x
    EXPECT_NEAR(right.x2, 300 + c.headRadius, 1e-4);
    EXPECT_NEAR(right.x1, 300 + c.headRadius - c.dash, 1e-4);
    EXPECT_NEAR(right.y1, 400, 1e-4);
    EXPECT_NEAR(right.y2, 400, 1e-4);
    for (const auto& ray : strokes[0].lines) {
        EXPECT_NEAR(std::hypot(ray.x2 - 300, ray.y2 - 400), c.headRadius, 1e-4);
        EXPECT_NEAR(std::hypot(ray.x2 - ray.x1, ray.y2 - ray.y1), c.dash, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(Ages, CrtStages,
    testing::Values(CrtStageCase { "Stage0Start", 0, 3.5625, 4, 1.0f },
        CrtStageCase { "Stage0End", 83, 3.5625, 4, 1.0f }, CrtStageCase { "Stage1Start", 84, 13.0625, 7, 0.8f },
        CrtStageCase { "Stage1End", 166, 13.0625, 7, 0.8f }, CrtStageCase { "Stage2Start", 167, 23.75, 10, 0.45f },
        CrtStageCase { "Stage2End", 249, 23.75, 10, 0.45f }),
    CaseName());

struct ReducedCase
{
    std::string name;
    bool crt;
    double elapsedMs;
    float alpha; // with flashing reduced
};

class ReducedFlashing : public testing::TestWithParam<ReducedCase>
{
};

// The bright first frames of a burst are what flashes; the rest of its life is drawn as before.
TEST_P(ReducedFlashing, ABurstNeverDrawsBrighterThanHalfButKeepsItsShape)
{
    const ReducedCase& c = GetParam();
    const auto draw = [&c](bool reduce) {
        SeededRandom random(5);
        ExplosionRenderer renderer(random);
        renderer.crtMode = c.crt;
        renderer.spawn(200, 300, 0xFF2244, 8);
        // reduceFlashing is set only after the update, so the dimming is applied when the burst is
        // drawn, not when it is spawned or moved.
        renderer.update(c.elapsedMs);
        renderer.reduceFlashing = reduce;
        RecordingLayer layer;
        renderer.draw(layer);
        return strokesOf(layer);
    };
    const auto plain = draw(false);
    const auto reduced = draw(true);
    ASSERT_EQ(reduced.size(), 1u);
    ASSERT_EQ(plain.size(), 1u);
    // The reduced alpha is the normal alpha capped at 0.5. Full opacity and 0.8 drop to 0.5, while
    // 0.25 and 0.45 are already below the cap and stay as they are.
    EXPECT_NEAR(reduced[0].alpha, c.alpha, 1e-6);
    EXPECT_EQ(reduced[0].color, plain[0].color);
    EXPECT_EQ(reduced[0].width, plain[0].width);
    ASSERT_EQ(reduced[0].lines.size(), plain[0].lines.size());
    for (std::size_t i = 0; i < plain[0].lines.size(); ++i) {
        EXPECT_EQ(reduced[0].lines[i].x1, plain[0].lines[i].x1);
        EXPECT_EQ(reduced[0].lines[i].y2, plain[0].lines[i].y2);
    }
}

INSTANTIATE_TEST_SUITE_P(Ages, ReducedFlashing,
    testing::Values(ReducedCase { "VectorStart", false, 0, 0.5f }, ReducedCase { "VectorHalf", false, 450, 0.25f },
        ReducedCase { "CrtStage0", true, 0, 0.5f }, ReducedCase { "CrtStage1", true, 100, 0.5f },
        ReducedCase { "CrtStage2", true, 200, 0.45f }),
    CaseName());

// At stage 0 the head is 3.5625 px out and the dash is 4 px long, so the tail of the rightward ray
// lies at 3.5625 − 4 = −0.4375, just across the centre.
TEST(CrtDraw, AtStageZeroEachDashReachesPastTheCentre)
{
    SeededRandom random(1);
    ExplosionRenderer renderer(random);
    renderer.crtMode = true;
    renderer.spawn(0, 0, 0xFFFFFF);
    RecordingLayer layer;
    renderer.draw(layer);
    const auto right = strokesOf(layer).at(0).lines.at(0);
    EXPECT_NEAR(right.x1, -0.4375, 1e-5);
}

// The style is read from crtMode when a burst is spawned and kept by the burst. Changing crtMode
// afterwards changes neither how the burst is drawn nor how long it lives. Bursts are drawn in
// spawn order, one stroke each.
TEST(ExplosionStyle, IsFixedAtSpawn)
{
    SeededRandom random(17);
    ExplosionRenderer renderer(random);
    renderer.spawn(0, 0, 0xFFFFFF, 5); // vector
    renderer.crtMode = true;
    renderer.spawn(0, 0, 0xFFFFFF, 5); // CRT
    renderer.crtMode = false;

    RecordingLayer layer;
    renderer.draw(layer);
    auto strokes = strokesOf(layer);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].width, 2.5f);
    EXPECT_EQ(strokes[0].lines.size(), 5u);
    EXPECT_EQ(strokes[1].width, 3.0f);
    EXPECT_EQ(strokes[1].lines.size(), 12u);

    // The CRT burst ends at its own lifetime although the renderer is back in the vector style.
    renderer.update(250);
    ASSERT_EQ(renderer.explosions().size(), 1u);
    EXPECT_FALSE(renderer.explosions()[0].crt);
}

// A vector burst with no particles stays in the list for its full 900 ms. After eight 100 ms
// updates (800 ms) it is still there, and the ninth update removes it.
TEST(ExplosionDraw, ABurstWithoutParticlesDrawsNothingWhileItLives)
{
    SeededRandom random(19);
    ExplosionRenderer renderer(random);
    renderer.spawn(0, 0, 0xFFFFFF, 0);
    for (int frame = 0; frame < 8; ++frame) {
        RecordingLayer layer;
        renderer.draw(layer);
        EXPECT_TRUE(layer.calls.empty());
        renderer.update(100);
        EXPECT_EQ(renderer.explosions().size(), 1u);
    }
    renderer.update(100);
    EXPECT_TRUE(renderer.explosions().empty());
}

// ---------------------------------------------------------------------------------------------------------------------

// A busy stretch of play: a burst of every size the game spawns, in both styles, every few frames.
void playBusyStretch(ExplosionRenderer& renderer, MeshLayer& layer, int frames)
{
    // Spawns fall on every third frame, so frame % 8 runs through 0, 3, 6, 1, 4, 7, 2, 5 and every
    // count is used. The style flips every 30 frames.
    constexpr int counts[] = { 14, 4, 20, 12, 10, 3, 8, 14 };
    for (int frame = 0; frame < frames; ++frame) {
        if (frame % 3 == 0) {
            renderer.crtMode = (frame / 30) % 2 == 1;
            renderer.spawn(100 + frame % 500, 300, 0x44FF66, counts[frame % 8]);
        }
        // This is about one 60 Hz frame. Vector bursts therefore live about 54 frames, and with a
        // spawn every third frame many of them overlap.
        renderer.update(16.667);
        layer.clear();
        renderer.draw(layer);
    }
}

// The first 240 frames grow the renderer's and the layer's buffers to what this pattern needs. The
// second 240 frames are the ones counted; they repeat the same spawn pattern, which depends only
// on the frame number. The layer is cleared rather than replaced, so both the layer and the
// renderer must reuse what they already hold.
TEST(ExplosionAllocation, AWarmRendererSpawnsMovesAndDrawsWithoutAllocating)
{
    SeededRandom random(23);
    ExplosionRenderer renderer(random);
    MeshLayer layer;
    playBusyStretch(renderer, layer, 240);

    const long before = test::allocationCount();
    playBusyStretch(renderer, layer, 240);
    EXPECT_EQ(test::allocationCount() - before, 0);
    // These checks show the counted stretch really spawned and drew something, so a zero count
    // cannot come from an empty run.
    EXPECT_FALSE(renderer.explosions().empty());
    EXPECT_FALSE(layer.vertices().empty());
}

} // namespace
} // namespace zb
