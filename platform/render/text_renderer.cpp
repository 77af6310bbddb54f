/*
 * Caches one luminance-alpha texture per text object and draws each text as a textured rectangle
 * over a shared unit-square strip. draw() marks every cache entry unused, finds or adds each
 * listed text's entry by object address, and re-rasterises through rebuild() only when isCurrent()
 * finds that a shaping input changed. Colours and alpha go in as uniforms on each draw call.
 * dropUnused() runs at the end of each draw and frees the entries that no listed text touched;
 * init() must succeed before draw(), which asserts on it.
 */
#include "platform/render/text_renderer.h"

#include "platform/render/gl_program.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace zb {
namespace {

// Luminance holds the glyphs' coverage, alpha the outline's. The glyphs lie over their outline, and the result is
// premultiplied for the blend below.
constexpr const char* kTextFragmentShader = R"(#version 100
precision mediump float;
uniform sampler2D u_texture;
uniform vec3 u_fill;
uniform vec3 u_stroke;
uniform float u_alpha;
varying vec2 v_texCoord;
void main()
{
    vec4 coverage = texture2D(u_texture, v_texCoord);
    float fill = coverage.r;
    float outline = coverage.a * (1.0 - fill);
    gl_FragColor = vec4((u_fill * fill + u_stroke * outline) * u_alpha, (fill + outline) * u_alpha);
}
)";

// Scales one 8-bit channel of a packed colour to [0, 1]. Shifts 16, 8 and 0 take bits 16–23, 8–15
// and 0–7; for 0xFF8000 with shift 8 that is 0x80 = 128, and 128 / 255 ≈ 0.502.
GLfloat channel(Color color, int shift)
{
    return static_cast<GLfloat>((color >> shift) & 0xFFu) / 255.0f;
}

} // namespace

TextRenderer::TextRenderer(FontSet& fonts)
    : m_rasterizer(fonts)
{
}

TextRenderer::~TextRenderer()
{
    for (Entry& entry : m_entries)
        if (entry.texture)
            glDeleteTextures(1, &entry.texture);
    if (m_quadBuffer)
        glDeleteBuffers(1, &m_quadBuffer);
    if (m_program)
        glDeleteProgram(m_program);
}

bool TextRenderer::init(std::string* error)
{
    assert(!m_program && "TextRenderer::init runs once");
    m_program = buildProgram(kRectVertexShader, kTextFragmentShader, { { kRectCornerAttribute, "a_corner" } }, error);
    if (!m_program)
        return false;
    m_frameSizeUniform = glGetUniformLocation(m_program, "u_frameSize");
    m_rectUniform = glGetUniformLocation(m_program, "u_rect");
    m_textureUniform = glGetUniformLocation(m_program, "u_texture");
    m_fillUniform = glGetUniformLocation(m_program, "u_fill");
    m_strokeUniform = glGetUniformLocation(m_program, "u_stroke");
    m_alphaUniform = glGetUniformLocation(m_program, "u_alpha");
    m_quadBuffer = makeStaticVertexBuffer(kUnitSquare, sizeof kUnitSquare);
    return true;
}

bool TextRenderer::isCurrent(const Entry& entry, const TextObject& text) const
{
    // Compares every input that shapes the bitmap, plus the font set's revision so that a change
    // of faces forces a rebuild. Colour, alpha, position and origin are left out because draw()
    // applies them as uniforms.
    return entry.fontRevision == m_rasterizer.fontsRevision() && entry.fontSizePx == text.fontSizePx
        && entry.strokeThickness == text.strokeThickness && entry.text == text.text
        && entry.fontFamily == text.fontFamily;
}

TextRenderer::Entry& TextRenderer::entryFor(const TextObject& text)
{
    // A linear search: a scene shows a few dozen texts at most, and this allocates nothing.
    for (Entry& entry : m_entries)
        if (entry.object == &text)
            return entry;
    // The returned reference stays valid until the next emplace_back or dropUnused, and draw()
    // uses it only within one loop iteration.
    Entry& entry = m_entries.emplace_back();
    entry.object = &text;
    entry.fontRevision = 0; // never current: the first draw makes the texture
    return entry;
}

