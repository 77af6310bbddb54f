/*
 * Post-processes the renderer's frame texture with OpenGL shader passes and draws the result into
 * a caller's framebuffer viewport. createShaderOverlay builds five programs and one shared quad
 * buffer into an Impl, or returns nullptr. render then saves nothing: it resets the context state
 * it depends on, binds the quad's attributes, runs either the vector chain or the CRT pass, and
 * puts back the texture, filtering and program bindings the renderer expects. The vector chain
 * keeps two full-size history buffers that swap roles each frame, so the trails carry over between
 * calls.
 */
#include "game/effects/overlay/gl_shader_overlay.h"

#include "game/effects/overlay/overlay_programs.h"
#include "platform/render/gl_program.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

namespace zb {
namespace {

// Fixed at link time for every program through buildProgram's attribute list, so the pointers set
// once in render serve whichever program is current.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kTexCoordAttribute = 1;
// Only the bloom downsample pass is told this fixed frame size; the other passes get the size
// passed to render.
constexpr int kSourceWidth = Renderer::kFrameWidth; // px
constexpr int kSourceHeight = Renderer::kFrameHeight; // px

GLfloat toFloat(int value)
{
    return static_cast<GLfloat>(value);
}

struct Program
{
    // 0 means the program failed to build; locations stay -1 in that case.
    GLuint name = 0;
    GLint texture = -1; // u_texture
    GLint resolution = -1; // u_resolution
    GLint time = -1; // u_time
};

// Builds one program and looks up the three uniforms they share. A uniform a shader does not use
// yields -1, and GL ignores glUniform calls at -1, so a missing uniform is not an error here.
Program build(const char* label, const std::string& vertex, const std::string& fragment)
{
    std::string message;
    Program program;
    program.name = buildProgram(vertex.c_str(), fragment.c_str(),
        { { kPositionAttribute, "a_position" }, { kTexCoordAttribute, "a_texCoord" } }, &message);
    if (!program.name) {
        // The message starts "Shader compile error:" or "Program link error:" with the driver's log.
        std::fprintf(stderr, "%s\n[OVERLAY] the %s program did not build\n", message.c_str(), label);
        return program;
    }
    program.texture = glGetUniformLocation(program.name, "u_texture");
    program.resolution = glGetUniformLocation(program.name, "u_resolution");
    program.time = glGetUniformLocation(program.name, "u_time");
    return program;
}

// Fixed-function state another user of the context (the renderer, Qt's painters) may have left behind.
void resetDrawState()
{
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Leaves the texture bound on whichever unit is active.
void setFiltering(GLuint texture, GLint filter)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void bindTexture(GLenum unit, GLuint texture)
{
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Clears only the viewport: a target shared with other drawing (a window) keeps everything outside it.
void bindTarget(GLuint framebuffer, OverlayViewport viewport)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

struct GlShaderOverlay::Impl
{
    Program passthrough;
    Program bloomDownsample;
    Program blur;
    GLint blurDirection = -1; // u_direction
    Program composite;
    GLint compositeBloom = -1; // u_bloom
    GLint compositePrevFrame = -1; // u_prevFrame
    GLint compositeDecay = -1; // u_phosphorDecay
    Program crt;
    GLint crtOrigin = -1; // u_origin
    GLuint quad = 0;

    // Deletes only names that were created, so an Impl whose build failed halfway is still torn
    // down correctly.
    ~Impl()
    {
        for (const Program* program : { &passthrough, &bloomDownsample, &blur, &composite, &crt })
            if (program->name)
                glDeleteProgram(program->name);
        if (quad)
            glDeleteBuffers(1, &quad);
    }

    // Builds all five programs before checking any of them, so each failure gets its own log line.
    // The extra uniforms and the quad are created only when every program linked.
    bool build()
    {
        const OverlayProgramSources& sources = overlayProgramSources();
        passthrough = zb::build("passthrough", sources.vertex, sources.passthrough);
        bloomDownsample = zb::build("bloomDownsample", sources.vertex, sources.bloomDownsample);
        blur = zb::build("blur", sources.vertex, sources.blur);
        composite = zb::build("vectorComposite", sources.vertex, sources.vectorComposite);
        crt = zb::build("crt", sources.vertex, sources.crt);
        if (!passthrough.name || !bloomDownsample.name || !blur.name || !composite.name || !crt.name)
            return false;
        blurDirection = glGetUniformLocation(blur.name, "u_direction");
        compositeBloom = glGetUniformLocation(composite.name, "u_bloom");
        compositePrevFrame = glGetUniformLocation(composite.name, "u_prevFrame");
        compositeDecay = glGetUniformLocation(composite.name, "u_phosphorDecay");
        crtOrigin = glGetUniformLocation(crt.name, "u_origin");

        // kFullViewportQuad holds interleaved x, y, u, v floats, which matches the 4-float stride
        // render uses.
        glGenBuffers(1, &quad);
        glBindBuffer(GL_ARRAY_BUFFER, quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof kFullViewportQuad, kFullViewportQuad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return true;
    }
};

std::unique_ptr<GlShaderOverlay> createShaderOverlay(KeyValueStore& store)
{
    // Without a current context, or with a GL 1.x one, there is no shading language to ask for.
    const GLubyte* language = glGetString(GL_SHADING_LANGUAGE_VERSION);
    // An empty version string counts as no support, the same as a null pointer.
    if (!language || !*language) {
        std::fprintf(stderr, "WebGL not supported\n");
        return nullptr;
    }
    auto impl = std::make_unique<GlShaderOverlay::Impl>();
    if (!impl->build())
        return nullptr;
    return std::unique_ptr<GlShaderOverlay>(new GlShaderOverlay(store, std::move(impl)));
}

GlShaderOverlay::GlShaderOverlay(KeyValueStore& store, std::unique_ptr<Impl> impl)
    : ShaderOverlay(store)
    , m_impl(std::move(impl))
{
    // render sets this again every call, because other users of the context may change the clear
    // colour in between.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

GlShaderOverlay::~GlShaderOverlay()
{
    for (Buffer* buffer : { &m_history[0], &m_history[1], &m_bloom[0], &m_bloom[1], &m_scaled })
        releaseBuffer(*buffer);
}

bool GlShaderOverlay::render(
    GlName frameTexture, int width, int height, double nowSec, GlName targetFramebuffer, OverlayViewport viewport)
{
    assert(frameTexture && "the overlay needs the renderer's frame texture");
    // A zero or negative frame or viewport size draws nothing and reports false before the clock
    // is ticked, so dt also covers the skipped calls.
    if (width <= 0 || height <= 0 || viewport.width <= 0 || viewport.height <= 0)
        return false;
    const double dt = m_clock.tick(nowSec);

    resetDrawState();
    // Other code shares the context and may set another clear colour; ours is transparent black.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, m_impl->quad);
    // 16 bytes per vertex: position at offset 0, texture coordinate at offset 8.
    constexpr auto stride = static_cast<GLsizei>(4 * sizeof(GLfloat));
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(0));
    glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, bufferOffset(2 * sizeof(GLfloat)));
    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(kTexCoordAttribute);

    switch (mode()) {
    case DisplayMode::Vector:
        runVector(frameTexture, width, height, nowSec, dt, targetFramebuffer, viewport);
        break;
    case DisplayMode::Crt:
        runCrt(frameTexture, width, height, nowSec, targetFramebuffer, viewport);
        break;
    }

    // The teardown order matters: unit 0 is unbound last, so GL_TEXTURE0 is the active unit left
    // for the renderer.
    glDisableVertexAttribArray(kPositionAttribute);
    glDisableVertexAttribArray(kTexCoordAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The renderer's own copy of the frame (present) expects its texture as it made it.
    setFiltering(frameTexture, GL_LINEAR);
    for (const GLenum unit : { GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0 })
        bindTexture(unit, 0);
    glUseProgram(0);
    return true;
}

void GlShaderOverlay::runVector(
    GlName frameTexture, int width, int height, double nowSec, double dt, GlName target, OverlayViewport viewport)
{
    const Impl& gl = *m_impl;
    // history[0] stands for both buffers, because they are always resized together.
    if (m_history[0].width != width || m_history[0].height != height) {
        // A new size starts the trails from black.
        releaseBuffer(m_history[0]);
        releaseBuffer(m_history[1]);
        ensureBuffer(m_history[0], width, height);
        ensureBuffer(m_history[1], width, height);
        m_historyIndex = 0;
    }
    // Bloom runs at half size, and never below 1. For example, 800 x 600 gives 400 x 300, and a
    // 1-pixel-wide frame still gives 1.
    const int bloomWidth = std::max(1, width / 2);
    const int bloomHeight = std::max(1, height / 2);
    ensureBuffer(m_bloom[0], bloomWidth, bloomHeight);
    ensureBuffer(m_bloom[1], bloomWidth, bloomHeight);
    const OverlayViewport bloomViewport { 0, 0, bloomWidth, bloomHeight };

    setFiltering(frameTexture, GL_LINEAR);

    // The bloom passes ping-pong: the downsample writes bloom[0], the horizontal blur writes
    // bloom[1], and the vertical blur writes back to bloom[0], which composite then reads.
    bindTarget(m_bloom[0].framebuffer, bloomViewport);
    glUseProgram(gl.bloomDownsample.name);
    bindTexture(GL_TEXTURE0, frameTexture);
    glUniform1i(gl.bloomDownsample.texture, 0);
    glUniform2f(gl.bloomDownsample.resolution, toFloat(kSourceWidth), toFloat(kSourceHeight));
    drawQuad();

    glUseProgram(gl.blur.name);
    glUniform1i(gl.blur.texture, 0);
    glUniform2f(gl.blur.resolution, toFloat(bloomWidth), toFloat(bloomHeight));
    bindTarget(m_bloom[1].framebuffer, bloomViewport);
    bindTexture(GL_TEXTURE0, m_bloom[0].texture);
    glUniform2f(gl.blurDirection, 1.0f, 0.0f);
    drawQuad();
    bindTarget(m_bloom[0].framebuffer, bloomViewport);
    bindTexture(GL_TEXTURE0, m_bloom[1].texture);
    glUniform2f(gl.blurDirection, 0.0f, 1.0f);
    drawQuad();

    // current is written this frame while previous, last frame's result, feeds the trails.
    // Flipping the index at the end makes current next frame's previous.
    const Buffer& current = m_history[m_historyIndex];
    const Buffer& previous = m_history[1 - m_historyIndex];
    // Kept in a member so the value of the last frame stays readable after the call.
    m_lastDecay = phosphorDecay(dt);
    bindTarget(current.framebuffer, { 0, 0, width, height });
    glUseProgram(gl.composite.name);
    bindTexture(GL_TEXTURE0, frameTexture);
    bindTexture(GL_TEXTURE1, m_bloom[0].texture);
    bindTexture(GL_TEXTURE2, previous.texture);
    glUniform1i(gl.composite.texture, 0);
    glUniform1i(gl.compositeBloom, 1);
    glUniform1i(gl.compositePrevFrame, 2);
    glUniform2f(gl.composite.resolution, toFloat(width), toFloat(height));
    glUniform1f(gl.composite.time, static_cast<GLfloat>(nowSec));
    glUniform1f(gl.compositeDecay, static_cast<GLfloat>(m_lastDecay));
    drawQuad();

    // The composite goes to the history buffer, not the target, because the history must survive
    // as next frame's input. This pass only copies it out.
    bindTarget(target, viewport);
    glUseProgram(gl.passthrough.name);
    bindTexture(GL_TEXTURE0, current.texture);
    glUniform1i(gl.passthrough.texture, 0);
    drawQuad();

    m_historyIndex = 1 - m_historyIndex;
}

void GlShaderOverlay::runCrt(
    GlName frameTexture, int width, int height, double nowSec, GlName target, OverlayViewport viewport)
{
    const Impl& gl = *m_impl;
    // The picture is made at the output's logical size; only a viewport of another size needs a scaling copy.
    const bool direct = viewport.width == width && viewport.height == height;
    if (direct) {
        // Frees the scaling copy while it is not needed. A later size mismatch recreates it.
        releaseBuffer(m_scaled);
        bindTarget(target, viewport);
    } else {
        ensureBuffer(m_scaled, width, height);
        bindTarget(m_scaled.framebuffer, { 0, 0, width, height });
    }
    // When drawing directly, the shader receives the viewport's offset in the target; the scaled
    // copy starts at 0, 0.
    const OverlayViewport origin = direct ? viewport : OverlayViewport {};

    // Nearest filtering keeps the source pixels hard-edged for this look. render restores linear
    // filtering afterwards.
    setFiltering(frameTexture, GL_NEAREST);
    glUseProgram(gl.crt.name);
    bindTexture(GL_TEXTURE0, frameTexture);
    glUniform1i(gl.crt.texture, 0);
    glUniform2f(gl.crt.resolution, toFloat(width), toFloat(height));
    glUniform1f(gl.crt.time, static_cast<GLfloat>(nowSec));
    glUniform2f(gl.crtOrigin, toFloat(origin.x), toFloat(origin.y));
    drawQuad();

    if (!direct) {
        bindTarget(target, viewport);
        glUseProgram(gl.passthrough.name);
        bindTexture(GL_TEXTURE0, m_scaled.texture);
        glUniform1i(gl.passthrough.texture, 0);
        drawQuad();
    }
}

bool GlShaderOverlay::ensureBuffer(Buffer& buffer, int width, int height)
{
    // A buffer that already has a texture of the right size is reused untouched, contents
    // included.
    if (buffer.texture && buffer.width == width && buffer.height == height)
        return true;
    releaseBuffer(buffer);
    glGenTextures(1, &buffer.texture);
    glBindTexture(GL_TEXTURE_2D, buffer.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &buffer.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.texture, 0);
    // The size is recorded before the completeness check, so it is stored even when false is
    // returned.
    buffer.width = width;
    buffer.height = height;
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "[OVERLAY] a %d x %d buffer is incomplete (status 0x%04X)\n", width, height, status);
        return false;
    }
    // GL leaves new texture storage undefined; the trails must start from black.
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

// Deletes only names that exist and then resets the buffer to its defaults, so releasing twice or
// releasing a never-made buffer does nothing.
void GlShaderOverlay::releaseBuffer(Buffer& buffer)
{
    if (buffer.framebuffer)
        glDeleteFramebuffers(1, &buffer.framebuffer);
    if (buffer.texture)
        glDeleteTextures(1, &buffer.texture);
    buffer = {};
}

// Expects the caller to have bound a program and a target, with render's attribute setup still in
// place. The four strip vertices cover the whole viewport.
void GlShaderOverlay::drawQuad()
{
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace zb
