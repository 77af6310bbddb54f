// Writes the game's wordmark picture: make_logo OUTPUT.png

#include "tools/make_logo/logo_builder.h"

#include <cstdio>
#include <stb_image_write.h>

// Renders the wordmark with drawLogo and writes it as an RGBA PNG to the single path given, rows
// packed at width times four bytes; exits 2 on wrong arguments, 1 when writing fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_logo OUTPUT.png\n");
        return 2;
    }
    const zb::ImagePixels logo = zb::logo::drawLogo();
    if (!stbi_write_png(argv[1], logo.width, logo.height, 4, logo.rgba.data(), logo.width * 4)) {
        std::fprintf(stderr, "make_logo: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("make_logo: %s, %d x %d px\n", argv[1], logo.width, logo.height);
    return 0;
}
