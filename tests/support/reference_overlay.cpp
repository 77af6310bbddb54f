// The display overlay as first written, one pass per step and every term spelt out as the display's design gives
// it: five programs, every pass clearing its target, the composite over the whole picture. Faster versions of the
// overlay are pinned against it in tests and measured against it in the overlay benchmark.

#include "tests/support/reference_overlay.h"

#include "platform/render/gl_program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace zb::test {
namespace {

// Vertex stage of every program: the quad's positions are already in clip space, so they pass
// through unchanged, and the texture coordinate goes to the fragment stage as is. Its attribute
// names are the ones build() binds to fixed locations.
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

// Final copy of the composited history buffer onto the caller's target. The read goes through
// framebufferCoord because the history buffer is a framebuffer image, and alpha is forced to 1 so
// the target gets an opaque picture whatever the buffer's alpha holds.
constexpr const char* kPassthrough = R"(
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = vec4(texture2D(u_texture, framebufferCoord(v_texCoord)).rgb, 1.0);
}
)";

// Half resolution: the mean of four taps half a source texel apart covers the 2 x 2 block, then a soft knee
// keeps dim pixels out of the glow and passes everything from luma 0.4 whole.
constexpr const char* kBloomDownsample = R"(
uniform sampler2D u_texture;
uniform vec2 u_resolution;
void main()
{
    vec2 h = 0.5 / u_resolution;
    vec2 uv = v_texCoord;
    vec3 colour = (texture2D(u_texture, uv + vec2(-h.x, -h.y)).rgb + texture2D(u_texture, uv + vec2(h.x, -h.y)).rgb
                   + texture2D(u_texture, uv + vec2(-h.x, h.y)).rgb + texture2D(u_texture, uv + vec2(h.x, h.y)).rgb)
        * 0.25;
    float l = luma(colour);
    float soft = clamp((l - 0.15 + 0.25) / 0.5, 0.0, 1.0);
    soft *= soft;
    float contribution = max(soft, step(0.40, l));
    gl_FragColor = vec4(colour * contribution, 1.0);
}
)";

// One axis of a 9-tap Gaussian; run once across and once down.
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
    sum += (tap(uv + stepSize) + tap(uv - stepSize)) * 0.1945;
    sum += (tap(uv + 2.0 * stepSize) + tap(uv - 2.0 * stepSize)) * 0.1216;
    sum += (tap(uv + 3.0 * stepSize) + tap(uv - 3.0 * stepSize)) * 0.0540;
    sum += (tap(uv + 4.0 * stepSize) + tap(uv - 4.0 * stepSize)) * 0.0162;
    gl_FragColor = vec4(sum, 1.0);
}
)";

