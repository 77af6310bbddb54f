/*
 * Checks an RGBA buffer against its stated size, encodes it as PNG in memory with stb_image_write
 * and passes the bytes to replaceFileContents. Each failure logs a tagged line and fills *error
 * when given.
 */
#include "platform/render/png_writer.h"

#include "platform/store/replacing_file.h"

#include <cstdio>
#include <stb_image_write.h>

namespace zb {
namespace {

bool fail(std::string* error, const std::string& message)
{
    std::fprintf(stderr, "[RENDER] %s\n", message.c_str());
    if (error)
        *error = message;
    return false;
}

} // namespace

bool writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba, std::string* error)
{
    // Rejecting non-positive sizes first keeps the size_t casts below from seeing a negative.
    if (width <= 0 || height <= 0)
        return fail(error,
            "cannot write " + path + ": the image is " + std::to_string(width) + " x " + std::to_string(height)
                + " px");
    // Computed in size_t so large frames do not overflow int; 2 x 3 px expects 24 bytes.
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() != expected)
        return fail(error,
            "cannot write " + path + ": " + std::to_string(rgba.size()) + " bytes given for " + std::to_string(width)
                + " x " + std::to_string(height) + " RGBA px (" + std::to_string(expected) + " bytes)");
    // Encoded in memory first, so the file is written through one checked path and a failed write leaves any old
    // picture whole.
    std::string encoded;
    // A lambda without captures converts to the plain function pointer the encoder needs; context
    // carries the string.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    // The stride of width * 4 bytes assumes tightly packed rows, top row first.
    if (!stbi_write_png_to_func(append, &encoded, width, height, 4, rgba.data(), width * 4))
        return fail(error, "cannot write " + path + ": PNG encoding failed");
    std::string writeError;
    if (!replaceFileContents(path, encoded, &writeError))
        return fail(error, writeError);
    return true;
}

} // namespace zb
