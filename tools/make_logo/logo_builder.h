#pragma once

#include "platform/image/image.h"

// The game's wordmark: "ZENOBLAST" in white outline letters on transparency, drawn from the stroke font's glyphs.
// Every stroke is thickened into a rounded band; the picture is the outline of the union of a word's bands, with
// a swept bar beneath, antialiased by the exact distance to the band's edge.

namespace zb::logo {

inline constexpr int WIDTH = 2752; // px
inline constexpr int HEIGHT = 1536; // px

ImagePixels drawLogo();

} // namespace zb::logo
