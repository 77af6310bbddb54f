#include "host/overlay/overlay_programs.h"

#include <cmath>

namespace zb {
namespace {

constexpr const char* kVertex = R"(#version 100
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main()
{
    v_texCoord = a_texCoord;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// Shared by the fragment stages. GLSL leaves smoothstep undefined for a falling edge (edge0 > edge1), so
// falling edges are written as 1 - smoothstep of the rising one, which is the same curve.
//
// High precision where the GPU has it: at medium precision (16-bit floats on Mesa and on mobile GPUs) a
// position of 0.45 is off by up to 0.0002, which moves a scanline's centre by a twentieth of a scanline at
// random from row to row, and a time of a few hundred seconds loses the fractions that drive flicker and noise.
constexpr const char* kFragmentPrelude = R"(#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec2 v_texCoord;

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

float hash(vec2 p, float t)
{
    return fract(sin((p.x + t) * 12.9898 + (p.y + t) * 78.233) * 43758.5453);
}

float hash2(vec2 p)
{
    return fract(sin(p.x * 127.1 + p.y * 311.7) * 43758.5453);
}

// Barrel distortion of the tube face.
vec2 curveUV(vec2 uv)
{
    vec2 c = uv * 2.0 - 1.0;
    c *= 1.0 + dot(c, c) * 0.04;
    return c * 0.5 + 0.5;
}

// Signed distance to the rounded tube face: negative inside.
float roundedRectSDF(vec2 uv, vec2 s, float r)
{
    vec2 d = abs(uv - 0.5) * 2.0 - s + r;
    return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - r;
}

// A framebuffer image is stored bottom row first: this is where image position p lies in its texture.
vec2 framebufferCoord(vec2 p)
{
    return vec2(p.x, 1.0 - p.y);
}
)";

constexpr const char* kPassthrough = R"(
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = vec4(texture2D(u_texture, framebufferCoord(v_texCoord)).rgb, 1.0);
}
)";

// Half resolution: the mean of four taps half a source texel apart covers the 2 x 2 block, then a soft knee
// keeps dim pixels out of the glow and passes everything from luma 0.4 whole.
//
// When the bloom image is exactly half the game frame, every output pixel sits on the corner shared by its 2 x 2
// block, so one bilinear tap there is that same mean (ONE_TAP).
constexpr const char* kBloomDownsample = R"(
uniform sampler2D u_texture;
uniform vec2 u_resolution;
void main()
{
    vec2 uv = v_texCoord;
#ifdef ONE_TAP
    vec3 colour = texture2D(u_texture, uv).rgb;
#else
    vec2 h = 0.5 / u_resolution;
    vec3 colour = (texture2D(u_texture, uv + vec2(-h.x, -h.y)).rgb + texture2D(u_texture, uv + vec2(h.x, -h.y)).rgb
                   + texture2D(u_texture, uv + vec2(-h.x, h.y)).rgb + texture2D(u_texture, uv + vec2(h.x, h.y)).rgb)
        * 0.25;
#endif
    float l = luma(colour);
    float soft = clamp((l - 0.15 + 0.25) / 0.5, 0.0, 1.0);
    soft *= soft;
    float contribution = max(soft, step(0.40, l));
    gl_FragColor = vec4(colour * contribution, 1.0);
}
)";

