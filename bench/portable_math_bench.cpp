// The game's own sine, cosine and arc tangent (game/core/portable_math.h) beside the C library's, per call, on the
// arguments a game frame gives them: path phases of a few radians, formation and title clocks up to hours of
// seconds, and aiming vectors across the field. The portable ones buy the same bits in every build; this is what
// they cost.

#include "game/core/portable_math.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<double> gameAngles()
{
    std::vector<double> out;
    std::uint64_t s = 42;
    for (int i = 0; i < 4096; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = static_cast<double>(s >> 11) * 0x1p-53;
        out.push_back(i % 4 == 0 ? u * 20000 : (u - 0.5) * 20); // a long-running clock, or a path's phase
    }
    return out;
}

template <double (*F)(double)> void angleBench(benchmark::State& state)
{
    const std::vector<double> args = gameAngles();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(args[i]));
        i = (i + 1) % args.size();
    }
}

double stdSin(double x)
{
    return std::sin(x);
}
double stdCos(double x)
{
    return std::cos(x);
}
double pmSin(double x)
{
    return zb::pm::sin(x);
}
double pmCos(double x)
{
    return zb::pm::cos(x);
}

BENCHMARK(angleBench<stdSin>)->Name("std::sin");
BENCHMARK(angleBench<pmSin>)->Name("pm::sin");
BENCHMARK(angleBench<stdCos>)->Name("std::cos");
BENCHMARK(angleBench<pmCos>)->Name("pm::cos");

template <double (*F)(double, double)> void aimBench(benchmark::State& state)
{
    const std::vector<double> args = gameAngles();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(args[i] * 30, args[(i + 7) % args.size()] * 40));
        i = (i + 1) % args.size();
    }
}

double stdAtan2(double y, double x)
{
    return std::atan2(y, x);
}
double pmAtan2(double y, double x)
{
    return zb::pm::atan2(y, x);
}

BENCHMARK(aimBench<stdAtan2>)->Name("std::atan2");
BENCHMARK(aimBench<pmAtan2>)->Name("pm::atan2");

} // namespace

BENCHMARK_MAIN();
