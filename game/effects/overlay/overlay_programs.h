#pragma once

#include <string>

namespace zb {

// The overlay's GLSL ES 1.00 sources. Every program shares one vertex stage over the full-screen quad (attributes
// a_position at location 0 and a_texCoord at 1, handing v_texCoord on) and computes at medium precision.
//
// Fragment stages work in image coordinates: (0, 0) is the picture's top-left corner and v grows downwards, which
// is how v_texCoord runs over the quad. The game frame is stored top row first and is sampled at image
// coordinates as they are; the overlay's own framebuffer images are stored bottom row first, so every read of
// one flips v. That way each image is addressed the same way and the history is read where it was written.
struct OverlayProgramSources
{
    std::string vertex;
    std::string passthrough; // u_texture: a framebuffer image, copied upright
    std::string bloomDownsample; // u_texture: the game frame; u_resolution: its size
    std::string blur; // u_texture: a bloom image; u_direction: (1, 0) or (0, 1); u_resolution: the bloom size
    std::string vectorComposite; // u_texture, u_bloom, u_prevFrame, u_resolution, u_time, u_phosphorDecay
    std::string crt; // u_texture, u_resolution, u_time, u_origin (the output's first pixel in the target)
};

const OverlayProgramSources& overlayProgramSources();

} // namespace zb
