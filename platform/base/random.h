#pragma once

#include <array>
#include <cstdint>

namespace zb {

// A uniform random source. Game code draws every random number through one of these, so a seed reproduces a run.
class Random
{
public:
    virtual ~Random() = default;

    virtual double next() = 0; // uniform in [0, 1)

    // A uniform integer in [0, n); n must be positive.
    int below(int n);
};

// xoshiro256** seeded through splitmix64: fast, small state, and the same sequence for the same seed on every
// machine.
class SeededRandom final : public Random
{
public:
    explicit SeededRandom(std::uint64_t seed);

    // Seeds from std::random_device. The seed is kept, so a run that went wrong can be replayed with --seed.
    static SeededRandom fromOs();

    double next() override;
    std::uint64_t nextU64();
    std::uint64_t seed() const { return m_seed; }

    // The generator's words: what a replay keeps of a run's random source at a game's start, to set it back there.
    using State = std::array<std::uint64_t, 4>;
    const State& state() const { return m_state; }
    void setState(const State& state) { m_state = state; }

private:
    std::array<std::uint64_t, 4> m_state;
    std::uint64_t m_seed;
};

} // namespace zb