// One axis of a 9-tap Gaussian (weights 0.2270, 0.1945, 0.1216, 0.0540, 0.0162); run once across and once down.
//
// PAIRED, for the light level: every tap lands on a texel centre, so each pair of neighbours (1 and 2, 3 and 4)
// can be one bilinear tap between them at the weights' centre of mass carrying their summed weight, five reads
// for nine. Not for the full level: the GPU's bilinear weights are coarse (8 bits, truncated), which dims the
// glow's faint tail by a few levels.
constexpr const char* kBlur = R"(
uniform sampler2D u_texture;
uniform vec2 u_resolution;
uniform vec2 u_direction;
vec3 tap(vec2 p)
{
    return texture2D(u_texture, framebufferCoord(p)).rgb;
}
void main()
{
    vec2 stepSize = u_direction / u_resolution;
    vec2 uv = v_texCoord;
    vec3 sum = tap(uv) * 0.2270;
#ifdef PAIRED
    vec2 near = stepSize * 1.3846884; // (1 x 0.1945 + 2 x 0.1216) / 0.3161
    vec2 far = stepSize * 3.2307692; // (3 x 0.0540 + 4 x 0.0162) / 0.0702
    sum += (tap(uv + near) + tap(uv - near)) * 0.3161;
    sum += (tap(uv + far) + tap(uv - far)) * 0.0702;
#else
    sum += (tap(uv + stepSize) + tap(uv - stepSize)) * 0.1945;
    sum += (tap(uv + 2.0 * stepSize) + tap(uv - 2.0 * stepSize)) * 0.1216;
    sum += (tap(uv + 3.0 * stepSize) + tap(uv - 3.0 * stepSize)) * 0.0540;
    sum += (tap(uv + 4.0 * stepSize) + tap(uv - 4.0 * stepSize)) * 0.0162;
#endif
    gl_FragColor = vec4(sum, 1.0);
}
)";

// The composite is drawn over the picture in two parts (see GlShaderOverlay): FOCUSED marks the disc around the
// middle where the beam is sharp and the fringes are nil, so its pixels take one read of the game frame instead of
// thirteen. LIGHT is the cheaper level for slow machines: a five-tap defocus whose two radial taps also serve as the
// fringe reads.
constexpr const char* kVectorComposite = R"(
uniform sampler2D u_texture;
uniform sampler2D u_bloom;
uniform sampler2D u_prevFrame;
uniform vec2 u_resolution;
uniform float u_time;
uniform float u_phosphorDecay;
uniform float u_flicker; // the whole picture's brightness wobble at u_time, worked out once a frame

const vec2 SOURCE_TEXEL = vec2(1.0 / 768.0, 1.0 / 672.0);

// Towards the phosphor's blues: grey and green turn blue (white-hot when bright), cyan is kept and lifted, other
// colours keep their hue, a little bluer and more saturated.
vec3 vectorColorGrade(vec3 src)
{
    float l = luma(src);
    if (l < 0.01)
        return vec3(0.0);
    float hi = max(max(src.r, src.g), src.b);
    float lo = min(min(src.r, src.g), src.b);
    float sat = (hi - lo) / (hi + 1e-10);
    float e = pow(l, 1.1);
    if (sat < 0.12) {
        // smoothstep is 0 up to 0.4: no test needed before the white-hot blend.
        float hot = smoothstep(0.4, 1.0, e);
        return vec3(mix(0.3 * e, e, hot), mix(0.85 * e, e, hot), e);
    }
    if (src.g > 1.15 * src.r && src.g > src.b) {
        float hot = max(e - 0.8, 0.0) / 0.2;
        return vec3(0.3 * e + 0.5 * hot, 0.85 * e + 0.1 * hot, e);
    }
    if (src.g > 1.5 * src.r && src.b > 1.5 * src.r && src.b / (src.g + 0.001) > 0.78) {
        vec3 c = src;
        c.r *= 0.85;
        c.b = mix(c.b, c.b * 1.1, 0.3);
        return c * 1.1;
    }
    vec3 t = mix(src, src * vec3(0.85, 0.9, 1.15), 0.12);
    float gray = luma(t);
    return mix(vec3(gray), t, 1.15);
}

