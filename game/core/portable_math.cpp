#include "game/core/portable_math.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zb::pm {

namespace {

// ---- error-free building blocks: a value held as an unevaluated sum hi + lo ----

struct Pair
{
    double hi;
    double lo;
};

// a + b exactly, for any a and b.
Pair twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return { s, (a - (s - bb)) + (b - bb) };
}

// a + b exactly, when |a| >= |b| (or a is zero).
Pair fastTwoSum(double a, double b)
{
    const double s = a + b;
    return { s, b - (s - a) };
}

// a in two halves of 26 bits each, so their products are exact.
Pair split(double a)
{
    const double c = 134217729.0 * a; // 2^27 + 1
    const double hi = c - (c - a);
    return { hi, a - hi };
}

// a * b exactly (for operands far from overflow and underflow).
Pair twoProduct(double a, double b)
{
    const double p = a * b;
    const Pair as = split(a), bs = split(b);
    return { p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo };
}

// pi, pi/2 and 3pi/4 as the nearest double plus the nearest double to what is left.
constexpr Pair PI = { 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53 };
constexpr Pair HALF_PI = { 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54 };
constexpr double QUARTER_PI = 0x1.921fb54442d18p-1;
constexpr double THREE_QUARTER_PI = 0x1.2d97c7f3321d2p+1;
constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;

// ---- sine and cosine ----

// 1/n! for the Taylor series: on |r| <= pi/4 the terms after r^21 / 21! are below 2^-70 of the result, so the
// series needs no fitted coefficients.
constexpr std::array<double, 22> INVERSE_FACTORIALS = [] {
    std::array<double, 22> f {};
    f[0] = 1;
    for (std::size_t n = 1; n < f.size(); ++n)
        f[n] = f[n - 1] / static_cast<double>(n);
    return f;
}();

// The series sum c[0] + z (c[1] + z (c[2] + ...)), innermost first.
template <std::size_t N> double horner(const std::array<double, N>& c, double z)
{
    double sum = c[N - 1];
    for (std::size_t i = N - 1; i-- > 0;)
        sum = c[i] + z * sum;
    return sum;
}

// Every other inverse factorial from 1/first!, with alternating signs from `sign` on: the series of
// (sin r - r) / r^3 and of (cos r - 1 + r^2/2) / r^4 in z = r^2.
template <std::size_t N> constexpr std::array<double, N> alternatingInverseFactorials(std::size_t first, double sign)
{
    std::array<double, N> c {};
    for (std::size_t i = 0; i < N; ++i, sign = -sign)
        c[i] = sign * INVERSE_FACTORIALS[first + 2 * i];
    return c;
}
constexpr std::array<double, 10> SIN_SERIES = alternatingInverseFactorials<10>(3, -1); // -1/3!, 1/5!, ... 1/21!
constexpr std::array<double, 9> COS_SERIES = alternatingInverseFactorials<9>(4, 1); // 1/4!, -1/6!, ... 1/20!

// sin(h + l) for |h| <= about pi/4, l a correction below h's last bit.
double sinKernel(double h, double l)
{
    const double z = h * h;
    // The leading h is exact; everything after it is a tenth of it at most, so its rounding errors stay small.
    return h + ((h * z) * horner(SIN_SERIES, z) + l * (1 - 0.5 * z));
}

// cos(h + l) for |h| <= about pi/4.
double cosKernel(double h, double l)
{
    const Pair z = twoProduct(h, h);
    const double half = 0.5 * z.hi;
    const double w = 1 - half;
    // What 1 - h^2/2 lost in rounding, with the rounding of h^2 itself, carried into the small terms.
    const double lost = ((1 - w) - half) - 0.5 * z.lo;
    const double zz = z.hi * z.hi;
    return w + (lost + (zz * horner(COS_SERIES, z.hi) - h * l));
}

struct Reduced
{
    unsigned quadrant; // which multiple of pi/2 was taken off, modulo 4
    double hi; // what is left, in [-pi/4, pi/4] give or take a rounding
    double lo;
};

// Up to here, pi/2 in three parts of 33, 33 and 53 bits takes k * pi/2 off with k * C1 and k * C2 exact.
constexpr double CODY_WAITE_LIMIT = 0x1p19;
constexpr double C1 = 0x1.921fb544p+0;
constexpr double C2 = 0x1.0b4611a6p-34;
constexpr double C3 = 0x1.3198a2e037073p-69;

