#include "platform/base/random.h"

#include <cassert>
#include <random>

namespace zb {

namespace {

std::uint64_t splitMix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr std::uint64_t rotl(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

} // namespace

int Random::below(int n)
{
    assert(n > 0);
    const int value = static_cast<int>(next() * n);
    // next() < 1, but next() * n can still round up to n for large n.
    return value < n ? value : n - 1;
}

SeededRandom::SeededRandom(std::uint64_t seed)
    : m_seed(seed)
{
    // splitmix64 spreads any seed, 0 included, into a state that is never all zero.
    std::uint64_t mix = seed;
    for (std::uint64_t& word : m_state)
        word = splitMix64(mix);
}

SeededRandom SeededRandom::fromOs()
{
    std::random_device device;
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    return SeededRandom((high << 32) ^ low);
}

std::uint64_t SeededRandom::nextU64()
{
    const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

double SeededRandom::next()
{
    // The top 53 bits fill a double's mantissa exactly, so the result is uniform on a 2^-53 grid and below 1.
    return static_cast<double>(nextU64() >> 11) * 0x1.0p-53;
}

} // namespace zb
