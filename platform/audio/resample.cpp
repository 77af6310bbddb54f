/*
 * Converts a buffer to another sample rate by reading each channel at fractional input positions
 * and interpolating between the two nearest input frames.
 */
#include "platform/audio/resample.h"

#include <algorithm>
#include <cmath>

namespace zb {

AudioBuffer resampleLinear(const AudioBuffer& buffer, int sampleRate)
{
    // A matching rate or an empty buffer comes back as a copy.
    if (buffer.sampleRate == sampleRate || buffer.frames == 0)
        return buffer;
    AudioBuffer out;
    out.channels = buffer.channels;
    out.sampleRate = sampleRate;
    // 44100 frames at 44100 Hz become 48000 frames at 48000 Hz.
    out.frames = static_cast<std::size_t>(
        std::llround(static_cast<double>(buffer.frames) * sampleRate / static_cast<double>(buffer.sampleRate)));
    out.samples.resize(out.frames * static_cast<std::size_t>(out.channels));
    const double step = static_cast<double>(buffer.sampleRate) / sampleRate;
    for (int c = 0; c < buffer.channels; ++c) {
        const float* in = buffer.channel(c);
        float* dst = out.channel(c);
        for (std::size_t f = 0; f < out.frames; ++f) {
            const double x = static_cast<double>(f) * step;
            const auto i = static_cast<std::size_t>(x);
            const double frac = x - static_cast<double>(i);
            // Clamping to the last frame repeats it for positions past the end.
            const float a = in[std::min(i, buffer.frames - 1)];
            const float b = in[std::min(i + 1, buffer.frames - 1)];
            dst[f] = static_cast<float>(a + (b - a) * frac);
        }
    }
    return out;
}

} // namespace zb