// x = k * pi/2 + r for 0 <= x < CODY_WAITE_LIMIT.
Reduced reduceNear(double x)
{
    const double k = std::round(x * TWO_OVER_PI);
    const double t = x - k * C1; // exact: x and k * C1 are close, and k * C1 is exact
    const Pair r = twoSum(t, -(k * C2));
    const Pair out = twoSum(r.hi, r.lo - k * C3);
    return { static_cast<unsigned>(static_cast<std::int64_t>(k) & 3), out.hi, out.lo };
}

// The bits of 2/pi after the binary point, 32 to a word, enough for the largest double's exponent plus the 256
// bits the far reduction multiplies by. Computed with 3000-bit arithmetic (mpmath: floor of 2/pi * 2^(32 n)).
constexpr std::array<std::uint32_t, 40> TWO_OVER_PI_BITS = { 0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599,
    0x3C439041, 0xFE5163AB, 0xDEBBC561, 0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E,
    0xE88235F5, 0x2EBB4484, 0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF,
    0xDE05980F, 0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D };

constexpr int PRODUCT_WORDS = 10; // a 53-bit mantissa (two words) times eight words of 2/pi

// 64 bits of a little-endian multi-word number, from bit `from` up.
std::uint64_t bitsFrom(const std::array<std::uint32_t, PRODUCT_WORDS>& n, int from)
{
    const auto word = [&](int i) -> std::uint64_t { return i < PRODUCT_WORDS ? n[static_cast<std::size_t>(i)] : 0; };
    const int w = from / 32, shift = from % 32;
    const std::uint64_t low = word(w) | (word(w + 1) << 32);
    return shift == 0 ? low : (low >> shift) | (word(w + 2) << (64 - shift));
}

// x = k * pi/2 + r for CODY_WAITE_LIMIT <= x <= DBL_MAX: x times 2/pi in exact integer arithmetic, keeping only the
// bits of 2/pi that reach the last two bits of the integer part (the quadrant) or the fraction, whose 128 leading
// bits then give r.
Reduced reduceFar(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t mantissa = (bits & ((std::uint64_t { 1 } << 52) - 1)) | std::uint64_t { 1 } << 52;
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075; // x = mantissa * 2^exponent

    // Word i of 2/pi scales the product by 2^(exponent - 32 (i + 1)): the words before `first` only add multiples
    // of 4.
    const int first = exponent >= 34 ? (exponent - 34) / 32 + 1 : 0;
    std::array<std::uint32_t, PRODUCT_WORDS> product {};
    const std::array<std::uint32_t, 2> m
        = { static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32) };
    for (std::size_t i = 0; i < m.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < 8; ++j) {
            const std::uint64_t word = TWO_OVER_PI_BITS[static_cast<std::size_t>(first) + 7 - j];
            const std::uint64_t t = std::uint64_t { m[i] } * word + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        product[i + 8] = static_cast<std::uint32_t>(carry);
    }
    const int point = 32 * (first + 8) - exponent; // the product's bits below the binary point: at least 222

    unsigned quadrant = static_cast<unsigned>(bitsFrom(product, point) & 3);
    std::uint64_t high = bitsFrom(product, point - 64), low = bitsFrom(product, point - 128);
    bool negative = false;
    if (high >> 63) { // a fraction of a half or more: round up to the next quadrant, leaving a negative r
        ++quadrant;
        negative = true;
        low = ~low + 1;
        high = ~high + (low == 0 ? 1 : 0);
    }
    int scale = -64;
    if (high == 0) { // r below 2^-64 of pi/2: no double comes this close to a multiple of pi/2, but be exact
        high = low;
        low = 0;
        scale -= 64;
    }
    while (!(high >> 63)) {
        high = high << 1 | low >> 63;
        low <<= 1;
        --scale;
    }
    // The fraction as an exact 53-bit head and a rounded tail, then times pi/2 with the error of the product kept.
    const double head = std::ldexp(static_cast<double>(high >> 11), scale + 11);
    const double tail = std::ldexp(static_cast<double>(high & 0x7ff) + static_cast<double>(low) * 0x1p-64, scale);
    const Pair p = twoProduct(head, HALF_PI.hi);
    const Pair r = fastTwoSum(p.hi, p.lo + (head * HALF_PI.lo + tail * HALF_PI.hi));
    return { quadrant & 3, negative ? -r.hi : r.hi, negative ? -r.lo : r.lo };
}

Reduced reduce(double x)
{
    return x < CODY_WAITE_LIMIT ? reduceNear(x) : reduceFar(x);
}

// ---- arc tangent ----

// atan(k/8) for k = 0..8, as a double and the double nearest to what is left (mpmath, 3000 bits).
constexpr std::array<Pair, 9> ATAN_EIGHTHS = { {
    { 0.0, 0.0 },
    { 0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59 },
    { 0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57 },
    { 0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56 },
    { 0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56 },
    { 0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58 },
    { 0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56 },
    { 0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56 },
    { 0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55 },
} };

