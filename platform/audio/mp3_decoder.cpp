/*
 * Decodes a whole MPEG audio file with libmpg123 into a planar float AudioBuffer. The bytes are
 * fed in one piece, decoded frame by frame into an interleaved vector, and then split into one
 * plane per channel. A file on disk is first read wholly into memory, and each failure goes
 * through fail, which logs it and fills *error.
 */
#include "platform/audio/mp3_decoder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mpg123.h>
#include <mutex>
#include <vector>

namespace zb {

namespace {

std::optional<Mp3Audio> fail(std::string* error, const std::string& message)
{
    std::fprintf(stderr, "[AUDIO] %s\n", message.c_str());
    if (error)
        *error = message;
    return std::nullopt;
}

struct HandleDeleter
{
    // Runs on every return once the handle exists, early failures included.
    void operator()(mpg123_handle* h) const
    {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

} // namespace

std::optional<Mp3Audio> decodeMp3(std::span<const std::uint8_t> data, std::string* error)
{
    static std::once_flag initialised;
    // call_once keeps this to a single call even when several threads decode at once.
    std::call_once(initialised, [] { mpg123_init(); });

    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &status));
    if (!handle)
        return fail(error, std::string("mp3: cannot create a decoder: ") + mpg123_plain_strerror(status));
    mpg123_handle* mh = handle.get();
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Float output at whatever rate and channel count the file has.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // Every rate the library lists is allowed, but only as 32-bit float, so each decoded frame's
    // bytes can be read as floats below.
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(mh) != MPG123_OK)
        return fail(error, std::string("mp3: cannot open: ") + mpg123_strerror(mh));
    // All data goes in at once, so MPG123_NEED_MORE below means the input is used up.
    if (mpg123_feed(mh, data.data(), data.size()) != MPG123_OK)
        return fail(error, std::string("mp3: cannot read: ") + mpg123_strerror(mh));

    Mp3Audio audio;
    std::vector<float> interleaved;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    while (true) {
        off_t frameNumber = 0;
        unsigned char* bytes = nullptr;
        std::size_t size = 0;
        const int result = mpg123_decode_frame(mh, &frameNumber, &bytes, &size);
        if (result == MPG123_NEW_FORMAT) {
            // Only the last format reported is checked after the loop.
            mpg123_getformat(mh, &rate, &channels, &encoding);
            continue;
        }
        if (result == MPG123_NEED_MORE || result == MPG123_DONE)
            break;
        if (result != MPG123_OK)
            return fail(error, std::string("mp3: decoding failed: ") + mpg123_strerror(mh));
        ++audio.mpegFrames;
        const auto* samples = reinterpret_cast<const float*>(bytes);
        // size is in bytes; the floats are appended with channels interleaved.
        interleaved.insert(interleaved.end(), samples, samples + size / sizeof(float));
    }
    // No frames, or a format other than mono or stereo float, counts as no audio.
    if (audio.mpegFrames == 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
        return fail(error, "mp3: no audio frames in the data");

    AudioBuffer& buffer = audio.buffer;
    buffer.channels = channels;
    buffer.sampleRate = static_cast<int>(rate);
    buffer.frames = interleaved.size() / static_cast<std::size_t>(channels);
    buffer.samples.resize(buffer.frames * static_cast<std::size_t>(channels));
    // For stereo, plane 0 takes interleaved elements 0, 2, 4 and plane 1 takes 1, 3, 5.
    for (int c = 0; c < channels; ++c) {
        float* plane = buffer.channel(c);
        for (std::size_t f = 0; f < buffer.frames; ++f)
            plane[f] = interleaved[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    }
    return audio;
}

std::optional<Mp3Audio> decodeMp3File(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail(error, "mp3: cannot open " + path);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return decodeMp3(data, error);
}

} // namespace zb
