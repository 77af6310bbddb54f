#include "host/overlay/gl_shader_overlay.h"

#include "host/overlay/overlay_programs.h"
#include "platform/render/gl_program.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kTexCoordAttribute = 1;
constexpr int kSourceWidth = Renderer::kFrameWidth; // px
constexpr int kSourceHeight = Renderer::kFrameHeight; // px

// Texture units through a vector frame: the game frame stays on 0, bloom image A on 1; 2 takes bloom image B for
// the second blur, then the previous history for the composite, then the new one for the copy to the screen.
constexpr GLint kSourceUnit = 0;
constexpr GLint kBloomUnit = 1;
constexpr GLint kScratchUnit = 2;

// The composite's geometry: the focus disc as a fan of kDiscSides triangles, and the ring from it out to the tube
// face's bounding square as a strip through the same angles (every eighth angle a corner of the square).
constexpr int kDiscSides = 32;
constexpr int kQuadFirst = 0;
constexpr int kQuadCount = 4;
constexpr int kRingFirst = kQuadFirst + kQuadCount;
constexpr int kRingCount = 2 * (kDiscSides + 1);
constexpr int kDiscFirst = kRingFirst + kRingCount;
constexpr int kDiscCount = kDiscSides + 2;
constexpr int kGeometryVertices = kDiscFirst + kDiscCount;

// The tube face reaches 0.965 of the way from the middle to each edge in centred coordinates (cd <= 0.005 of a
// rectangle of half-size 0.96), so everything it shows lies within this much of the middle in image coordinates.
constexpr double kFaceHalfSize = 0.965 / 2.0;

GLfloat toFloat(double value)
{
    return static_cast<GLfloat>(value);
}

struct Program
{
    GLuint name = 0;
    GLint texture = -1; // u_texture
    GLint resolution = -1; // u_resolution
    GLint time = -1; // u_time
    GLint direction = -1; // u_direction (blur)
    GLint decay = -1; // u_phosphorDecay (composite)
    GLint flicker = -1; // u_flicker (composite)
    GLint origin = -1; // u_origin (crt)
    GLint timeTerms = -1; // u_timeTerms (crt)
};

// The samplers never change units, so they are set once here.
Program build(const char* label, const std::string& vertex, const std::string& fragment, GLint textureUnit)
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
    const auto uniform = [&program](const char* name) { return glGetUniformLocation(program.name, name); };
    program.texture = uniform("u_texture");
    program.resolution = uniform("u_resolution");
    program.time = uniform("u_time");
    program.direction = uniform("u_direction");
    program.decay = uniform("u_phosphorDecay");
    program.flicker = uniform("u_flicker");
    program.origin = uniform("u_origin");
    program.timeTerms = uniform("u_timeTerms");
    glUseProgram(program.name);
    glUniform1i(program.texture, textureUnit);
    glUniform1i(uniform("u_bloom"), kBloomUnit);
    glUniform1i(uniform("u_prevFrame"), kScratchUnit);
    glUseProgram(0);
    return program;
}

void setFiltering(GLuint texture, GLint filter)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void bindTexture(GLint unit, GLuint texture)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

// No clear: every pass covers its viewport whole, and a target shared with other drawing (a window) keeps
// everything outside it.
void bindTarget(GLuint framebuffer, OverlayViewport viewport)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

// A vertex of the shared layout: clip position, then image coordinate (v down), as in kFullViewportQuad.
void addVertex(std::vector<GLfloat>& out, double u, double v)
{
    out.insert(out.end(), { toFloat(2.0 * u - 1.0), toFloat(1.0 - 2.0 * v), toFloat(u), toFloat(v) });
}

