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
    std::string bloomDownsample; // u_texture: the game frame; u_resolution: half the spacing of the four taps
    std::string bloomDownsampleHalf; // the same in one tap, for a bloom image of exactly half the game frame's size
    std::string blur; // u_texture: a bloom image; u_direction: (1, 0) or (0, 1); u_resolution: the bloom size
    std::string blurLight; // the same in five bilinear reads, a shade dimmer in the faint tail
    // u_texture, u_bloom, u_prevFrame, u_resolution, u_time, u_phosphorDecay, u_flicker (compositeFlicker)
    std::string vectorComposite;
    std::string vectorCompositeFocused; // the same, for pixels whose curved position lies within the focus disc
    std::string vectorCompositeLight; // the same with a cheaper defocus and fringes, for the light quality level
    // u_texture, u_resolution, u_time, u_origin (the output's first pixel in the target), u_timeTerms (crtTimeTerms)
    std::string crt;
};

// Terms of the programs that change only with the time, worked out once a frame instead of in every pixel.
float compositeFlicker(double timeSec); // 1 + sin(T x 8.3) x 0.008 + sin(T x 17.1) x 0.004
struct CrtTimeTerms
{
    float jitterSeed; // floor(T x 12) x 7.13
    float field; // mod(floor(T x 30), 2)
    float bandDrift; // T x 0.08
    float flicker; // (sin(T x 13.7) x 0.5 + sin(T x 7.3) x 0.3 + sin(T x 23.1) x 0.2) x 0.08
};
// With reduceFlashing the display's noise and jitter are renewed three times a second instead of at every frame
// or 12 times a second, the interlace fields stop swapping and the mains flicker stops; the rolling band drifts on.
CrtTimeTerms crtTimeTerms(double timeSec, bool reduceFlashing = false);
// The time the programs' noise is drawn from: the time itself, or held for a third of a second while flashing is
// reduced, so the grain still looks alive without changing every frame.
double noiseTime(double timeSec, bool reduceFlashing);
inline constexpr double REDUCED_NOISE_RATE = 3; // renewals a second while flashing is reduced

// The focus disc: where the composite's defocus radius (6 |q - 0.5|^2) stays under 0.3, on the curved position q.
// Its radius in image coordinates before the curvature (uv - 0.5), so that a polygon inside it can be drawn with
// the FOCUSED program. The fringes vanish there too (they start at |q - 0.5|^2 = 0.0625).
double focusDiscRadius();

const OverlayProgramSources& overlayProgramSources();

} // namespace zb
