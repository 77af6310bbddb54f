#include "platform/render/renderer.h"

#include "platform/render/gl_program.h"

#include <cassert>
#include <cstddef>
#include <cstdio>

namespace zb {
namespace {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kBandAttribute = 1; // (edge, halfWidth) of a mesh vertex
constexpr GLuint kColorAttribute = 2;
constexpr GLuint kTexCoordAttribute = 1;

// Enough for a busy frame of glow lines, so the buffer rarely grows after the first frames.
constexpr std::size_t kInitialVertexCapacity = 1u << 16;

static_assert(sizeof(MeshVertex) == 20, "the attribute layout below assumes packed vertices");

// Pixels to clip space with y growing downwards in the framebuffer's memory order: the frame's top row lands
// in the texture's first row. The half width is capped so that fills' huge value stays inside medium precision
// in the fragment stage; any cap above the widest stroke gives the same coverage.
constexpr const char* kMeshVertexShader = R"(#version 100
attribute vec2 a_position;
attribute vec2 a_band;
attribute vec4 a_color;
uniform vec2 u_offset;
uniform vec2 u_frameSize;
varying vec2 v_band;
varying vec4 v_color;
void main()
{
    vec2 clip = (a_position + u_offset) / u_frameSize * 2.0 - 1.0;
    gl_Position = vec4(clip, 0.0, 1.0);
    v_band = vec2(a_band.x, min(a_band.y, 4096.0));
    v_color = a_color;
}
)";

// Coverage falls linearly over the last pixel of a band: full at halfWidth - 0.5, none at halfWidth + 0.5.
constexpr const char* kMeshFragmentShader = R"(#version 100
precision mediump float;
varying vec2 v_band;
varying vec4 v_color;
void main()
{
    float coverage = clamp(v_band.y + 0.5 - abs(v_band.x), 0.0, 1.0);
    gl_FragColor = vec4(v_color.rgb, v_color.a * coverage);
}
)";

constexpr const char* kCopyVertexShader = R"(#version 100
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main()
{
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

constexpr const char* kCopyFragmentShader = R"(#version 100
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = vec4(texture2D(u_texture, v_texCoord).rgb, 1.0);
}
)";

GLfloat channel(Color color, int shift)
{
    return static_cast<GLfloat>((color >> shift) & 0xFFu) / 255.0f;
}

bool fail(std::string* error, const std::string& message)
{
    std::fprintf(stderr, "[RENDER] %s\n", message.c_str());
    if (error)
        *error = message;
    return false;
}

} // namespace

Renderer::~Renderer()
{
    if (m_quadBuffer)
        glDeleteBuffers(1, &m_quadBuffer);
    if (m_vertexBuffer)
        glDeleteBuffers(1, &m_vertexBuffer);
    deleteRenderTarget(&m_frameTexture, &m_frameFramebuffer);
    if (m_copyProgram)
        glDeleteProgram(m_copyProgram);
    if (m_meshProgram)
        glDeleteProgram(m_meshProgram);
}

