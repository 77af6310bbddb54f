#pragma once

#include "platform/audio/audio_buffer.h"
#include "platform/audio/resample.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zb {

struct Mp3Audio
{
    AudioBuffer buffer; // float samples at the file's own rate and channel count
    int mpegFrames = 0; // audio frames decoded; a leading information frame is not one
};

// Decodes a whole MPEG audio file with libmpg123, gaplessly (the encoder's delay and padding, as its information
// frame gives them, are dropped). Null, with the reason in *error and an "[AUDIO]" log line, for data that holds
// no decodable audio.
std::optional<Mp3Audio> decodeMp3(std::span<const std::uint8_t> data, std::string* error);
std::optional<Mp3Audio> decodeMp3File(const std::string& path, std::string* error);

} // namespace zb