// The quad, then the ring and the disc of the composite for an output of width x height. The disc's corners lie a
// hair inside the focus disc, so every pixel the FOCUSED program draws is in focus at any shader precision; the
// ring's outer edge lies two pixels outside the tube face, so every pixel the face shows is drawn.
std::vector<GLfloat> compositeGeometry(int width, int height)
{
    std::vector<GLfloat> out(std::begin(kFullViewportQuad), std::end(kFullViewportQuad));
    out.reserve(static_cast<std::size_t>(kGeometryVertices) * 4);
    const double disc = focusDiscRadius() * 0.99;
    const double outerU = std::min(0.5, kFaceHalfSize + 2.0 / width);
    const double outerV = std::min(0.5, kFaceHalfSize + 2.0 / height);
    const double pi = std::acos(-1.0);
    for (int i = 0; i <= kDiscSides; ++i) {
        const double angle = 2.0 * pi * (i % kDiscSides) / kDiscSides;
        const double c = std::cos(angle), s = std::sin(angle);
        // Along the same ray to the bounding square; at multiples of 45 degrees that is a corner.
        const double reach = 1.0 / std::max(std::abs(c), std::abs(s));
        addVertex(
            out, 0.5 + std::clamp(c * reach, -1.0, 1.0) * outerU, 0.5 + std::clamp(s * reach, -1.0, 1.0) * outerV);
        addVertex(out, 0.5 + c * disc, 0.5 + s * disc);
    }
    addVertex(out, 0.5, 0.5);
    for (int i = 0; i <= kDiscSides; ++i) {
        const double angle = 2.0 * pi * (i % kDiscSides) / kDiscSides;
        addVertex(out, 0.5 + std::cos(angle) * disc, 0.5 + std::sin(angle) * disc);
    }
    return out;
}

void drawArrays(GLenum primitive, int first, int count)
{
    glDrawArrays(primitive, first, count);
}

} // namespace

struct GlShaderOverlay::Impl
{
    Program passthrough;
    Program bloomDownsample;
    Program bloomDownsampleHalf;
    Program blur;
    Program blurLight;
    Program composite;
    Program compositeFocused;
    Program compositeLight;
    Program crt;
    bool vectorBuilt = false;
    bool crtBuilt = false;
    bool failed = false; // a program did not build: the overlay draws nothing from then on
    GLuint geometry = 0; // the quad, the ring and the disc
    int geometryWidth = 0; // px, the output the ring was fitted to
    int geometryHeight = 0; // px

    ~Impl()
    {
        for (const Program* program : { &passthrough, &bloomDownsample, &bloomDownsampleHalf, &blur, &blurLight,
                 &composite, &compositeFocused, &compositeLight, &crt })
            if (program->name)
                glDeleteProgram(program->name);
        if (geometry)
            glDeleteBuffers(1, &geometry);
    }

    bool ensurePrograms(DisplayMode mode)
    {
        if (failed)
            return false;
        const OverlayProgramSources& sources = overlayProgramSources();
        if (!passthrough.name)
            passthrough = zb::build("passthrough", sources.vertex, sources.passthrough, kScratchUnit);
        if (mode == DisplayMode::Vector && !vectorBuilt) {
            bloomDownsample = zb::build("bloomDownsample", sources.vertex, sources.bloomDownsample, kSourceUnit);
            bloomDownsampleHalf
                = zb::build("bloomDownsample", sources.vertex, sources.bloomDownsampleHalf, kSourceUnit);
            blur = zb::build("blur", sources.vertex, sources.blur, kBloomUnit);
            blurLight = zb::build("blur", sources.vertex, sources.blurLight, kBloomUnit);
            composite = zb::build("vectorComposite", sources.vertex, sources.vectorComposite, kSourceUnit);
            compositeFocused
                = zb::build("vectorComposite", sources.vertex, sources.vectorCompositeFocused, kSourceUnit);
            compositeLight = zb::build("vectorComposite", sources.vertex, sources.vectorCompositeLight, kSourceUnit);
            vectorBuilt = true;
            failed = !bloomDownsample.name || !bloomDownsampleHalf.name || !blur.name || !blurLight.name
                || !composite.name || !compositeFocused.name || !compositeLight.name;
        }
        if (mode == DisplayMode::Crt && !crtBuilt) {
            crt = zb::build("crt", sources.vertex, sources.crt, kSourceUnit);
            crtBuilt = true;
            failed = !crt.name;
        }
        failed = failed || !passthrough.name;
        if (!geometry) {
            glGenBuffers(1, &geometry);
            glBindBuffer(GL_ARRAY_BUFFER, geometry);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kGeometryVertices * 4 * sizeof(GLfloat)), nullptr,
                GL_STATIC_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof kFullViewportQuad, kFullViewportQuad);
        }
        return !failed;
    }

    // The ring's outer edge follows the output's pixel size; the buffer must be bound.
    void fitGeometry(int width, int height)
    {
        if (geometryWidth == width && geometryHeight == height)
            return;
        const std::vector<GLfloat> vertices = compositeGeometry(width, height);
        glBufferSubData(
            GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(GLfloat)), vertices.data());
        geometryWidth = width;
        geometryHeight = height;
    }
};

