#pragma once

#include <cstddef>
#include <vector>

namespace zb {

// Decoded or generated sample frames, one plane per channel. A buffer source reads it without copying, so it must
// stay alive and unchanged while a voice plays it (the graph keeps a reference for exactly that long).
struct AudioBuffer
{
    int channels = 1; // 1 (mono) or 2 (stereo: left, right)
    int sampleRate = 48000; // frames per second; buffer sources play it at the graph's rate, unresampled
    std::size_t frames = 0; // per channel
    std::vector<float> samples; // planar: channel c starts at c * frames

    const float* channel(int c) const { return samples.data() + static_cast<std::size_t>(c) * frames; }
    float* channel(int c) { return samples.data() + static_cast<std::size_t>(c) * frames; }
    double duration() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; } // s
};

} // namespace zb
