// The browser build has no MPEG audio decoder of its own: the page decodes the music with the browser's and hands
// the samples over. Decoding here fails the way undecodable data does.

#include "platform/audio/mp3_decoder.h"

#include <cstdio>

namespace zb {

namespace {

std::optional<Mp3Audio> unavailable(std::string* error)
{
    const std::string message = "mp3: no decoder in this build";
    std::fprintf(stderr, "[AUDIO] %s\n", message.c_str());
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<Mp3Audio> decodeMp3(std::span<const std::uint8_t>, std::string* error)
{
    return unavailable(error);
}

std::optional<Mp3Audio> decodeMp3File(const std::string&, std::string* error)
{
    return unavailable(error);
}

} // namespace zb
