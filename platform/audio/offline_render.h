#pragma once

#include "platform/audio/audio_graph.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zb {

// Rendered stereo audio, interleaved left, right.
struct RenderedAudio
{
    int sampleRate = 48000; // Hz
    std::vector<float> samples; // 2 per frame

    std::size_t frames() const { return samples.size() / 2; }
    float left(std::size_t frame) const { return samples[frame * 2]; }
    float right(std::size_t frame) const { return samples[frame * 2 + 1]; }
    double duration() const { return static_cast<double>(frames()) / sampleRate; } // s
};

// Renders the next round(seconds * sample rate) frames of the graph on the calling thread and appends them to out.
// The graph's clock advances with them. Use it only for a graph no device is playing.
void renderOffline(AudioGraph& graph, double seconds, RenderedAudio& out);
RenderedAudio renderOffline(AudioGraph& graph, double seconds);

// Renders until the graph's delivered frames reach round(time * sample rate): the headless runner calls it after
// every game frame with the total game time, so sounds land on the frame that asked for them.
void renderOfflineUntil(AudioGraph& graph, double time, RenderedAudio& out);

enum class WavEncoding { Pcm16, Float32 };

// Writes a RIFF WAVE file of interleaved stereo samples. Pcm16 clips to [-1, 1]. On failure answers false with the
// reason in *error and an "[AUDIO]" log line.
bool writeWav(const std::string& path, const RenderedAudio& audio, WavEncoding encoding, std::string* error);

} // namespace zb
