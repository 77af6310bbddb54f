/*
 * Draws pictures as textured rectangles over the frame with tint, alpha and normal or additive
 * blending. Each picture is premultiplied and box-halved on the CPU to the level its scale calls
 * for. The result is uploaded once per picture and halving count and kept in m_entries until the
 * renderer is destroyed. When the picture need not be drawn yet, that work runs as a background
 * result in m_pending, and the texture appears on a later draw. The program and quad buffer are
 * built on the first draw that passes the early checks.
 */
#include "platform/render/image_renderer.h"

#include "platform/render/gl_program.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace zb {
namespace {

// Each side can shrink to 1/256 at most.
constexpr int kMaxHalvings = 8;

// The texture holds premultiplied colour, so tint and alpha scale it directly.
constexpr const char* kImageFragmentShader = R"(#version 100
precision mediump float;
uniform sampler2D u_texture;
uniform vec3 u_tint;
uniform float u_alpha;
varying vec2 v_texCoord;
void main()
{
    vec4 texel = texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(texel.rgb * u_tint * u_alpha, texel.a * u_alpha);
}
)";

// Reads one byte as 0..1: with 0x80 in bits 16..23, shift 16 gives 128/255, about 0.502.
GLfloat channel(Color color, int shift)
{
    return static_cast<GLfloat>((color >> shift) & 0xFFu) / 255.0f;
}

// Box filter to half size with rounded averages. A width of 5 gives 2 columns: the first averages
// input columns 0-1, the last 2-4. A width of 1 stays 1.
ImagePixels halve(const ImagePixels& in)
{
    ImagePixels out;
    out.width = std::max(1, in.width / 2);
    out.height = std::max(1, in.height / 2);
    out.rgba.resize(out.byteCount());
    const auto at = [&](int x, int y, int c) -> unsigned {
        return in
            .rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width) + static_cast<std::size_t>(x)) * 4
                + static_cast<std::size_t>(c)];
    };
    for (int y = 0; y < out.height; ++y) {
        // An odd last row (or column) is averaged into the box before it, so nothing at the edge is lost.
        const int y0 = std::min(2 * y, in.height - 1);
        const int y1 = (y == out.height - 1) ? in.height - 1 : std::min(2 * y + 1, in.height - 1);
        const int rows = y1 - y0 + 1;
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, in.width - 1);
            const int x1 = (x == out.width - 1) ? in.width - 1 : std::min(2 * x + 1, in.width - 1);
            const int cols = x1 - x0 + 1;
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int yy = y0; yy <= y1; ++yy)
                    for (int xx = x0; xx <= x1; ++xx)
                        sum += at(xx, yy, c);
                // A box covers at most 3 x 3 input pixels (odd edges on both axes), so the
                // unsigned sum of bytes stays small.
                const auto count = static_cast<unsigned>(rows * cols);
                out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width)
                             + static_cast<std::size_t>(x))
                        * 4
                    + static_cast<std::size_t>(c)]
                    = static_cast<std::uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return out;
}

} // namespace

ImagePixels premultipliedHalvings(const ImagePixels& picture, int halvings)
{
    ImagePixels out = picture;
    // Premultiplies with rounding: colour 255 at alpha 128 becomes (32640 + 127) / 255 = 128.
    // Doing it before halving keeps the colour of transparent pixels out of the averages.
    for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        const unsigned a = out.rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            out.rgba[i + c] = static_cast<std::uint8_t>((out.rgba[i + c] * a + 127) / 255);
    }
    for (int i = 0; i < halvings && (out.width > 1 || out.height > 1); ++i)
        out = halve(out);
    return out;
}

int ImageRenderer::halvingsFor(float scale)
{
    // Zero, negative or NaN scales, and scales of 0.5 or more, use the full picture. Otherwise it
    // takes the largest n with 2^n <= 1/scale: 0.3 gives log2(3.33) = 1.74, so one halving; 0.001
    // gives 9, clamped to 8.
    if (!(scale > 0.0f) || scale >= 0.5f)
        return 0;
    const int halvings = static_cast<int>(std::floor(std::log2(1.0 / static_cast<double>(scale))));
    return std::clamp(halvings, 0, kMaxHalvings);
}

ImageRenderer::~ImageRenderer()
{
    for (const Entry& entry : m_entries)
        glDeleteTextures(1, &entry.texture);
    if (m_quadBuffer)
        glDeleteBuffers(1, &m_quadBuffer);
    if (m_program)
        glDeleteProgram(m_program);
}