// Vector display composite, in order: black outside the rounded tube face or the curved picture,
// then the graded, edge-defocused source plus 0.55 of the graded bloom, the edge colour split,
// grain, a faint blue glow, flicker, and last the phosphor term. That term keeps the brighter of
// the new colour and the previous frame times u_phosphorDecay, so with a decay of 0.9 a pixel at
// 1.0 that goes dark reads about 0.9, 0.81, 0.729 on the following frames, before the corner mask
// and clamp.
constexpr const char* kVectorComposite = R"(
uniform sampler2D u_texture;
uniform sampler2D u_bloom;
uniform sampler2D u_prevFrame;
uniform vec2 u_resolution;
uniform float u_time;
uniform float u_phosphorDecay;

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
    if (sat < 0.12) {
        float e = pow(l, 1.1);
        vec3 c = vec3(0.3 * e, 0.85 * e, e);
        if (e > 0.4) {
            float hot = smoothstep(0.4, 1.0, e);
            c.r = mix(c.r, e, hot);
            c.g = mix(c.g, e, hot);
        }
        return c;
    }
    if (src.g > 1.15 * src.r && src.g > src.b) {
        float e = pow(l, 1.1);
        vec3 c = vec3(0.3 * e, 0.85 * e, e);
        if (e > 0.8) {
            float hot = (e - 0.8) / 0.2;
            c.r += 0.5 * hot;
            c.g += 0.1 * hot;
        }
        return c;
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

vec3 source(vec2 p)
{
    return texture2D(u_texture, p).rgb;
}

vec3 clampedSource(vec2 p)
{
    return texture2D(u_texture, clamp(p, 0.0, 1.0)).rgb;
}

// The beam loses focus towards the edges: up to 3 source texels of spread in the corners.
vec3 defocusedSample(vec2 p)
{
    vec2 f = p - 0.5;
    float radius = dot(f, f) * 2.0 * 3.0;
    if (radius < 0.3)
        return source(p);
    vec2 t = SOURCE_TEXEL * radius;
    vec2 d = 0.7 * t;
    vec3 c = 0.40 * source(p);
    c += 0.10 * (clampedSource(p + vec2(t.x, 0.0)) + clampedSource(p - vec2(t.x, 0.0))
                 + clampedSource(p + vec2(0.0, t.y)) + clampedSource(p - vec2(0.0, t.y)));
    c += 0.05 * (clampedSource(p + vec2(d.x, d.y)) + clampedSource(p + vec2(-d.x, d.y))
                 + clampedSource(p + vec2(d.x, -d.y)) + clampedSource(p + vec2(-d.x, -d.y)));
    return c;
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
    vec3 colour = vectorColorGrade(defocusedSample(q));
    colour += vectorColorGrade(texture2D(u_bloom, framebufferCoord(q)).rgb) * 0.55;

    // Chromatic split towards the edges, read as brightness of the graded neighbours.
    vec2 f = q - 0.5;
    float ca = dot(f, f) * 0.008;
    if (ca > 0.0005) {
        vec2 o = f * ca;
        float rs = luma(vectorColorGrade(clampedSource(q + o)));
        float bs = luma(vectorColorGrade(clampedSource(q - o)));
        colour.r = mix(colour.r, colour.r * (1.0 + (rs - luma(colour)) * 0.3), 0.5);
        colour.b = mix(colour.b, colour.b * (1.0 + (bs - luma(colour)) * 0.3), 0.5);
    }

    colour += (hash2(frag) * 0.08 - 0.04) * smoothstep(0.08, 0.6, luma(colour));

    vec2 g = 2.0 * q - 1.0;
    colour += vec3(0.002, 0.003, 0.006) * max(1.0 - dot(g, g) * 0.5, 0.0);

    float variation = 0.7 + 0.3 * sin(T * 0.4 + q.y * 4.0 + q.x * 2.5);
    float nz = hash2(floor(frag * 0.5)) * 0.15;
    float gate = max(0.55, smoothstep(0.15, 1.0, luma(colour)));
    colour += vec3(0.02, 0.03, 0.08) * (variation + nz) * gate;

    colour += (hash(frag, T) - 0.5) * 0.01;
    colour *= 1.0 + sin(T * 8.3) * 0.008 + sin(T * 17.1) * 0.004;

    // Phosphor persistence, read at the uncurved screen position where the previous frame was written.
    vec2 j = vec2(hash(frag, T) - 0.5, hash(frag.yx, T + 17.0) - 0.5) * 0.0004;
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
vec3 maxSample(vec2 p)
{
    vec3 c = S(p);
    c = max(c, S(p + vec2(0.0, 0.4 * vT.y)));
    c = max(c, S(p - vec2(0.0, 0.4 * vT.y)));
    c = max(c, S(p + vec2(0.4 * vT.x, 0.0)));
    c = max(c, S(p - vec2(0.4 * vT.x, 0.0)));
    return c;
}

vec3 getBlur(vec2 p)
{
    return 0.4 * S(p)
        + 0.15 * (S(p - vec2(vT.x, 0.0)) + S(p + vec2(vT.x, 0.0)) + S(p - vec2(0.0, vT.y)) + S(p + vec2(0.0, vT.y)));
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
    float jitter = fract(sin(scanline * 54.37 + floor(T * 12.0) * 7.13) * 43758.5) - 0.5;
    q.x += jitter * 0.0025;

    if (q.x < -0.001 || q.x > 1.001 || q.y < -0.001 || q.y > 1.001) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    q = clamp(q, 0.0, 1.0);

    float pitch = u_resolution.y / 224.0; // output pixels per virtual scanline

    vec2 vPos = q * vRes;
    vec2 c = (floor(vPos) + 0.5) / vRes;

    // Limited horizontal bandwidth: neighbours bleed in, more on small outputs.
    vec3 centre = maxSample(c);
    vec3 left = S(c - vec2(vT.x, 0.0));
    vec3 right = S(c + vec2(vT.x, 0.0));
    float blend = mix(0.18, 0.10, smoothstep(1.5, 3.0, pitch));
    float fxv = fract(vPos.x);
    float wL = blend * (1.0 - fxv);
    float wR = blend * fxv;
    vec3 colour = centre * (1.0 - wL - wR) + left * wL + right * wR;

    colour += max(getBlur(c) - 0.6, 0.0) * 2.5 * BLOOM_STRENGTH;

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

    float field = mod(floor(T * 30.0), 2.0);
    colour *= 1.0 - mod(floor(vy) + field, 2.0) * 0.015 * smoothstep(1.5, 2.5, pitch);

    vec2 e = 2.0 * q - 1.0;
    colour *= 1.0 - dot(e, e) * 0.12;

    float b = fract(q.y * 0.5 - T * 0.08);
    float band = smoothstep(0.0, 0.15, b) * (1.0 - smoothstep(0.15, 0.45, b));
    colour *= 1.0 + band * 0.12;

    colour += noise3(floor(frag / 3.0), T) * NOISE_STRENGTH;

    float flicker = sin(T * 13.7) * 0.5 + sin(T * 7.3) * 0.3 + sin(T * 23.1) * 0.2;
    float peak = max(max(colour.r, colour.g), colour.b);
    colour *= 1.0 + flicker * FLICKER_STRENGTH * (1.0 + peak * 0.5);

    colour *= cornerMask;
    colour = max(colour, 0.0);
    gl_FragColor = vec4(clamp(toGamma(colour), 0.0, 1.0), 1.0);
}
)";

// Fixed attribute locations: build() binds the shader names to them before linking and render()
// points the quad's data at the same numbers, so the two must stay in step.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kTexCoordAttribute = 1;

// Compiles and links one program; on failure it prints the GL message to stderr and returns 0,
// which built() reports. The constructor goes on to build the remaining programs either way, so
// each broken stage gets its own message.
GLuint build(const std::string& vertex, const std::string& fragment)
{
    std::string message;
    const GLuint program = buildProgram(vertex.c_str(), fragment.c_str(),
        { { kPositionAttribute, "a_position" }, { kTexCoordAttribute, "a_texCoord" } }, &message);
    if (!program)
        std::fprintf(stderr, "[REFERENCE] %s\n", message.c_str());
    return program;
}

// Looks the uniform up by name on every call rather than caching it. A name the program does not
// have yields -1, and GL ignores uniform writes to -1, so a misspelt name fails silently.
GLint at(GLuint program, const char* name)
{
    return glGetUniformLocation(program, name);
}

// Binds the framebuffer (0 is the default one), sizes the viewport to it and clears it with the
// current clear colour, which render() sets to transparent black before any pass.
void bindTarget(GLuint framebuffer, int width, int height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Leaves the given unit active. render() relies on that: the filter changes in the raster path act
// on the frame texture because unit 0 was the last one bound, and the closing loop unbinds unit 0
// last so the active unit ends as GL_TEXTURE0.
void bindTexture(GLenum unit, GLuint texture)
{
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

} // namespace

// Needs a current GL context. The prelude goes in front of every fragment stage, so its version
// line comes first as GLSL requires and each stage's main() can use luma, hash, curveUV and the
// rest. The full-viewport quad is uploaded once into m_quad; render() reads it as four floats per
// vertex.
ReferenceOverlay::ReferenceOverlay()
{
    const std::string prelude = kFragmentPrelude;
    m_passthrough = build(kVertex, prelude + kPassthrough);
    m_downsample = build(kVertex, prelude + kBloomDownsample);
    m_blur = build(kVertex, prelude + kBlur);
    m_composite = build(kVertex, prelude + kVectorComposite);
    m_crt = build(kVertex, prelude + kCrt);
    glGenBuffers(1, &m_quad);
    glBindBuffer(GL_ARRAY_BUFFER, m_quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof kFullViewportQuad, kFullViewportQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Programs that failed to build are 0 and are skipped. All four buffers go through release(),
// which skips zero handles, so buffers the raster path never allocated are handled too.
ReferenceOverlay::~ReferenceOverlay()
{
    for (const GLuint program : { m_passthrough, m_downsample, m_blur, m_composite, m_crt })
        if (program)
            glDeleteProgram(program);
    for (Buffer* buffer : { &m_history[0], &m_history[1], &m_bloom[0], &m_bloom[1] })
        release(*buffer);
    glDeleteBuffers(1, &m_quad);
}

// True only when all five programs built; a test can check it before calling render().
bool ReferenceOverlay::built() const
{
    return m_passthrough && m_downsample && m_blur && m_composite && m_crt;
}

// Frees whichever GL objects exist and resets the buffer to its empty value, so the next ensure()
// sees no texture and allocates afresh.
void ReferenceOverlay::release(Buffer& buffer)
{
    if (buffer.framebuffer)
        glDeleteFramebuffers(1, &buffer.framebuffer);
    if (buffer.texture)
        glDeleteTextures(1, &buffer.texture);
    buffer = {};
}

// Reallocates only when there is no texture yet or the size changed; at the same size it returns
// at once, so the history survives from frame to frame. Linear filtering lets the bloom and blur
// taps between texels blend, and edge clamping keeps taps past the border from wrapping. A new
// texture's contents are undefined, so it is cleared to transparent black: on the first frame, or
// after a resize, the previous history reads black and no phosphor trail carries over. It leaves
// its framebuffer and texture bound; render() rebinds both before drawing.
void ReferenceOverlay::ensure(Buffer& buffer, int width, int height)
{
    if (buffer.texture && buffer.width == width && buffer.height == height)
        return;
    release(buffer);
    glGenTextures(1, &buffer.texture);
    glBindTexture(GL_TEXTURE_2D, buffer.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &buffer.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.texture, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    buffer.width = width;
    buffer.height = height;
}

// Draws one frame of the overlay from frameTexture into target (0 for the default framebuffer) at
// width x height. crt picks a single raster pass; otherwise four kinds of pass build the vector
// picture and keep its history. Blending and scissoring are turned off so each pass writes its
// whole output unmixed, and nowSec drives the shaders' flicker and noise.
void ReferenceOverlay::render(
    GLuint frameTexture, bool crt, int width, int height, double nowSec, double decay, GLuint target)
{
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, m_quad);
    // Each vertex is four floats, position then texture coordinate, so the texture coordinate
    // starts two floats in.
    constexpr auto stride = static_cast<GLsizei>(4 * sizeof(GLfloat));
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(0));
    glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(2 * sizeof(GLfloat)));
    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(kTexCoordAttribute);
    const auto time = static_cast<GLfloat>(nowSec);
    const auto w = static_cast<GLfloat>(width), h = static_cast<GLfloat>(height);

    // Raster path: one pass straight to the target, with no history or bloom buffers. The frame
    // texture is switched to NEAREST so each sample reads exactly one game texel, then set back to
    // LINEAR afterwards because the texture belongs to the caller. u_origin is zero because the
    // shader counts grille columns and noise cells from the target's own corner.
    if (crt) {
        bindTarget(target, width, height);
        bindTexture(GL_TEXTURE0, frameTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUseProgram(m_crt);
        glUniform1i(at(m_crt, "u_texture"), 0);
        glUniform2f(at(m_crt, "u_resolution"), w, h);
        glUniform1f(at(m_crt, "u_time"), time);
        glUniform2f(at(m_crt, "u_origin"), 0.0f, 0.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // Full-size history pair and half-size bloom pair. The bloom size rounds down and never
        // goes below 1: a 1537 x 1345 output gives 768 x 672, and a width of 1 gives 0, clamped to
        // 1, so each framebuffer gets a valid size.
        ensure(m_history[0], width, height);
        ensure(m_history[1], width, height);
        const int bw = std::max(1, width / 2), bh = std::max(1, height / 2);
        ensure(m_bloom[0], bw, bh);
        ensure(m_bloom[1], bw, bh);

        // Downsample into bloom[0]. u_resolution is the 768 x 672 source size, not the bloom
        // target's, so the four taps sit half a source texel away from the sample point.
        bindTarget(m_bloom[0].framebuffer, bw, bh);
        glUseProgram(m_downsample);
        bindTexture(GL_TEXTURE0, frameTexture);
        glUniform1i(at(m_downsample, "u_texture"), 0);
        glUniform2f(at(m_downsample, "u_resolution"), 768.0f, 672.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        // Separable blur as a ping-pong: across from bloom[0] into bloom[1], then down from
        // bloom[1] back into bloom[0], so the composite finds the finished glow in bloom[0].
        // u_texture and u_resolution are set once because uniforms stay with the program and both
        // draws use it; only u_direction changes.
        glUseProgram(m_blur);
        glUniform1i(at(m_blur, "u_texture"), 0);
        glUniform2f(at(m_blur, "u_resolution"), static_cast<GLfloat>(bw), static_cast<GLfloat>(bh));
        bindTarget(m_bloom[1].framebuffer, bw, bh);
        bindTexture(GL_TEXTURE0, m_bloom[0].texture);
        glUniform2f(at(m_blur, "u_direction"), 1.0f, 0.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        bindTarget(m_bloom[0].framebuffer, bw, bh);
        bindTexture(GL_TEXTURE0, m_bloom[1].texture);
        glUniform2f(at(m_blur, "u_direction"), 0.0f, 1.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        // History ping-pong: the composite writes the current buffer while reading the other,
        // since sampling the texture being drawn into gives undefined results. With m_index 0 it
        // writes history[0] and reads history[1]; after the flip at the end, the next frame writes
        // history[1] and reads this frame's picture from history[0].
        const Buffer& current = m_history[m_index];
        const Buffer& previous = m_history[1 - m_index];
        bindTarget(current.framebuffer, width, height);
        glUseProgram(m_composite);
        bindTexture(GL_TEXTURE0, frameTexture);
        bindTexture(GL_TEXTURE1, m_bloom[0].texture);
        bindTexture(GL_TEXTURE2, previous.texture);
        glUniform1i(at(m_composite, "u_texture"), 0);
        glUniform1i(at(m_composite, "u_bloom"), 1);
        glUniform1i(at(m_composite, "u_prevFrame"), 2);
        glUniform2f(at(m_composite, "u_resolution"), w, h);
        glUniform1f(at(m_composite, "u_time"), time);
        glUniform1f(at(m_composite, "u_phosphorDecay"), static_cast<GLfloat>(decay));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        // The composite stays off-screen so it can serve as the next frame's history; the
        // passthrough copies it to the caller's target.
        bindTarget(target, width, height);
        glUseProgram(m_passthrough);
        bindTexture(GL_TEXTURE0, current.texture);
        glUniform1i(at(m_passthrough, "u_texture"), 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        m_index = 1 - m_index;
    }

    // Leaves no attribute array, array buffer, program or texture on units 0 to 2 bound, so GL
    // code that runs after render() does not pick up these passes' bindings.
    glDisableVertexAttribArray(kPositionAttribute);
    glDisableVertexAttribArray(kTexCoordAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (const GLenum unit : { GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0 })
        bindTexture(unit, 0);
    glUseProgram(0);
}

} // namespace zb::test
