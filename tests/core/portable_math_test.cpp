#include "game/core/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace zb {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double PI = std::numbers::pi;

std::uint64_t bitsOf(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// How many doubles apart a and b are (0 for two NaNs; -0 and +0 are one apart, so a lost sign shows).
std::uint64_t ulpsApart(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<std::uint64_t>::max();
    // Doubles ordered as integers: the negatives mirrored below the positives, -0 just below +0.
    const auto ordered = [](double x) {
        const std::uint64_t u = bitsOf(x);
        return u >> 63 ? ~u : u | std::uint64_t { 1 } << 63;
    };
    const std::uint64_t oa = ordered(a), ob = ordered(b);
    return oa > ob ? oa - ob : ob - oa;
}

// A fixed stream of arguments, the same in every build.
class Arguments
{
public:
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // A magnitude spread evenly over the binary exponents from 2^lo to 2^hi, with a random sign.
    double logUniform(int lo, int hi)
    {
        // One draw a statement: the order in which a call's arguments are evaluated differs between compilers.
        const double mantissa = 1 + unit();
        const int exponent = static_cast<int>(uniform(lo, hi));
        const double m = std::ldexp(mantissa, exponent);
        return next() & 1 ? -m : m;
    }

private:
    std::uint64_t m_state = 0x5eed;
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
};

// Arguments for sine and cosine: every range the reduction treats differently, its borders, and the doubles
// nearest to multiples of pi/2, where the reduction cancels the most bits.
std::vector<double> angleArguments()
{
    Arguments a;
    std::vector<double> out = { 0x1p-1074, 0x1p-26, 0x1.fffffffffffffp-27, PI / 4, std::nextafter(PI / 4, 4.0), PI / 2,
        PI, 2 * PI, 0x1p19, std::nextafter(0x1p19, 0.0), 0x1p20, 1e22, 0x1p1023, std::numeric_limits<double>::max() };
    for (int i = 0; i < 20000; ++i)
        out.push_back(a.uniform(-2 * PI, 2 * PI));
    for (int i = 0; i < 20000; ++i)
        out.push_back(a.logUniform(-30, 19));
    for (int i = 0; i < 20000; ++i)
        out.push_back(a.logUniform(19, 1023));
    for (int k = 1; k <= 20000; ++k)
        out.push_back(k * (PI / 2));
    for (int i = 0; i < 2000; ++i) // pi/2 times large whole numbers, rounded: up to 2^60 times pi/2
        out.push_back(std::round(a.uniform(0, 0x1p60)) * (PI / 2));
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(-out[i]);
    return out;
}

struct Accuracy
{
    std::uint64_t maxUlps = 0;
    double worstArgument = 0;
    std::size_t differing = 0;
};

Accuracy compare(const std::vector<double>& args, const std::function<double(double)>& ours,
    const std::function<double(double)>& reference)
{
    Accuracy acc;
    for (double x : args) {
        const std::uint64_t d = ulpsApart(ours(x), reference(x));
        acc.differing += d != 0;
        if (d > acc.maxUlps) {
            acc.maxUlps = d;
            acc.worstArgument = x;
        }
    }
    return acc;
}

// Both the library's result and ours are within a unit in the last place of the true value, so they differ by one
// at most; a bad reduction or a wrong series coefficient is far more than that.
TEST(PortableMath, SineAndCosineAreWithinOneUlpOfTheLibrary)
{
    const std::vector<double> args = angleArguments();
    const struct
    {
        const char* name;
        std::function<double(double)> ours, reference;
    } functions[] = {
        { "sin", [](double x) { return pm::sin(x); }, [](double x) { return std::sin(x); } },
        { "cos", [](double x) { return pm::cos(x); }, [](double x) { return std::cos(x); } },
    };
    for (const auto& f : functions) {
        const Accuracy acc = compare(args, f.ours, f.reference);
        std::printf("pm::%s: at most %llu ulp from std::%s over %zu arguments (%zu differ), worst at %a\n", f.name,
            static_cast<unsigned long long>(acc.maxUlps), f.name, args.size(), acc.differing, acc.worstArgument);
        EXPECT_LE(acc.maxUlps, 1u) << f.name << " worst at " << acc.worstArgument;
    }
}

TEST(PortableMath, SineAndCosineEdgeValues)
{
    EXPECT_EQ(bitsOf(pm::sin(0.0)), bitsOf(0.0));
    EXPECT_EQ(bitsOf(pm::sin(-0.0)), bitsOf(-0.0));
    EXPECT_EQ(pm::cos(0.0), 1.0);
    EXPECT_EQ(pm::cos(-0.0), 1.0);
    EXPECT_EQ(pm::sin(0x1p-1074), 0x1p-1074);
    for (double x : { INF, -INF, NOT_A_NUMBER }) {
        EXPECT_TRUE(std::isnan(pm::sin(x))) << x;
        EXPECT_TRUE(std::isnan(pm::cos(x))) << x;
    }
    // The nearest double to pi is 1.2246e-16 short of it: a reduction by the double pi itself would answer 0.
    EXPECT_LE(ulpsApart(pm::sin(PI), 1.2246467991473532e-16), 1u);
    EXPECT_LE(ulpsApart(pm::cos(PI / 2), 6.123233995736766e-17), 1u);
    EXPECT_EQ(pm::cos(PI), -1.0);
    EXPECT_EQ(pm::sin(-PI / 2), -1.0);
    // The largest double is a multiple of 2^971: only the far reduction's exact product gets its quadrant right.
    EXPECT_LE(ulpsApart(pm::sin(std::numeric_limits<double>::max()), 0.004961954789184062), 1u);
}

TEST(PortableMath, Atan2TakesTheQuadrantsZerosAndInfinitiesAsTheCLibrary)
{
    const double threeQuarterPi = 3 * PI / 4;
    const struct
    {
        double y, x, expected;
    } cases[] = {
        { 0.0, 0.0, 0.0 },
        { -0.0, 0.0, -0.0 },
        { 0.0, -0.0, PI },
        { -0.0, -0.0, -PI },
        { 0.0, -1.0, PI },
        { -0.0, -1.0, -PI },
        { 0.0, 1.0, 0.0 },
        { -0.0, 1.0, -0.0 },
        { 1.0, 0.0, PI / 2 },
        { 1.0, -0.0, PI / 2 },
        { -1.0, 0.0, -PI / 2 },
        { INF, INF, PI / 4 },
        { INF, -INF, threeQuarterPi },
        { -INF, INF, -PI / 4 },
        { -INF, -INF, -threeQuarterPi },
        { 1.0, INF, 0.0 },
        { -1.0, INF, -0.0 },
        { 1.0, -INF, PI },
        { -1.0, -INF, -PI },
        { INF, 1.0, PI / 2 },
        { -INF, -1.0, -PI / 2 },
        { 1.0, 1.0, PI / 4 },
        { 1.0, -1.0, threeQuarterPi },
        { -1.0, -1.0, -threeQuarterPi },
        { -1.0, 1.0, -PI / 4 },
        { 1e-300, 1e300, 0.0 },
        { 1e300, 1e-300, PI / 2 },
        { 5e-324, 1.0, 5e-324 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(pm::atan2(c.y, c.x)), bitsOf(c.expected)) << "atan2(" << c.y << ", " << c.x << ")";
        EXPECT_EQ(bitsOf(std::atan2(c.y, c.x)), bitsOf(c.expected)) << "the table itself, at " << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(pm::atan2(NOT_A_NUMBER, 1.0)));
    EXPECT_TRUE(std::isnan(pm::atan2(1.0, NOT_A_NUMBER)));
}

TEST(PortableMath, Atan2IsWithinOneUlpOfTheLibrary)
{
    Arguments a;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 20000; ++i) { // on the unit circle, all the way round
        const double t = a.uniform(-PI, PI);
        points.emplace_back(std::sin(t), std::cos(t));
    }
    for (int i = 0; i < 20000; ++i) { // magnitudes from tiny to huge, in every quadrant
        const double y = a.logUniform(-1000, 1000);
        points.emplace_back(y, a.logUniform(-1000, 1000));
    }
    for (int i = 0; i < 20000; ++i) { // near the diagonals and the axes, where the reduction changes eighths
        const double x = a.logUniform(-10, 10);
        points.emplace_back(x * (1 + a.uniform(-1e-3, 1e-3)), x);
        points.emplace_back(x * a.uniform(0, 0.2), x);
        const double eighths = std::round(a.uniform(0, 8)) / 8;
        points.emplace_back(x * eighths * (1 + a.uniform(-1e-9, 1e-9)), x);
    }
    std::uint64_t maxUlps = 0;
    std::size_t differing = 0;
    std::pair<double, double> worst;
    for (const auto& [y, x] : points) {
        const std::uint64_t d = ulpsApart(pm::atan2(y, x), std::atan2(y, x));
        differing += d != 0;
        if (d > maxUlps)
            maxUlps = d, worst = { y, x };
    }
    std::printf("pm::atan2: at most %llu ulp from std::atan2 over %zu points (%zu differ), worst at (%a, %a)\n",
        static_cast<unsigned long long>(maxUlps), points.size(), differing, worst.first, worst.second);
    EXPECT_LE(maxUlps, 1u) << "worst at y = " << worst.first << ", x = " << worst.second;
}

// The results' bits over a fixed sweep, hashed: the same number in the native and the WebAssembly unit tests, so a
// build whose compiler rearranges or fuses the arithmetic fails one of them.
TEST(PortableMath, ResultsAreTheSameBitsInEveryBuild)
{
    std::uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](double v) {
        const std::uint64_t b = bitsOf(v);
        for (int i = 0; i < 8; ++i) {
            h ^= (b >> (8 * i)) & 0xff;
            h *= 1099511628211ULL;
        }
    };
    for (double x : angleArguments()) {
        mix(pm::sin(x));
        mix(pm::cos(x));
        mix(pm::atan2(x, 0.75));
        mix(pm::atan2(-0.5, x));
    }
    EXPECT_EQ(h, 5513313567332515648ULL);
}

} // namespace
} // namespace zb
