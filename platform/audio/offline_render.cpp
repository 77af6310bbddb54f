/*
 * Renders an AudioGraph without a device and writes the result as a stereo WAV file. The
 * renderOffline functions append frames to a RenderedAudio, either for a length or up to an
 * absolute time. WavFileWriter then needs the frame count at open, because the header holds it;
 * then any number of appends; then a finish that checks the count. writeWav runs all three steps
 * for one buffer.
 */
#include "platform/audio/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zb {

void renderOffline(AudioGraph& graph, double seconds, RenderedAudio& out)
{
    // Appends to what out already holds; negative seconds render nothing. 0.5 s at 48000 Hz is
    // 24000 frames, 48000 floats.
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
    // time counts from the first frame in out, so rising times extend it and a covered time
    // renders nothing. With 24000 frames held, time 1.0 at 48000 Hz renders 24000 more.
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

// WAV fields are little-endian, low byte first.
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

} // namespace

std::uint64_t maxWavFrames(WavEncoding encoding)
{
    // The RIFF size field is 32 bits and holds 36 plus the data bytes; a stereo frame takes 4
    // bytes as 16-bit PCM and 8 as float. For Pcm16: (4294967295 - 36) / 4 = 1073741814 frames.
    const std::uint64_t bytesPerFrame = encoding == WavEncoding::Pcm16 ? 4 : 8;
    return (0xFFFFFFFFull - 36) / bytesPerFrame;
}

bool WavFileWriter::fail(const std::string& message)
{
    // Once set, append and finish return false without writing.
    m_failed = true;
    m_error = message;
    std::fprintf(stderr, "[AUDIO] %s\n", message.c_str());
    return false;
}

bool WavFileWriter::open(const std::string& path, int sampleRate, WavEncoding encoding, std::uint64_t frames)
{
    m_encoding = encoding;
    m_expected = frames;
    m_written = 0;
    m_failed = false;
    if (frames > maxWavFrames(encoding))
        return fail("cannot write " + path + ": " + std::to_string(frames) + " frames do not fit in a WAV file");
    if (!m_file.open(path))
        return fail(m_file.error());

    const std::uint16_t channels = 2;
    const std::uint16_t bytesPerSample = encoding == WavEncoding::Pcm16 ? 2 : 4;
    // The frames bound checked above keeps this product, and 36 plus it, within 32 bits.
    const auto dataBytes = static_cast<std::uint32_t>(frames * channels * bytesPerSample);
    std::string header;
    header += "RIFF";
    put32(header, 36 + dataBytes);
    header += "WAVEfmt ";
    put32(header, 16);
    put16(header, encoding == WavEncoding::Pcm16 ? 1 : 3); // PCM or IEEE float
    put16(header, channels);
    put32(header, static_cast<std::uint32_t>(sampleRate));
    put32(header, static_cast<std::uint32_t>(sampleRate) * channels * bytesPerSample);
    put16(header, static_cast<std::uint16_t>(channels * bytesPerSample));
    put16(header, static_cast<std::uint16_t>(bytesPerSample * 8));
    header += "data";
    put32(header, dataBytes);
    return m_file.write(header) || fail(m_file.error());
}

bool WavFileWriter::append(std::span<const float> interleaved)
{
    if (m_failed)
        return false;
    const std::uint64_t frames = interleaved.size() / 2;
    // More frames than announced in open are refused before anything is written.
    if (m_written + frames > m_expected)
        return fail("more sound than announced for the WAV file");
    m_buffer.clear();
    for (const float sample : interleaved) {
        if (m_encoding == WavEncoding::Pcm16) {
            // Clipped, then scaled by 32767, so -1 and 1 become -32767 and 32767.
            const float clipped = std::clamp(sample, -1.0f, 1.0f);
            const auto v = static_cast<std::int16_t>(std::lrint(clipped * 32767.0f));
            put16(m_buffer, static_cast<std::uint16_t>(v));
        } else {
            std::uint32_t bits = 0;
            // A float is written as its in-memory bit pattern, low byte first.
            std::memcpy(&bits, &sample, sizeof bits);
            put32(m_buffer, bits);
        }
    }
    m_written += frames;
    return m_file.write(m_buffer) || fail(m_file.error());
}

bool WavFileWriter::finish()
{
    if (m_failed)
        return false;
    // A short file would contradict the sizes in its header, so it is reported instead of
    // committed.
    if (m_written != m_expected)
        return fail("the WAV file got " + std::to_string(m_written) + " of " + std::to_string(m_expected) + " frames");
    return m_file.commit() || fail(m_file.error());
}

bool writeWav(const std::string& path, const RenderedAudio& audio, WavEncoding encoding, std::string* error)
{
    WavFileWriter wav;
    // Stops at the first failing step; the writer keeps that step's message for *error.
    if (wav.open(path, audio.sampleRate, encoding, audio.frames()) && wav.append(audio.samples) && wav.finish())
        return true;
    if (error)
        *error = wav.error();
    return false;
}

} // namespace zb
