#pragma once

#include <cstdint>

namespace zb {

// A tiny seeded generator whose whole state is one 32-bit word. The damage glitch reseeds it from the time step
// every call, so every ship glitching at the same level in the same step sees the same numbers. All arithmetic is
// on std::uint32_t, whose wrap-around is exactly the mod 2^32 the sequence is defined with.
class Mulberry32
{
public:
    constexpr explicit Mulberry32(std::uint32_t seed)
        : m_state(seed)
    {
    }

    // The next raw 32-bit output.
    constexpr std::uint32_t nextU32()
    {
        m_state += 0x6D2B79F5u;
        std::uint32_t t = m_state;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return t ^ (t >> 14);
    }

    // Uniform in [0, 1): the raw output over 2^32, exact in a double.
    constexpr double next() { return static_cast<double>(nextU32()) / 4294967296.0; }

    constexpr std::uint32_t state() const { return m_state; }

private:
    std::uint32_t m_state;
};

} // namespace zb
