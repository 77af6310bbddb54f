#include "platform/render/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    if (width <= 0 || height <= 0)
        return fail(error,
            "cannot write " + path + ": the image is " + std::to_string(width) + " x " + std::to_string(height)
                + " px");
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() != expected)
        return fail(error,
            "cannot write " + path + ": " + std::to_string(rgba.size()) + " bytes given for " + std::to_string(width)
                + " x " + std::to_string(height) + " RGBA px (" + std::to_string(expected) + " bytes)");
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        const int cause = errno;
        return fail(error, "cannot write " + path + ": " + (cause ? std::strerror(cause) : "PNG encoding failed"));
    }
    return true;
}

} // namespace zb