#ifndef FOCUSED
// luma(vectorColorGrade(src)) without the colour: luma is linear and weighs (1, 1, 1) as 1, so the last case's
// saturation boost leaves its brightness alone.
float gradedLuma(vec3 src)
{
    float l = luma(src);
    if (l < 0.01)
        return 0.0;
    float hi = max(max(src.r, src.g), src.b);
    float lo = min(min(src.r, src.g), src.b);
    float sat = (hi - lo) / (hi + 1e-10);
    float e = pow(l, 1.1);
    if (sat < 0.12) {
        float hot = smoothstep(0.4, 1.0, e);
        return luma(vec3(mix(0.3 * e, e, hot), mix(0.85 * e, e, hot), e));
    }
    if (src.g > 1.15 * src.r && src.g > src.b) {
        float hot = max(e - 0.8, 0.0) / 0.2;
        return luma(vec3(0.3 * e + 0.5 * hot, 0.85 * e + 0.1 * hot, e));
    }
    if (src.g > 1.5 * src.r && src.b > 1.5 * src.r && src.b / (src.g + 0.001) > 0.78)
        return luma(vec3(src.r * 0.85, src.g, mix(src.b, src.b * 1.1, 0.3)) * 1.1);
    return luma(mix(src, src * vec3(0.85, 0.9, 1.15), 0.12));
}
#endif

// Reads of the game frame need no clamping to [0, 1]: its edges are clamped, which gives the same texels.
vec3 source(vec2 p)
{
    return texture2D(u_texture, p).rgb;
}

void main()
{
    vec2 uv = v_texCoord;
    float cd = roundedRectSDF(uv, vec2(0.96, 0.96), 0.14);
    if (cd > 0.005) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    float cornerMask = 1.0 - smoothstep(-0.003, 0.005, cd);

    vec2 q = curveUV(uv);
    if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }

    float T = u_time;
    vec2 frag = gl_FragCoord.xy;
    vec2 f = q - 0.5;
    float ff = dot(f, f);
    vec3 sharp = source(q);

    // The beam loses focus towards the edges: up to 3 source texels of spread in the corners.
#ifdef FOCUSED
    vec3 colour = vectorColorGrade(sharp);
#else
    float radius = ff * 2.0 * 3.0;
    vec3 focused = sharp;
#ifdef LIGHT
    // Four diagonal taps, two of them along the radius, where the fringes look.
    vec2 along = SOURCE_TEXEL * radius * 0.6 * sign(f);
    vec2 across = vec2(along.x, -along.y);
    vec3 outward = source(q + along);
    vec3 inward = source(q - along);
    if (radius >= 0.3)
        focused = 0.40 * sharp + 0.15 * (outward + inward + source(q + across) + source(q - across));
#else
    if (radius >= 0.3) {
        vec2 t = SOURCE_TEXEL * radius;
        vec2 d = 0.7 * t;
        focused = 0.40 * sharp
            + 0.10 * (source(q + vec2(t.x, 0.0)) + source(q - vec2(t.x, 0.0)) + source(q + vec2(0.0, t.y))
                      + source(q - vec2(0.0, t.y)))
            + 0.05 * (source(q + vec2(d.x, d.y)) + source(q + vec2(-d.x, d.y)) + source(q + vec2(d.x, -d.y))
                      + source(q + vec2(-d.x, -d.y)));
    }
#endif
    vec3 colour = vectorColorGrade(focused);
#endif
    colour += vectorColorGrade(texture2D(u_bloom, framebufferCoord(q)).rgb) * 0.55;

    // Chromatic split towards the edges, read as brightness of the graded neighbours.
#ifndef FOCUSED
    float ca = ff * 0.008;
    if (ca > 0.0005) {
#ifdef LIGHT
        float rs = gradedLuma(outward);
        float bs = gradedLuma(inward);
#else
        vec2 o = f * ca;
        float rs = gradedLuma(source(q + o));
        float bs = gradedLuma(source(q - o));
#endif
        colour.r = mix(colour.r, colour.r * (1.0 + (rs - luma(colour)) * 0.3), 0.5);
        colour.b = mix(colour.b, colour.b * (1.0 + (bs - luma(colour)) * 0.3), 0.5);
    }
