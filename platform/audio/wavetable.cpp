/*
 * Builds band-limited single-cycle tables by adding Fourier partials onto one shared sine table,
 * and picks the table for a frequency. partialLimits fixes how many partials each table holds; the
 * constructor sums partials cumulatively per waveform, copying the running sum out at each limit.
 * tableIndex turns a frequency into a partial count, then into a table. The bank is a
 * function-local static, so concurrent first calls wait for one construction.
 */
#include "platform/audio/wavetable.h"

#include "platform/base/background.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zb {

namespace {

// Partial limits about a quarter of an octave apart: fine enough that a sweep never loses much more than the
// top fifth of the audible band, coarse enough to keep the bank small.
std::vector<int> partialLimits()
{
    // Every count up to 8, then steps of 2^(1/4) from 8: 9.51 gives 9, 11.31 gives 11, 13.45 gives
    // 13; a step that truncates to the last count is skipped.
    std::vector<int> limits = { 0 };
    for (int n = 1; n <= 8; ++n)
        limits.push_back(n);
    double next = 8;
    while (true) {
        next *= 1.1892071150027210667; // 2^(1/4)
        const int n = static_cast<int>(next);
        if (n >= WavetableBank::MAX_PARTIALS)
            break;
        if (n > limits.back())
            limits.push_back(n);
    }
    // The last table holds every partial below SIZE / 2.
    limits.push_back(WavetableBank::MAX_PARTIALS);
    return limits;
}

double coefficient(Waveform waveform, int n)
{
    const double pi = std::numbers::pi;
    switch (waveform) {
    case Waveform::Sine:
        return n == 1 ? 1.0 : 0.0;
    case Waveform::Square:
        return (n % 2 == 1) ? 4.0 / (pi * n) : 0.0;
    case Waveform::Sawtooth:
        return ((n % 2 == 1) ? 2.0 : -2.0) / (pi * n);
    case Waveform::Triangle:
        if (n % 2 == 0)
            return 0.0;
        return ((n % 4 == 1) ? 8.0 : -8.0) / (pi * pi * n * n);
    }
    return 0.0;
}

} // namespace

const WavetableBank& WavetableBank::instance()
{
    static const WavetableBank bank;
    return bank;
}

void WavetableBank::prepareInBackground()
{
    // Nobody takes the result: instance() is what the audio thread asks for.
    BackgroundResult<bool>::start([] {
        static_cast<void>(instance());
        return true;
    });
}

WavetableBank::WavetableBank()
    : m_limits(partialLimits())
{
    // One forward pass suffices because m_limits rises.
    for (int n = 0, index = 0; n <= MAX_PARTIALS; ++n) {
        while (index + 1 < static_cast<int>(m_limits.size()) && m_limits[index + 1] <= n)
            ++index;
        m_indexForPartials[n] = index;
    }

    std::vector<double> sine(SIZE);
    for (int i = 0; i < SIZE; ++i)
        sine[i] = std::sin(2.0 * std::numbers::pi * i / SIZE);

    const std::size_t stride = SIZE + 1;
    for (Waveform waveform : { Waveform::Sine, Waveform::Square, Waveform::Sawtooth, Waveform::Triangle }) {
        std::vector<float>& tables = m_tables[static_cast<int>(waveform)];
        // Table 0 is left all zero: the silent table.
        tables.assign(stride * m_limits.size(), 0.0f);
        std::vector<double> sum(SIZE, 0.0);
        int partial = 1;
        // The running sum carries over, so table t adds only the partials above m_limits[t - 1].
        for (std::size_t t = 1; t < m_limits.size(); ++t) {
            for (; partial <= m_limits[t]; ++partial) {
                const double b = coefficient(waveform, partial);
                if (b == 0)
                    continue;
                // sin(2 pi n i / SIZE) is exactly the base table at (n i) mod SIZE.
                for (int i = 0; i < SIZE; ++i)
                    sum[i] += b * sine[static_cast<std::size_t>(partial) * i % SIZE];
            }
            std::transform(sum.begin(), sum.end(), tables.begin() + static_cast<std::ptrdiff_t>(t * stride),
                [](double v) { return static_cast<float>(v); });
        }
        const float* fullest = tables.data() + (m_limits.size() - 1) * stride;
        float peak = 0;
        for (int i = 0; i < SIZE; ++i)
            peak = std::max(peak, std::abs(fullest[i]));
        // Every table of a shape is divided by the fullest table's peak, so tables of one shape
        // keep their levels relative to each other; the silent table stays zero.
        for (std::size_t t = 0; t < m_limits.size(); ++t) {
            float* table = tables.data() + t * stride;
            for (int i = 0; i < SIZE; ++i)
                table[i] /= peak;
            table[SIZE] = table[0];
        }
    }
}

int WavetableBank::tableIndex(double maxFrequency, double sampleRate) const
{
    const double f = std::abs(maxFrequency);
    if (f <= 0)
        return static_cast<int>(m_limits.size()) - 1;
    // Partial n is allowed when n * f < sampleRate / 2.
    const double room = sampleRate * 0.5 / f;
    // More room than the fullest table needs picks that table: 48000 Hz and 10 Hz give room 2400.
    if (room > MAX_PARTIALS + 1)
        return static_cast<int>(m_limits.size()) - 1;
    // The largest n strictly below room: 48000 Hz and 1000 Hz give room 24 and 23 partials, since
    // partial 24 would sit exactly at half the rate. At or above half the rate, room is at most 1
    // and the silent table results.
    const int partials = static_cast<int>(std::ceil(room)) - 1;
    return m_indexForPartials[std::clamp(partials, 0, MAX_PARTIALS)];
}

const float* WavetableBank::table(Waveform waveform, double maxFrequency, double sampleRate) const
{
    const std::size_t stride = SIZE + 1;
    return m_tables[static_cast<int>(waveform)].data()
        + static_cast<std::size_t>(tableIndex(maxFrequency, sampleRate)) * stride;
}

int WavetableBank::partialsFor(double maxFrequency, double sampleRate) const
{
    return m_limits[static_cast<std::size_t>(tableIndex(maxFrequency, sampleRate))];
}

} // namespace zb