void TextRenderer::rebuild(Entry& entry, const TextObject& text)
{
    // Rasterises into the shared scratch m_bitmap; the shaping inputs copied next make isCurrent()
    // true until one of them changes.
    m_rasterizer.rasterize(text, m_bitmap);
    ++m_rasterizations;
    entry.text = text.text;
    entry.fontFamily = text.fontFamily;
    entry.fontSizePx = text.fontSizePx;
    entry.strokeThickness = text.strokeThickness;
    entry.fontRevision = m_rasterizer.fontsRevision();
    entry.left = m_bitmap.left;
    entry.top = m_bitmap.top;
    entry.width = m_bitmap.width;
    entry.height = m_bitmap.height;
    entry.box = m_bitmap.box;
    // An inkless text keeps any texture it already had, but its width of 0 makes draw() skip it.
    if (m_bitmap.width == 0)
        return;
    if (!entry.texture) {
        glGenTextures(1, &entry.texture);
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        // Nearest: the texture is drawn 1:1 on whole pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, entry.texture);
    }
    // Two channels in the one format ES 2, WebGL 1 and compatibility desktop GL all have for them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Reallocates at the bitmap's size on every rebuild. The unpack alignment of 1 set just before
    // is needed because a bitmap 3 px wide has 6-byte rows, which the default alignment of 4 would
    // misread.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, m_bitmap.width, m_bitmap.height, 0, GL_LUMINANCE_ALPHA,
        GL_UNSIGNED_BYTE, m_bitmap.pixels.data());
}

void TextRenderer::dropUnused()
{
    // Entries not marked in this draw are removed and their textures deleted in the same pass, so
    // a text dropped from the list loses its texture at the end of that draw.
    const auto unused = std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) {
        if (!entry.used && entry.texture)
            glDeleteTextures(1, &entry.texture);
        return !entry.used;
    });
    m_entries.erase(unused, m_entries.end());
}

void TextRenderer::draw(std::span<const TextObject* const> textsInDrawOrder, int frameWidth, int frameHeight)
{
    assert(m_program && "TextRenderer::init must succeed before drawing");
    for (Entry& entry : m_entries)
        entry.used = false;
    // With nothing to draw, no GL state is touched, and every entry, now unused, is freed.
    if (textsInDrawOrder.empty()) {
        dropUnused();
        return;
    }

    glUseProgram(m_program);
    glUniform2f(m_frameSizeUniform, static_cast<GLfloat>(frameWidth), static_cast<GLfloat>(frameHeight));
    glUniform1i(m_textureUniform, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glVertexAttribPointer(kRectCornerAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(kRectCornerAttribute);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The shader's output is premultiplied, so colour blends as src + dst × (1 − srcAlpha), while
    // the alpha factors ZERO and ONE keep the frame's own alpha.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    for (const TextObject* text : textsInDrawOrder) {
        // Hidden and transparent texts keep their textures, so showing them again costs nothing.
        Entry& entry = entryFor(*text);
        entry.used = true;
        // Writing !(alpha > 0) also skips a NaN alpha, which fails every comparison.
        if (!text->visible || !(text->alpha > 0.0f))
            continue;
        if (!isCurrent(entry, *text))
            rebuild(entry, *text);
        if (!entry.texture || entry.width == 0)
            continue;
        // Origins are fractions of the measured box: x = 100, originX = 0.5 and a box 41 px wide
        // give 79.5, which rounds to 80. The bitmap's offset inside the box is added next.
        const float boxLeft = std::round(text->x - text->originX * entry.box.width);
        const float boxTop = std::round(text->y - text->originY * entry.box.height);
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        glUniform4f(m_rectUniform, boxLeft + static_cast<float>(entry.left), boxTop + static_cast<float>(entry.top),
            static_cast<float>(entry.width), static_cast<float>(entry.height));
        glUniform3f(m_fillUniform, channel(text->color, 16), channel(text->color, 8), channel(text->color, 0));
        const bool outlined = text->strokeThickness > 0.0f;
        // Without an outline the stroke colour is the fill, so any outline coverage in the texture
        // draws in the text's own colour.
        const Color stroke = outlined ? text->strokeColor : text->color;
        glUniform3f(m_strokeUniform, channel(stroke, 16), channel(stroke, 8), channel(stroke, 0));
        glUniform1f(m_alphaUniform, std::min(text->alpha, 1.0f));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    glDisableVertexAttribArray(kRectCornerAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    // Frees unused entries only after drawing, so every entry used in this pass survives to the
    // next draw.
    dropUnused();
}

} // namespace zb
