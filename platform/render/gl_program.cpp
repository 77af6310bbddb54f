/*
 * Wraps the GL object setup the passes share: shader stages compiled and linked with failures
 * turned into error text, a static vertex buffer, and a texture-backed framebuffer with its
 * teardown. All of it works on the context current on the calling thread.
 */
#include "platform/render/gl_program.h"

#include <vector>

namespace zb {
namespace {

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero; at least one byte is kept, so a shader with
    // no log (length 0) yields an empty string.
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

std::string programLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

// Returns 0 on failure, which GL never gives as a shader name; the failed stage is deleted once
// its log is read.
GLuint compile(GLenum stage, const char* source, std::string* error)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    if (error)
        *error = "Shader compile error: " + shaderLog(shader);
    glDeleteShader(shader);
    return 0;
}

} // namespace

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

GLuint buildProgram(const char* vertexSource, const char* fragmentSource,
    std::initializer_list<AttributeBinding> attributes, std::string* error)
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex)
        return 0;
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        // The compiled vertex stage is freed too, so a failed build leaves no shader objects
        // behind.
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations take effect only at link time, so they are bound before glLinkProgram.
    for (const AttributeBinding& binding : attributes)
        glBindAttribLocation(program, binding.location, binding.name);
    glLinkProgram(program);
    // The program keeps what it needs; the stages are released with it.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE)
        return program;
    if (error)
        *error = "Program link error: " + programLog(program);
    // The program is deleted after its log is read; the caller sees only 0 and the message.
    glDeleteProgram(program);
    return 0;
}

GLuint makeStaticVertexBuffer(const void* data, GLsizeiptr bytes)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

GLenum makeRenderTarget(int width, int height, GLint filter, GLuint* texture, GLuint* framebuffer)
{
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL_RGBA with unsigned bytes is RGBA8 in ES 2 and desktop GL alike.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    // The status is checked while the new framebuffer is bound, and it stays bound for the caller
    // to draw into.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void deleteRenderTarget(GLuint* texture, GLuint* framebuffer)
{
    // Zero names are skipped, so a second call, or one on a target never made, only zeroes the
    // names again.
    if (*framebuffer)
        glDeleteFramebuffers(1, framebuffer);
    if (*texture)
        glDeleteTextures(1, texture);
    *framebuffer = 0;
    *texture = 0;
}

} // namespace zb
