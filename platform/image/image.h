#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zb {

// A decoded picture: 8-bit RGBA with straight (not premultiplied) alpha, top row first.
struct ImagePixels
{
    int width = 0; // px
    int height = 0; // px
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    std::size_t byteCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }
};

// Decodes a PNG file's bytes (any bit depth and colour type) to RGBA. nullopt, with the reason in *error, for
// bytes that are not a PNG the decoder can read.
std::optional<ImagePixels> decodePng(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

} // namespace zb
