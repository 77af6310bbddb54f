#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zb {

// Writes 8-bit RGBA pixels, top row first (as Renderer::readPixels gives them), to a PNG file. False, with the
// reason in *error and a tagged log line, when the sizes do not match the pixels or the file cannot be written.
bool writePng(
    const std::string& path, int width, int height, std::span<const std::uint8_t> rgba, std::string* error = nullptr);

} // namespace zb
