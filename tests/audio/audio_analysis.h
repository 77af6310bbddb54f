#pragma once

#include "platform/audio/offline_render.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

// Measurements on rendered sound for the audio and sound-engine tests.

namespace zb::test {

inline std::size_t frameAt(const RenderedAudio& audio, double t)
{
    return static_cast<std::size_t>(std::llround(t * audio.sampleRate));
}

// Root mean square of the left channel over [from, to) seconds.
inline double rms(const RenderedAudio& audio, double from, double to)
{
    const std::size_t a = frameAt(audio, from), b = std::min(frameAt(audio, to), audio.frames());
    double sum = 0;
    for (std::size_t f = a; f < b; ++f)
        sum += double(audio.left(f)) * audio.left(f);
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

inline float peak(const RenderedAudio& audio, double from, double to)
{
    const std::size_t a = frameAt(audio, from), b = std::min(frameAt(audio, to), audio.frames());
    float p = 0;
    for (std::size_t f = a; f < b; ++f)
        p = std::max({ p, std::abs(audio.left(f)), std::abs(audio.right(f)) });
    return p;
}

// The time of the last frame that is not exactly zero on either channel; -1 for silence.
inline double lastSound(const RenderedAudio& audio)
{
    for (std::size_t f = audio.frames(); f-- > 0;)
        if (audio.left(f) != 0.0f || audio.right(f) != 0.0f)
            return double(f) / audio.sampleRate;
    return -1;
}

// The frequency (Hz) of the left channel around time t, from the two rising zero crossings that enclose t.
inline double frequencyAround(const RenderedAudio& audio, double t)
{
    const std::size_t at = frameAt(audio, t);
    auto crossing = [&](std::size_t f) { // rising crossing between f - 1 and f, at a fractional frame
        const double a = audio.left(f - 1), b = audio.left(f);
        return double(f - 1) + (-a) / (b - a);
    };
    auto rising = [&](std::size_t f) { return audio.left(f - 1) < 0.0f && audio.left(f) >= 0.0f; };
    std::size_t before = at, after = at + 1;
    while (before > 1 && !rising(before))
        --before;
    while (after < audio.frames() && !rising(after))
        ++after;
    if (before <= 1 || after >= audio.frames())
        return 0;
    return audio.sampleRate / (crossing(after) - crossing(before));
}

// Magnitude of the left channel's component at hz over [from, to), Hann-windowed, as an amplitude (a sine of
// amplitude A measures about A).
inline double toneAmplitude(const RenderedAudio& audio, double hz, double from, double to)
{
    const std::size_t a = frameAt(audio, from), b = std::min(frameAt(audio, to), audio.frames());
    const double n = double(b - a);
    std::complex<double> sum = 0;
    double windowSum = 0;
    for (std::size_t f = a; f < b; ++f) {
        const double x = double(f - a);
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * x / n);
        sum += w * double(audio.left(f)) * std::polar(1.0, -2 * std::numbers::pi * hz * double(f) / audio.sampleRate);
        windowSum += w;
    }
    return 2 * std::abs(sum) / windowSum;
}

// Magnitude spectrum of n samples (a power of two) from signal, Blackman-Harris windowed and scaled so that a sine
// of amplitude A peaks at about A. Bin k is at k * sampleRate / n.
inline std::vector<double> spectrum(const std::vector<float>& signal, std::size_t n)
{
    std::vector<std::complex<double>> x(n);
    double windowSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double p = 2 * std::numbers::pi * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        x[i] = w * double(signal[i]);
        windowSum += w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) { // bit reversal
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> magnitude(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        magnitude[k] = 2 * std::abs(x[k]) / windowSum;
    return magnitude;
}

inline std::vector<float> leftChannel(const RenderedAudio& audio, double from, std::size_t frames)
{
    std::vector<float> out(frames);
    const std::size_t a = frameAt(audio, from);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = audio.left(a + i);
    return out;
}

} // namespace zb::test
