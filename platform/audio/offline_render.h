#pragma once

#include "platform/audio/audio_graph.h"
#include "platform/store/replacing_file.h"

#include <cstddef>
#include <cstdint>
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

// The longest stereo sound, in frames, that one WAV file can hold: its sizes are 32-bit.
std::uint64_t maxWavFrames(WavEncoding encoding);

// A WAV file written block by block as the sound is rendered, so a long run never holds all of it in memory. The
// length is given up front (the header comes first and a pipe cannot be rewound); the file is put in place only by
// finish(), and only when exactly that many frames came.
class WavFileWriter
{
public:
    bool open(const std::string& path, int sampleRate, WavEncoding encoding, std::uint64_t frames);
    bool append(std::span<const float> interleaved);
    bool finish();

    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& message);

    ReplacingFile m_file;
    WavEncoding m_encoding = WavEncoding::Pcm16;
    std::uint64_t m_expected = 0; // frames
    std::uint64_t m_written = 0; // frames
    std::string m_buffer;
    std::string m_error;
    bool m_failed = false;
};

} // namespace zb