// (atan u - u) / u^3 as a series in z = u^2: -1/3, 1/5, ... 1/17.
constexpr std::array<double, 8> ATAN_SERIES = [] {
    std::array<double, 8> c {};
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = (i % 2 == 0 ? -1.0 : 1.0) / static_cast<double>(2 * i + 3);
    return c;
}();

// atan(t + tl) for 0 <= t <= 1, as a pair. atan(t) = atan(c) + atan(u) with c the nearest eighth and
// u = (t - c) / (1 + t c), |u| <= 1/16, where the Taylor series needs eight terms.
Pair atanKernel(double t, double tl)
{
    const auto k = static_cast<std::size_t>(std::round(t * 8));
    const double c = static_cast<double>(k) / 8;
    const double n = t - c; // exact: t is within 1/16 of c
    const Pair tc = twoProduct(t, c);
    const Pair d = fastTwoSum(1, tc.hi);
    const double dl = d.lo + (tc.lo + tl * c);
    const double u = n / d.hi;
    const Pair ud = twoProduct(u, d.hi);
    const double ul = (((n - ud.hi) - ud.lo) + tl - u * dl) / d.hi;
    const double z = u * u;
    const double series = horner(ATAN_SERIES, z);
    const Pair s = fastTwoSum(ATAN_EIGHTHS[k].hi, u);
    return { s.hi, s.lo + (ATAN_EIGHTHS[k].lo + (ul + (u * z) * series)) };
}

// a - b for pairs, left unrounded.
Pair minus(Pair a, Pair b)
{
    const Pair s = twoSum(a.hi, -b.hi);
    return { s.hi, s.lo + (a.lo - b.lo) };
}

} // namespace

double sin(double x)
{
    if (!std::isfinite(x))
        return x - x; // NaN
    const double ax = std::fabs(x);
    if (ax < 0x1p-26) // sin x rounds to x, and zeros keep their sign
        return x;
    if (ax <= QUARTER_PI)
        return sinKernel(x, 0);
    const Reduced r = reduce(ax);
    double s = 0;
    switch (r.quadrant) {
    case 0:
        s = sinKernel(r.hi, r.lo);
        break;
    case 1:
        s = cosKernel(r.hi, r.lo);
        break;
    case 2:
        s = -sinKernel(r.hi, r.lo);
        break;
    default:
        s = -cosKernel(r.hi, r.lo);
        break;
    }
    return x < 0 ? -s : s;
}

double cos(double x)
{
    if (!std::isfinite(x))
        return x - x;
    const double ax = std::fabs(x);
    if (ax <= QUARTER_PI)
        return cosKernel(ax, 0);
    const Reduced r = reduce(ax);
    switch (r.quadrant) {
    case 0:
        return cosKernel(r.hi, r.lo);
    case 1:
        return -sinKernel(r.hi, r.lo);
    case 2:
        return -cosKernel(r.hi, r.lo);
    default:
        return sinKernel(r.hi, r.lo);
    }
}

double atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool left = std::signbit(x);
    double angle = 0;
    if (ay == 0)
        angle = left ? PI.hi : 0.0;
    else if (ax == 0)
        angle = HALF_PI.hi;
    else if (std::isinf(ax) && std::isinf(ay))
        angle = left ? THREE_QUARTER_PI : QUARTER_PI;
    else if (std::isinf(ax))
        angle = left ? PI.hi : 0.0;
    else if (std::isinf(ay))
        angle = HALF_PI.hi;
    else if (!left && ay < ax * 0x1p-60)
        // atan t rounds to t itself, which may be subnormal: the one division rounds it once, where the scaled
        // path below could lose its low bits to underflow.
        angle = ay / ax;
    else {
        // Scaled so the larger is in [0.5, 1): the ratio is the same, and the exact products below neither
        // overflow nor lose bits to underflow.
        int e = 0;
        std::frexp(std::fmax(ax, ay), &e);
        const double sx = std::ldexp(ax, -e), sy = std::ldexp(ay, -e);
        const bool steep = sy > sx;
        const double num = steep ? sx : sy, den = steep ? sy : sx;
        const double t = num / den;
        const Pair td = twoProduct(t, den);
        const double tl = ((num - td.hi) - td.lo) / den;
        Pair a = atanKernel(t, tl);
        if (steep)
            a = minus(HALF_PI, a);
        if (left)
            a = minus(PI, a);
        angle = a.hi + a.lo;
    }
    return std::signbit(y) ? -angle : angle;
}

} // namespace zb::pm