bool Renderer::init(std::string* error)
{
    assert(!m_meshProgram && "Renderer::init runs once");
#ifndef __EMSCRIPTEN__
    // Below 2.0 there are no shaders, and the loader aborts at the first call to one. A WebGL context always has
    // them.
    if (epoxy_gl_version() < 20)
        return fail(error,
            "OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10)
                + " has no shaders; OpenGL 2.0 or OpenGL ES 2.0 is needed");
#endif
    std::string message;
    m_meshProgram = buildProgram(kMeshVertexShader, kMeshFragmentShader,
        { { kPositionAttribute, "a_position" }, { kBandAttribute, "a_band" }, { kColorAttribute, "a_color" } },
        &message);
    if (!m_meshProgram)
        return fail(error, "mesh program: " + message);
    m_copyProgram = buildProgram(kCopyVertexShader, kCopyFragmentShader,
        { { kPositionAttribute, "a_position" }, { kTexCoordAttribute, "a_texCoord" } }, &message);
    if (!m_copyProgram)
        return fail(error, "copy program: " + message);
    m_offsetUniform = glGetUniformLocation(m_meshProgram, "u_offset");
    m_frameSizeUniform = glGetUniformLocation(m_meshProgram, "u_frameSize");
    m_copyTextureUniform = glGetUniformLocation(m_copyProgram, "u_texture");

    const GLenum status = makeRenderTarget(kFrameWidth, kFrameHeight, GL_LINEAR, &m_frameTexture, &m_frameFramebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[96];
        std::snprintf(text, sizeof text, "the game frame's framebuffer is incomplete (status 0x%04X)", status);
        return fail(error, text);
    }

    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    m_vertexCapacity = kInitialVertexCapacity;
    glBufferData(
        GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertexCapacity * sizeof(MeshVertex)), nullptr, GL_STREAM_DRAW);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_quadBuffer = makeStaticVertexBuffer(kFullViewportQuad, sizeof kFullViewportQuad);

    const GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        char text[64];
        std::snprintf(text, sizeof text, "GL error 0x%04X while creating the game frame", glError);
        return fail(error, text);
    }
    if (!m_textRenderer.init(&message))
        return fail(error, "text program: " + message);
    return true;
}

void Renderer::orderByDepth(std::span<const MeshLayer* const> layers)
{
    // Insertion sort: stable, no allocation once m_order has grown, and a scene has only a handful of layers.
    m_order.assign(layers.begin(), layers.end());
    for (std::size_t i = 1; i < m_order.size(); ++i) {
        const MeshLayer* layer = m_order[i];
        std::size_t j = i;
        for (; j > 0 && m_order[j - 1]->depth() > layer->depth(); --j)
            m_order[j] = m_order[j - 1];
        m_order[j] = layer;
    }
}

void Renderer::drawFrame(std::span<const MeshLayer* const> layersInDrawOrder, Color clear)
{
    drawFrame(layersInDrawOrder, {}, clear);
}

void Renderer::drawFrame(std::span<const MeshLayer* const> layersInDrawOrder,
    std::span<const TextObject* const> textsInDrawOrder, Color clear)
{
    assert(m_meshProgram && "Renderer::init must succeed before drawing");
    orderByDepth(layersInDrawOrder);
    beginFrame(clear);
    uploadVertices();
    bindMeshState();
    int first = 0;
    for (const MeshLayer* layer : m_order) {
        drawLayer(*layer, first);
        first += static_cast<int>(layer->vertices().size());
    }
    unbindMeshState();

    // ---- Text objects ------------------------------------------------------------------------------------------
    // Text is drawn here, after every layer, into the frame: m_frameFramebuffer is bound, the viewport covers the
    // frame and blending is on. Text rendering sets its own program, buffers and blend function.
    // ------------------------------------------------------------------------------------------------------------
    m_textRenderer.draw(textsInDrawOrder, kFrameWidth, kFrameHeight);

    glDisable(GL_BLEND);
    glUseProgram(0);
}

void Renderer::drawFrame(std::span<const DisplayItem> displayList, const Textures& textures, Color clear)
{
    assert(m_meshProgram && "Renderer::init must succeed before drawing");
    m_order.clear();
    m_texts.clear();
    for (const DisplayItem& item : displayList) {
        if (item.layer)
            m_order.push_back(item.layer);
        else if (item.text)
            m_texts.push_back(item.text);
    }
    beginFrame(clear);
    uploadVertices();

    // Layers and pictures interleave by depth; the mesh program's state is bound again after each picture.
    bool meshBound = false;
    int first = 0;
    for (const DisplayItem& item : displayList) {
        if (item.layer) {
            if (!meshBound)
                bindMeshState();
            meshBound = true;
            drawLayer(*item.layer, first);
            first += static_cast<int>(item.layer->vertices().size());
        } else if (item.image) {
            if (meshBound)
                unbindMeshState();
            meshBound = false;
            // A picture not yet shown is not waited for: it goes on decoding in the background.
            const std::string& key = item.image->textureKey;
            m_imageRenderer.draw(*item.image, item.image->alpha > 0.0f ? textures.get(key) : textures.peek(key),
                kFrameWidth, kFrameHeight);
        }
    }
    if (meshBound)
        unbindMeshState();

    m_textRenderer.draw(m_texts, kFrameWidth, kFrameHeight);
    glDisable(GL_BLEND);
    glUseProgram(0);
}

