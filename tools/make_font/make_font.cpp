// Writes the "Hyperspace" TrueType font made from the game's stroke glyphs: make_font OUTPUT.ttf

#include "tools/make_font/stroke_font_builder.h"
#include "tools/make_font/truetype_writer.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_font OUTPUT.ttf\n");
        return 2;
    }
    // The outlines are built and the whole TrueType file is assembled in memory before anything is
    // written.
    const zb::font::FontDescription font = zb::font::hyperspaceFont();
    const std::vector<std::uint8_t> bytes = zb::font::writeTrueType(font);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open fails here too, so one check covers both opening and writing.
    if (!out.flush()) {
        std::fprintf(stderr, "make_font: cannot write %s\n", argv[1]);
        return 1;
    }
    // The count includes the empty .notdef glyph.
    std::printf("make_font: %s, %zu glyphs, %zu bytes\n", argv[1], font.glyphs.size(), bytes.size());
    return 0;
}