#endif

    colour += (hash2(frag) * 0.08 - 0.04) * smoothstep(0.08, 0.6, luma(colour));

    vec2 g = 2.0 * q - 1.0;
    colour += vec3(0.002, 0.003, 0.006) * max(1.0 - dot(g, g) * 0.5, 0.0);

    float variation = 0.7 + 0.3 * sin(T * 0.4 + q.y * 4.0 + q.x * 2.5);
    float nz = hash2(floor(frag * 0.5)) * 0.15;
    float gate = max(0.55, smoothstep(0.15, 1.0, luma(colour)));
    colour += vec3(0.02, 0.03, 0.08) * (variation + nz) * gate;

    float noise = hash(frag, T) - 0.5;
    colour += noise * 0.01;
    colour *= u_flicker;

    // Phosphor persistence, read at the uncurved screen position where the previous frame was written.
    vec2 j = vec2(noise, hash(frag.yx, T + 17.0) - 0.5) * 0.0004;
    vec3 prev = texture2D(u_prevFrame, framebufferCoord(uv + j)).rgb;
    colour = max(colour, prev * u_phosphorDecay);

    colour *= cornerMask;
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
)";

// A 256 x 224 raster picture on a curved tube. Works in squared (roughly linear) light and returns to gamma
// at the end. Every sample reads one game texel (NEAREST filtering); virtual pixel centres fall on the centre
// texel of their 3 x 3 block.
constexpr const char* kCrt = R"(
uniform sampler2D u_texture;
uniform vec2 u_resolution;
uniform float u_time;
uniform vec2 u_origin;
// Worked out once a frame from u_time: the jitter's time seed floor(T x 12) x 7.13, the interlace field
// mod(floor(T x 30), 2), the rolling band's drift T x 0.08, and the mains flicker's depth f x FLICKER_STRENGTH.
uniform vec4 u_timeTerms;

const float BLOOM_STRENGTH = 0.65;
const float HALATION_STRENGTH = 0.35;
const float MASK_STRENGTH = 0.12;
const float NOISE_STRENGTH = 0.006;
const float FLICKER_STRENGTH = 0.08;
const float CORNER_RADIUS = 0.14;
const vec2 vRes = vec2(256.0, 224.0);
const vec2 vT = vec2(1.0 / 256.0, 1.0 / 224.0);

vec3 toLinear(vec3 c)
{
    return c * c;
}

vec3 toGamma(vec3 c)
{
    return sqrt(c);
}

vec3 S(vec2 p)
{
    return toLinear(texture2D(u_texture, p).rgb);
}

vec3 noise3(vec2 p, float t)
{
    vec2 pt = p + t;
    vec3 n = vec3(fract(sin(dot(pt, vec2(12.9898, 78.233))) * 43758.5453),
                  fract(sin(dot(pt, vec2(93.9898, 67.345))) * 43758.5453),
                  fract(sin(dot(pt, vec2(41.9898, 29.876))) * 43758.5453));
    return n * 2.0 - 1.0;
}

// The centre texel of the block and its four edge neighbours: a thin line through the block's middle row or
// column is never lost in the downsampling.
vec3 maxSample(vec3 centre, vec2 p)
{
    vec3 c = centre;
    c = max(c, S(p + vec2(0.0, 0.4 * vT.y)));
    c = max(c, S(p - vec2(0.0, 0.4 * vT.y)));
    c = max(c, S(p + vec2(0.4 * vT.x, 0.0)));
    c = max(c, S(p - vec2(0.4 * vT.x, 0.0)));
    return c;
}

