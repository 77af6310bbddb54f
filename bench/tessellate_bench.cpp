// Tessellation of a busy game frame: 40 enemy wireframes with three glow passes per edge and a black disc each,
// 85 star streaks, 20 shots and 6 bursts of 14 streaks, into the three layers a game frame uses. Reports the time
// per frame and the heap allocations per frame once the layers have seen the frame before (target: none).

#include "game/core/glow.h"
#include "game/core/ship_models.h"
#include "platform/gfx/mesh_layer.h"
#include "tests/support/allocation_counter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

using namespace zb;

struct BusyFrame
{
    MeshLayer stars, mask, lines;
    std::vector<ScreenSegment> segments;

    BusyFrame()
    {
        stars.setBlendMode(BlendMode::Additive);
        mask.setDepth(1);
        lines.setBlendMode(BlendMode::Additive);
        lines.setDepth(2);
    }

    void draw(double t)
    {
        stars.clear();
        mask.clear();
        lines.clear();
        for (int i = 0; i < 85; ++i) {
            const double x = 40 + std::fmod(i * 97.3, 688), y = 30 + std::fmod(i * 53.1 + t * 40, 610);
            stars.lineStyle(0.5f + float(i % 3) * 0.4f, 0x88BBEE, 0.4f);
            stars.beginPath();
            stars.moveTo(float(x), float(y));
            stars.lineTo(float(x), float(y + 4));
            stars.strokePath();
        }
        for (int i = 0; i < 40; ++i) {
            const auto& model = ShipModels[std::size_t(i) % ShipModels.size()];
            const ProjectedPoint p = project(141 + (i % 10) * 54 + 10 * std::sin(t), 95 + (i / 10) * 50, 12);
            fillBlackDisc(mask, p.x, p.y, 16 * p.scale);
            transformModel(model.edges, p.x, p.y, 1.8 * p.scale, 0.3 * std::sin(t + i), segments);
            for (const ScreenSegment& s : segments)
                drawGlowLine(lines, s, s.c ? 0xFFFF44 : 0x44FF66);
        }
        for (int i = 0; i < 20; ++i) {
            const double x = 100 + i * 30, y = 200 + i * 17;
            if (i % 2)
                drawGlowLine(lines, x, y - 8, x, y + 8, 0xAADDFF);
            else
                drawDiamond(lines, x, y, 3, 0xFF4466);
        }
        for (int b = 0; b < 6; ++b) {
            for (int k = 0; k < 14; ++k) {
                const double a = k / 14.0 * 2 * 3.14159265, r = 20 + 10 * std::sin(t + k);
                const double x = 150 + b * 90, y = 400;
                lines.lineStyle(2.5f, 0x58FF84, 0.6f);
                lines.beginPath();
                lines.moveTo(float(x + std::cos(a) * r), float(y + std::sin(a) * r));
                lines.lineTo(float(x + std::cos(a) * (r + 30)), float(y + std::sin(a) * (r + 30)));
                lines.strokePath();
            }
        }
    }
};

void BM_TessellateBusyFrame(benchmark::State& state)
{
    BusyFrame frame;
    frame.draw(0); // warm: the layers grow to their busiest size once
    double t = 0;
    const long before = zb::test::allocationCount();
    for (auto _ : state) {
        frame.draw(t += 0.016);
        benchmark::DoNotOptimize(frame.lines.vertices().data());
    }
    const long allocations = zb::test::allocationCount() - before;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["vertices"]
        = double(frame.lines.vertices().size() + frame.mask.vertices().size() + frame.stars.vertices().size());
}
BENCHMARK(BM_TessellateBusyFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