std::unique_ptr<GlShaderOverlay> createShaderOverlay(KeyValueStore& store)
{
    // Without a current context, or with a GL 1.x one, there is no shading language to ask for.
    const GLubyte* language = glGetString(GL_SHADING_LANGUAGE_VERSION);
    if (!language || !*language) {
        std::fprintf(stderr, "WebGL not supported\n");
        return nullptr;
    }
    std::unique_ptr<GlShaderOverlay> overlay(new GlShaderOverlay(store, std::make_unique<GlShaderOverlay::Impl>()));
    if (!overlay->m_impl->ensurePrograms(overlay->mode()))
        return nullptr;
    return overlay;
}

GlShaderOverlay::GlShaderOverlay(KeyValueStore& store, std::unique_ptr<Impl> impl)
    : ShaderOverlay(store)
    , m_impl(std::move(impl))
{
}

GlShaderOverlay::~GlShaderOverlay()
{
    for (Buffer* buffer : { &m_history[0], &m_history[1], &m_bloom[0], &m_bloom[1], &m_scaled })
        releaseBuffer(*buffer);
}

void GlShaderOverlay::setQuality(OverlayQuality quality)
{
    m_qualitySetting = quality;
    m_light = quality == OverlayQuality::Light;
    m_paceWatch.reset();
}

bool GlShaderOverlay::render(
    GlName frameTexture, int width, int height, double nowSec, GlName targetFramebuffer, OverlayViewport viewport)
{
    assert(frameTexture && "the overlay needs the renderer's frame texture");
    if (width <= 0 || height <= 0 || viewport.width <= 0 || viewport.height <= 0)
        return false;
    if (!m_impl->ensurePrograms(mode()))
        return false;
    // The pace is judged by the real step: the clock's is capped for the phosphor, and a machine at two frames a
    // second must look that slow.
    const std::optional<double> previous = m_clock.lastFrameTime();
    const double dt = m_clock.tick(nowSec);
    if (mode() == DisplayMode::Vector)
        watchPace(previous ? std::max(nowSec - *previous, 0.0) : dt);
    return draw(frameTexture, width, height, nowSec, dt, targetFramebuffer, viewport);
}