void Renderer::beginFrame(Color clear)
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameFramebuffer);
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    resetDrawState();
    glBindTexture(GL_TEXTURE_2D, 0);
    glClearColor(channel(clear, 16), channel(clear, 8), channel(clear, 0), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::bindMeshState()
{
    glUseProgram(m_meshProgram);
    glUniform2f(m_frameSizeUniform, static_cast<GLfloat>(kFrameWidth), static_cast<GLfloat>(kFrameHeight));
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    constexpr auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetof(MeshVertex, x)));
    glVertexAttribPointer(kBandAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(offsetof(MeshVertex, edge)));
    glVertexAttribPointer(
        kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, bufferOffset(offsetof(MeshVertex, rgba)));
    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(kBandAttribute);
    glEnableVertexAttribArray(kColorAttribute);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
}

void Renderer::unbindMeshState()
{
    glDisableVertexAttribArray(kPositionAttribute);
    glDisableVertexAttribArray(kBandAttribute);
    glDisableVertexAttribArray(kColorAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::uploadVertices()
{
    std::size_t total = 0;
    for (const MeshLayer* layer : m_order)
        total += layer->vertices().size();

    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    if (total > m_vertexCapacity) {
        // Doubling: a frame busier than any before costs one reallocation, and the buffer is never shrunk.
        while (m_vertexCapacity < total)
            m_vertexCapacity *= 2;
        glBufferData(
            GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertexCapacity * sizeof(MeshVertex)), nullptr, GL_STREAM_DRAW);
    }
    std::size_t first = 0;
    for (const MeshLayer* layer : m_order) {
        const std::vector<MeshVertex>& vertices = layer->vertices();
        if (!vertices.empty())
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(MeshVertex)),
                static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data());
        first += vertices.size();
    }
}

void Renderer::drawLayer(const MeshLayer& layer, int firstVertex)
{
    const auto count = static_cast<GLsizei>(layer.vertices().size());
    if (count == 0)
        return;
    // Colour only: the frame's alpha stays at the opaque clear value, whatever the layers' alpha.
    if (layer.blendMode() == BlendMode::Additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUniform2f(m_offsetUniform, layer.offsetX(), layer.offsetY());
    glDrawArrays(GL_TRIANGLES, firstVertex, count);
}

void Renderer::present(GlName targetFbo, int x, int y, int w, int h)
{
    assert(m_copyProgram && "Renderer::init must succeed before presenting");
    assert(targetFbo != m_frameFramebuffer && "the frame cannot be copied onto itself");
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glViewport(x, y, w, h);
    resetDrawState();

    glUseProgram(m_copyProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_frameTexture);
    // The raw frame is scaled by nearest pixel; the display overlay's passes sample the same texture linearly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(m_copyTextureUniform, 0);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    constexpr auto stride = static_cast<GLsizei>(4 * sizeof(GLfloat));
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(0));
    glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(2 * sizeof(GLfloat)));
    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(kTexCoordAttribute);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDisableVertexAttribArray(kPositionAttribute);
    glDisableVertexAttribArray(kTexCoordAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

std::vector<std::uint8_t> Renderer::readPixels()
{
    assert(m_frameFramebuffer && "Renderer::init must succeed before reading the frame");
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace zb