bool ImageRenderer::init(std::string* error)
{
    assert(!m_program && "ImageRenderer::init runs once");
    // Marked before building, so a failed build is reported once; draw then finds m_program 0 and
    // stops without trying again.
    m_initialised = true;
    m_program = buildProgram(kRectVertexShader, kImageFragmentShader, { { kRectCornerAttribute, "a_corner" } }, error);
    if (!m_program)
        return false;
    m_frameSizeUniform = glGetUniformLocation(m_program, "u_frameSize");
    m_rectUniform = glGetUniformLocation(m_program, "u_rect");
    m_textureUniform = glGetUniformLocation(m_program, "u_texture");
    m_tintUniform = glGetUniformLocation(m_program, "u_tint");
    m_alphaUniform = glGetUniformLocation(m_program, "u_alpha");
    m_quadBuffer = makeStaticVertexBuffer(kUnitSquare, sizeof kUnitSquare);
    return true;
}

GlName ImageRenderer::upload(const ImagePixels& level)
{
    GlName texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
    ++m_uploads;
    return texture;
}

GlName ImageRenderer::textureFor(const Textures::Entry& picture, int halvings, bool wait)
{
    for (const Entry& entry : m_entries)
        if (entry.pictureId == picture.id && entry.halvings == halvings)
            return entry.texture;
    const auto pending = std::find_if(m_pending.begin(), m_pending.end(),
        [&](const Pending& p) { return p.pictureId == picture.id && p.halvings == halvings; });
    GlName texture = 0;
    if (pending != m_pending.end()) {
        // Not waiting and not ready yet: this returns 0 now, and the same pending work is found on
        // a later draw.
        if (!wait && !pending->level.ready())
            return 0;
        texture = upload(pending->level.take());
        m_pending.erase(pending);
    } else if (wait || !picture.owner) {
        texture = upload(premultipliedHalvings(*picture.pixels, halvings));
    } else {
        // The task holds the owner, so the pixels outlive this call; 0 is returned until the
        // result is ready.
        m_pending.push_back(
            { picture.id, halvings, BackgroundResult<ImagePixels>::start([pixels = picture.owner, halvings] {
                 return premultipliedHalvings(*pixels, halvings);
             }) });
        return 0;
    }
    m_entries.push_back({ picture.id, halvings, texture });
    return texture;
}

void ImageRenderer::draw(const ImageObject& image, Textures::Entry picture, int frameWidth, int frameHeight)
{
    // A picture still faded out is prepared all the same, in the background: decoding, halving and uploading a
    // large one takes a while, better spent before its fade-in than in the middle of it.
    if (!image.visible || !(image.scale > 0.0f) || !picture.pixels || picture.pixels->width <= 0
        || picture.pixels->height <= 0)
        return;
    if (!m_initialised) {
        std::string error;
        if (!init(&error))
            std::fprintf(stderr, "[RENDER] pictures cannot be drawn: %s\n", error.c_str());
    }
    if (!m_program)
        return;

    // An image at alpha 0 reaches textureFor without waiting, so its texture is prepared in the
    // background but nothing is drawn.
    const bool shown = image.alpha > 0.0f;
    // Unit 0 is made active before textureFor, since upload binds the new texture on the active
    // unit and the shader samples unit 0.
    glActiveTexture(GL_TEXTURE0);
    const GlName texture = textureFor(picture, halvingsFor(image.scale), shown);
    if (!shown || !texture)
        return;
    const float width = static_cast<float>(picture.pixels->width) * image.scale;
    const float height = static_cast<float>(picture.pixels->height) * image.scale;

    glUseProgram(m_program);
    glUniform2f(m_frameSizeUniform, static_cast<GLfloat>(frameWidth), static_cast<GLfloat>(frameHeight));
    // The origin is a fraction of the drawn size: x 100 with originX 0.5 and width 40 puts the
    // left edge at 80.
    glUniform4f(m_rectUniform, image.x - image.originX * width, image.y - image.originY * height, width, height);
    glUniform1i(m_textureUniform, 0);
    glUniform3f(m_tintUniform, channel(image.tint, 16), channel(image.tint, 8), channel(image.tint, 0));
    glUniform1f(m_alphaUniform, std::min(image.alpha, 1.0f));
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glVertexAttribPointer(kRectCornerAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(kRectCornerAttribute);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The source factor is one because colour is premultiplied. Additive adds the source to the
    // destination; normal lets the destination through by 1 - source alpha. Both keep the
    // destination's alpha unchanged.
    if (image.blendMode == BlendMode::Additive)
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The vertex array, buffer and texture bindings are undone, so later users of the context
    // start without them.
    glDisableVertexAttribArray(kRectCornerAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace zb