bool GlShaderOverlay::warm(
    GlName frameTexture, int width, int height, GlName targetFramebuffer, OverlayViewport viewport)
{
    if (width <= 0 || height <= 0 || viewport.width <= 0 || viewport.height <= 0)
        return m_impl->ensurePrograms(mode());
    if (!m_impl->ensurePrograms(mode()))
        return false;
    m_warming = true;
    draw(frameTexture, width, height, 0.0, OverlayFrameClock::kFirstStep, targetFramebuffer, viewport);
    if (mode() == DisplayMode::Vector && m_qualitySetting == OverlayQuality::Automatic) {
        // The light level may take over in the middle of play: its programs must not stall that frame either.
        m_light = true;
        draw(frameTexture, width, height, 0.0, OverlayFrameClock::kFirstStep, targetFramebuffer, viewport);
        m_light = false;
    }
    m_warming = false;
    glDisable(GL_SCISSOR_TEST);
    // The warming frames leave no trail.
    for (Buffer& buffer : m_history)
        if (buffer.framebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    m_historyIndex = 0;
    m_lastDecay = 1.0;
    return true;
}

void GlShaderOverlay::watchPace(double dt)
{
    if (m_qualitySetting != OverlayQuality::Automatic || m_light || !m_paceWatch.add(dt))
        return;
    m_light = true;
    std::printf("[OVERLAY] frames keep taking longer than %.0f ms: the vector display turns to its light quality\n",
        SlowFrameWatch::kSlowStep * 1000.0);
    std::fflush(stdout);
    if (onTurnedLight)
        onTurnedLight();
}

bool GlShaderOverlay::draw(GlName frameTexture, int width, int height, double nowSec, double dt,
    GlName targetFramebuffer, OverlayViewport viewport)
{
    resetDrawState();
    if (m_warming) {
        // The driver builds its code for each program at the first draw whatever the size drawn: one pixel of
        // each pass is enough, and costs nothing like a whole frame of the full level.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    // Buffers start black; the clear colour may have been changed by other code sharing the context.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, m_impl->geometry);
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

    glDisableVertexAttribArray(kPositionAttribute);
    glDisableVertexAttribArray(kTexCoordAttribute);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The renderer's own copy of the frame (present) expects its texture as it made it.
    if (mode() == DisplayMode::Crt)
        setFiltering(frameTexture, GL_LINEAR);
    for (const GLint unit : { kScratchUnit, kBloomUnit, kSourceUnit })
        bindTexture(unit, 0);
    glUseProgram(0);
    return true;
}

void GlShaderOverlay::runVector(
    GlName frameTexture, int width, int height, double nowSec, double dt, GlName target, OverlayViewport viewport)
{
    Impl& gl = *m_impl;
    // The light level processes a quarter of the pixels and lets the copy to the screen scale them up.
    const int pictureWidth = m_light ? std::max(1, width / 2) : width;
    const int pictureHeight = m_light ? std::max(1, height / 2) : height;
    if (m_history[0].width != pictureWidth || m_history[0].height != pictureHeight) {
        // A new size starts the trails from black.
        releaseBuffer(m_history[0]);
        releaseBuffer(m_history[1]);
        ensureBuffer(m_history[0], pictureWidth, pictureHeight);
        ensureBuffer(m_history[1], pictureWidth, pictureHeight);
        m_historyIndex = 0;
    }
    const int bloomWidth = std::max(1, pictureWidth / 2);
    const int bloomHeight = std::max(1, pictureHeight / 2);
    ensureBuffer(m_bloom[0], bloomWidth, bloomHeight);
    ensureBuffer(m_bloom[1], bloomWidth, bloomHeight);
    gl.fitGeometry(pictureWidth, pictureHeight);
    const OverlayViewport bloomViewport { 0, 0, bloomWidth, bloomHeight };

    // The frame texture is LINEAR already: the renderer makes it so and the CRT puts it back.
    bindTexture(kSourceUnit, frameTexture);
    bindTexture(kBloomUnit, m_bloom[0].texture);

    // The light level's bloom pixel covers 4 x 4 game pixels at the window's size: its four taps spread to match.
    const bool halfSize = bloomWidth * 2 == kSourceWidth && bloomHeight * 2 == kSourceHeight;
    const Program& downsample = halfSize && !m_light ? gl.bloomDownsampleHalf : gl.bloomDownsample;
    bindTarget(m_bloom[0].framebuffer, bloomViewport);
    glUseProgram(downsample.name);
    if (m_light)
        glUniform2f(downsample.resolution, toFloat(2 * bloomWidth), toFloat(2 * bloomHeight));
    else
        glUniform2f(downsample.resolution, toFloat(kSourceWidth), toFloat(kSourceHeight));
    drawArrays(GL_TRIANGLE_STRIP, kQuadFirst, kQuadCount);
    passDone("bloomDownsample");

    const Program& blur = m_light ? gl.blurLight : gl.blur;
    glUseProgram(blur.name);
    glUniform2f(blur.resolution, toFloat(bloomWidth), toFloat(bloomHeight));
    bindTarget(m_bloom[1].framebuffer, bloomViewport);
    glUniform2f(blur.direction, 1.0f, 0.0f);
    drawArrays(GL_TRIANGLE_STRIP, kQuadFirst, kQuadCount);
    passDone("blur across");
    bindTarget(m_bloom[0].framebuffer, bloomViewport);
    bindTexture(kScratchUnit, m_bloom[1].texture);
    glUniform1i(blur.texture, kScratchUnit);
    glUniform2f(blur.direction, 0.0f, 1.0f);
    drawArrays(GL_TRIANGLE_STRIP, kQuadFirst, kQuadCount);
    glUniform1i(blur.texture, kBloomUnit);
    passDone("blur down");

    const Buffer& current = m_history[m_historyIndex];
    const Buffer& previous = m_history[1 - m_historyIndex];
    m_lastDecay = phosphorDecay(dt);
    bindTarget(current.framebuffer, { 0, 0, pictureWidth, pictureHeight });
    bindTexture(kScratchUnit, previous.texture);
    const GLfloat flicker = m_reduceFlashing ? 1.0f : compositeFlicker(nowSec);
    for (const Program* program : { m_light ? &gl.compositeLight : &gl.composite, &gl.compositeFocused }) {
        glUseProgram(program->name);
        glUniform2f(program->resolution, toFloat(pictureWidth), toFloat(pictureHeight));
        glUniform1f(program->time, toFloat(noiseTime(nowSec, m_reduceFlashing)));
        glUniform1f(program->decay, toFloat(m_lastDecay));
        glUniform1f(program->flicker, flicker);
        if (program == &gl.compositeFocused)
            drawArrays(GL_TRIANGLE_FAN, kDiscFirst, kDiscCount);
        else
            drawArrays(GL_TRIANGLE_STRIP, kRingFirst, kRingCount);
    }
    passDone("vectorComposite");

    bindTarget(target, viewport);
    glUseProgram(gl.passthrough.name);
    bindTexture(kScratchUnit, current.texture);
    drawArrays(GL_TRIANGLE_STRIP, kQuadFirst, kQuadCount);
    passDone("passthrough");

    m_historyIndex = 1 - m_historyIndex;
}

void GlShaderOverlay::runCrt(
    GlName frameTexture, int width, int height, double nowSec, GlName target, OverlayViewport viewport)
{
    const Impl& gl = *m_impl;
    // The picture is made at the output's logical size; only a viewport of another size needs a scaling copy.
    const bool direct = viewport.width == width && viewport.height == height;
    if (direct) {
        releaseBuffer(m_scaled);
        bindTarget(target, viewport);
    } else {
        ensureBuffer(m_scaled, width, height);
        bindTarget(m_scaled.framebuffer, { 0, 0, width, height });
    }
    const OverlayViewport origin = direct ? viewport : OverlayViewport {};

    bindTexture(kSourceUnit, frameTexture);
    setFiltering(frameTexture, GL_NEAREST);
    glUseProgram(gl.crt.name);
    glUniform2f(gl.crt.resolution, toFloat(width), toFloat(height));
    glUniform1f(gl.crt.time, toFloat(noiseTime(nowSec, m_reduceFlashing)));
    glUniform2f(gl.crt.origin, toFloat(origin.x), toFloat(origin.y));
    const CrtTimeTerms terms = crtTimeTerms(nowSec, m_reduceFlashing);
    glUniform4f(gl.crt.timeTerms, terms.jitterSeed, terms.field, terms.bandDrift, terms.flicker);
    drawArrays(GL_TRIANGLE_STRIP, kQuadFirst, kQuadCount);
    passDone("crt");

    if (!direct) {
        bindTarget(target, viewport);
        glUseProgram(gl.passthrough.name);
        bindTexture(kScratchUnit, m_scaled.texture);
        drawArrays(GL_TRIANGLE_STRIP, kQuadFirst, kQuadCount);
        passDone("passthrough");
    }
}

bool GlShaderOverlay::ensureBuffer(Buffer& buffer, int width, int height)
{
    if (buffer.texture && buffer.width == width && buffer.height == height)
        return true;
    releaseBuffer(buffer);
    glActiveTexture(GL_TEXTURE0 + kScratchUnit);
    const GLenum status = makeRenderTarget(width, height, GL_LINEAR, &buffer.texture, &buffer.framebuffer);
    buffer.width = width;
    buffer.height = height;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "[OVERLAY] a %d x %d buffer is incomplete (status 0x%04X)\n", width, height, status);
        return false;
    }
    // GL leaves new texture storage undefined; the trails must start from black, and the composite never draws
    // where the tube face is black. (Whole, also while warming, when every pass is cut down to one pixel.)
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    if (m_warming)
        glEnable(GL_SCISSOR_TEST);
    return true;
}

void GlShaderOverlay::releaseBuffer(Buffer& buffer)
{
    deleteRenderTarget(&buffer.texture, &buffer.framebuffer);
    buffer = {};
}

void GlShaderOverlay::passDone(const char* pass)
{
    if (m_passObserver)
        m_passObserver(pass);
}

} // namespace zb
