#include "platform/image/image.h"

#include <climits>
#include <cstring>

// Our own copy of the decoder with internal linkage, PNG only: the same code in every build (desktop and browser),
// and no clash with the system's stb library that other folders link.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wcomma"
#pragma GCC diagnostic ignored "-Wcast-qual"
#endif
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace zb {

std::optional<ImagePixels> decodePng(std::span<const std::uint8_t> bytes, std::string* error)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        if (error)
            *error = bytes.empty() ? "no image data" : "image data too large";
        return std::nullopt;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels
        = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) {
        if (error)
            *error = std::string("not a readable PNG (") + stbi_failure_reason() + ")";
        return std::nullopt;
    }
    ImagePixels image;
    image.width = width;
    image.height = height;
    image.rgba.assign(pixels, pixels + image.byteCount());
    stbi_image_free(pixels);
    return image;
}

} // namespace zb