void main()
{
    vec2 uv = v_texCoord;
    vec2 frag = gl_FragCoord.xy - u_origin;
    float T = u_time;

    float cd = roundedRectSDF(uv, vec2(0.96, 0.96), CORNER_RADIUS);
    if (cd > 0.005) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    float cornerMask = 1.0 - smoothstep(-0.003, 0.005, cd);

    vec2 q = curveUV(uv);

    // Horizontal sync wobble: each virtual scanline its own small offset, renewed 12 times a second.
    float scanline = floor(q.y * 224.0);
    float jitter = fract(sin(scanline * 54.37 + u_timeTerms.x) * 43758.5) - 0.5;
    q.x += jitter * 0.0025;

    if (q.x < -0.001 || q.x > 1.001 || q.y < -0.001 || q.y > 1.001) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    q = clamp(q, 0.0, 1.0);

    float pitch = u_resolution.y / 224.0; // output pixels per virtual scanline

    vec2 vPos = q * vRes;
    vec2 c = (floor(vPos) + 0.5) / vRes;

    // Limited horizontal bandwidth: neighbours bleed in, more on small outputs. The centre and its four
    // neighbours one virtual pixel away also make the tight bloom's blur, so each is read once.
    vec3 middle = S(c);
    vec3 left = S(c - vec2(vT.x, 0.0));
    vec3 right = S(c + vec2(vT.x, 0.0));
    vec3 up = S(c - vec2(0.0, vT.y));
    vec3 down = S(c + vec2(0.0, vT.y));
    vec3 centre = maxSample(middle, c);
    float blend = mix(0.18, 0.10, smoothstep(1.5, 3.0, pitch));
    float fxv = fract(vPos.x);
    float wL = blend * (1.0 - fxv);
    float wR = blend * fxv;
    vec3 colour = centre * (1.0 - wL - wR) + left * wL + right * wR;

    vec3 blurred = 0.4 * middle + 0.15 * (left + right + up + down);
    colour += max(blurred - 0.6, 0.0) * 2.5 * BLOOM_STRENGTH;

    vec3 h = S(c - vec2(3.0 * vT.x, 0.0)) + S(c + vec2(3.0 * vT.x, 0.0)) + S(c - vec2(0.0, 3.0 * vT.y))
        + S(c + vec2(0.0, 3.0 * vT.y));
    colour += max(h * 0.25 - 0.45, 0.0) * 1.5 * HALATION_STRENGTH;

    // Gaussian scanlines that swell with brightness; they fade out below 2 output pixels per scanline.
    float vy = q.y * 224.0;
    float d = fract(vy) - 0.5;
    float base = mix(0.55, 0.28, smoothstep(1.5, 3.0, pitch));
    float sigma = base + max(max(colour.r, colour.g), colour.b) * 0.08;
    float beam = exp(-0.5 * d * d / (sigma * sigma));
    colour *= mix(1.0, beam, smoothstep(1.0, 2.0, pitch));

    // Aperture grille: red, green and blue stripes one output column wide.
    float column = mod(floor(frag.x), 3.0);
    vec3 grille = column < 0.5 ? vec3(1.0 + MASK_STRENGTH, 1.0 - MASK_STRENGTH * 0.5, 1.0 - MASK_STRENGTH * 0.5)
        : column < 1.5         ? vec3(1.0 - MASK_STRENGTH * 0.5, 1.0 + MASK_STRENGTH, 1.0 - MASK_STRENGTH * 0.5)
                               : vec3(1.0 - MASK_STRENGTH * 0.5, 1.0 - MASK_STRENGTH * 0.5, 1.0 + MASK_STRENGTH);
    colour *= mix(vec3(1.0), grille, smoothstep(1.0, 2.0, pitch));

    // Convergence error: red and blue drift apart towards the edges.
    float dist = length(q - 0.5);
    float amount = dist * dist * 0.02;
    vec2 dir = normalize(q - 0.5 + vec2(0.001, 0.001));
    colour.r = mix(colour.r, S(clamp(q + dir * amount, 0.0, 1.0)).r, 0.6);
    colour.b = mix(colour.b, S(clamp(q - dir * amount, 0.0, 1.0)).b, 0.6);

    colour *= vec3(1.04, 1.01, 0.95);

    colour *= 1.0 - mod(floor(vy) + u_timeTerms.y, 2.0) * 0.015 * smoothstep(1.5, 2.5, pitch);

    vec2 e = 2.0 * q - 1.0;
    colour *= 1.0 - dot(e, e) * 0.12;

    float b = fract(q.y * 0.5 - u_timeTerms.z);
    float band = smoothstep(0.0, 0.15, b) * (1.0 - smoothstep(0.15, 0.45, b));
    colour *= 1.0 + band * 0.12;

    colour += noise3(floor(frag / 3.0), T) * NOISE_STRENGTH;

    float peak = max(max(colour.r, colour.g), colour.b);
    colour *= 1.0 + u_timeTerms.w * (1.0 + peak * 0.5);

    colour *= cornerMask;
    colour = max(colour, 0.0);
    gl_FragColor = vec4(clamp(toGamma(colour), 0.0, 1.0), 1.0);
}
)";

