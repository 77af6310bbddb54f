#include "platform/audio/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace zb {

void renderOffline(AudioGraph& graph, double seconds, RenderedAudio& out)
{
    const auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * graph.sampleRate()));
    out.sampleRate = graph.sampleRate();
    const std::size_t at = out.samples.size();
    out.samples.resize(at + frames * AudioGraph::CHANNELS);
    graph.render(out.samples.data() + at, frames);
}

RenderedAudio renderOffline(AudioGraph& graph, double seconds)
{
    RenderedAudio out;
    renderOffline(graph, seconds, out);
    return out;
}

void renderOfflineUntil(AudioGraph& graph, double time, RenderedAudio& out)
{
    const auto target = static_cast<std::size_t>(std::llround(std::max(0.0, time) * graph.sampleRate()));
    if (target <= out.frames())
        return;
    out.sampleRate = graph.sampleRate();
    const std::size_t frames = target - out.frames();
    const std::size_t at = out.samples.size();
    out.samples.resize(at + frames * AudioGraph::CHANNELS);
    graph.render(out.samples.data() + at, frames);
}

namespace {

void put16(std::string& s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool fail(std::string* error, const std::string& message)
{
    std::fprintf(stderr, "[AUDIO] %s\n", message.c_str());
    if (error)
        *error = message;
    return false;
}

} // namespace

bool writeWav(const std::string& path, const RenderedAudio& audio, WavEncoding encoding, std::string* error)
{
    const std::uint16_t channels = 2;
    const std::uint16_t bytesPerSample = encoding == WavEncoding::Pcm16 ? 2 : 4;
    const std::uint64_t dataBytes = std::uint64_t(audio.samples.size()) * bytesPerSample;
    if (dataBytes > 0xFFFFFFFFull - 64)
        return fail(error, "WAV file too long: " + path);

    std::string data;
    data.reserve(static_cast<std::size_t>(dataBytes) + 64);
    data += "RIFF";
    put32(data, static_cast<std::uint32_t>(36 + dataBytes));
    data += "WAVEfmt ";
    put32(data, 16);
    put16(data, encoding == WavEncoding::Pcm16 ? 1 : 3); // PCM or IEEE float
    put16(data, channels);
    put32(data, static_cast<std::uint32_t>(audio.sampleRate));
    put32(data, static_cast<std::uint32_t>(audio.sampleRate) * channels * bytesPerSample);
    put16(data, static_cast<std::uint16_t>(channels * bytesPerSample));
    put16(data, static_cast<std::uint16_t>(bytesPerSample * 8));
    data += "data";
    put32(data, static_cast<std::uint32_t>(dataBytes));
    for (float sample : audio.samples) {
        if (encoding == WavEncoding::Pcm16) {
            const float clipped = std::clamp(sample, -1.0f, 1.0f);
            const auto v = static_cast<std::int16_t>(std::lrint(clipped * 32767.0f));
            put16(data, static_cast<std::uint16_t>(v));
        } else {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &sample, sizeof bits);
            put32(data, bits);
        }
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return fail(error, "cannot open " + path + " for writing");
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    file.close();
    if (!file)
        return fail(error, "cannot write " + path);
    return true;
}

} // namespace zb
