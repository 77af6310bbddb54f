// The MP3 decoder: the intro music is ours, but the decoder takes any bytes, so a damaged or replaced file must
// give audio or a reason, never a crash.

#include "fuzz/fuzz_check.h"
#include "platform/audio/mp3_decoder.h"
#include "platform/audio/resample.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::optional<zb::Mp3Audio> decoded = zb::decodeMp3(std::span(data, size), &error);
    if (!decoded) {
        ZB_FUZZ_CHECK(!error.empty());
        return 0;
    }
    const zb::AudioBuffer& buffer = decoded->buffer;
    ZB_FUZZ_CHECK(buffer.sampleRate > 0);
    ZB_FUZZ_CHECK(buffer.channels >= 1 && buffer.channels <= 2);
    ZB_FUZZ_CHECK(buffer.samples.size() == buffer.frames * static_cast<std::size_t>(buffer.channels));
    // Short buffers only: resampling a long one is slow without telling anything new.
    if (buffer.frames < 48000) {
        const zb::AudioBuffer resampled = zb::resampleLinear(buffer, 48000);
        // An empty buffer comes back as it is: there is nothing to play at any rate.
        ZB_FUZZ_CHECK(resampled.frames == 0 || resampled.sampleRate == 48000);
        ZB_FUZZ_CHECK(resampled.samples.size() == resampled.frames * static_cast<std::size_t>(resampled.channels));
    }
    return 0;
}