OverlayProgramSources assemble()
{
    const std::string prelude = kFragmentPrelude;
    // Variants are the same source with a switch defined right after the version line, which must come first.
    const auto variant = [&prelude](const char* define, const char* body) {
        const std::size_t afterVersion = prelude.find('\n') + 1;
        return prelude.substr(0, afterVersion) + "#define " + define + "\n" + prelude.substr(afterVersion) + body;
    };
    return {
        kVertex,
        prelude + kPassthrough,
        prelude + kBloomDownsample,
        variant("ONE_TAP", kBloomDownsample),
        prelude + kBlur,
        variant("PAIRED", kBlur),
        prelude + kVectorComposite,
        variant("FOCUSED", kVectorComposite),
        variant("LIGHT", kVectorComposite),
        prelude + kCrt,
    };
}

} // namespace

const OverlayProgramSources& overlayProgramSources()
{
    static const OverlayProgramSources sources = assemble();
    return sources;
}

float compositeFlicker(double timeSec)
{
    const double t = static_cast<float>(timeSec); // the time as the shaders see it
    return static_cast<float>(1.0 + std::sin(t * 8.3) * 0.008 + std::sin(t * 17.1) * 0.004);
}

CrtTimeTerms crtTimeTerms(double timeSec, bool reduceFlashing)
{
    // In the shaders' own 32-bit arithmetic, so the jitter's hash, which magnifies every last bit, sees the seed
    // it would have worked out itself.
    const auto t = static_cast<float>(timeSec);
    if (reduceFlashing)
        return { std::floor(t * static_cast<float>(REDUCED_NOISE_RATE)) * 7.13f, 0.0f, t * 0.08f, 0.0f };
    const double flicker = std::sin(t * 13.7) * 0.5 + std::sin(t * 7.3) * 0.3 + std::sin(t * 23.1) * 0.2;
    return {
        std::floor(t * 12.0f) * 7.13f,
        std::fmod(std::floor(t * 30.0f), 2.0f),
        t * 0.08f,
        static_cast<float>(flicker * 0.08),
    };
}

double noiseTime(double timeSec, bool reduceFlashing)
{
    return reduceFlashing ? std::floor(timeSec * REDUCED_NOISE_RATE) / REDUCED_NOISE_RATE : timeSec;
}

double focusDiscRadius()
{
    // The curvature scales a centred point c by 1 + 0.04 |c|^2 (c = 2 (uv - 0.5)), growing with |c|: solve
    // |c| (1 + 0.04 |c|^2) = 2 sqrt(0.05) by fixed-point steps, which converge fast for so gentle a curve.
    const double curved = 2.0 * std::sqrt(0.05);
    double c = curved;
    for (int i = 0; i < 20; ++i)
        c = curved / (1.0 + 0.04 * c * c);
    return c / 2.0;
}

} // namespace zb
