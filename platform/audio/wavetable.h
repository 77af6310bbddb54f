#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zb {

enum class Waveform : std::uint8_t { Sine, Square, Sawtooth, Triangle };

// Single-cycle tables of the four standard waveforms, each summed from its Fourier series with only the partials a
// given frequency can carry below half the sample rate, so an oscillator reading the right table cannot alias.
// The series are the usual ones (square: odd partials 4/(n pi); sawtooth: 2/(n pi) with alternating sign;
// triangle: odd partials 8/(n pi)^2 with alternating sign), scaled so that the fullest table of each shape peaks
// at 1. Built once per process on first use; read-only afterwards, so any thread may read it.
class WavetableBank
{
public:
    static constexpr int SIZE_LOG2 = 12;
    static constexpr int SIZE = 1 << SIZE_LOG2; // samples per cycle; each table has one more, a copy of the first
    static constexpr int MAX_PARTIALS = SIZE / 2 - 1;

    static const WavetableBank& instance();
    // Builds the bank on a background thread (see BackgroundResult), so the first sound finds it made; it takes a
    // thirtieth of a second, which a program's start has better uses for. A first use before it is done waits.
    static void prepareInBackground();

    // The table for a waveform whose highest frequency over the next stretch is maxFrequency (Hz, sign ignored):
    // every partial it holds lies below sampleRate / 2. A frequency at or above that reads a silent table.
    const float* table(Waveform waveform, double maxFrequency, double sampleRate) const;

    // The number of partials (harmonic numbers counted, present or not) of the table chosen for maxFrequency.
    int partialsFor(double maxFrequency, double sampleRate) const;

private:
    WavetableBank();

    int tableIndex(double maxFrequency, double sampleRate) const;

    std::vector<int> m_limits; // partial count of each table, rising; m_limits[0] == 0 is the silent table
    std::array<int, MAX_PARTIALS + 1> m_indexForPartials {}; // largest table whose limit does not exceed n
    std::array<std::vector<float>, 4> m_tables; // per waveform: m_limits.size() tables of SIZE + 1 samples
};

} // namespace zb
