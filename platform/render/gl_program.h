#pragma once

#include "platform/render/gl.h"

#include <cstddef>
#include <initializer_list>
#include <string>

// Includes the GL header (platform/render/gl.h): keep it out of headers that Qt code includes.

namespace zb {

struct AttributeBinding
{
    GLuint location;
    const char* name;
};

// Compiles a vertex and a fragment stage (GLSL ES 1.00), binds the attribute locations and links them. Returns the
// program, or 0 with "Shader compile error: <log>" or "Program link error: <log>" in *error.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource,
    std::initializer_list<AttributeBinding> attributes, std::string* error);

// The fixed-function state every pass starts from, whatever another user of the context (Qt's painters, the other
// passes) left behind: no blending, depth, stencil, scissor, culling or dithering, every colour channel written.
void resetDrawState();

// A triangle strip over the whole viewport, 16 bytes a vertex: clip position, then texture coordinate with v = 0 at
// the top, so the top of the output samples the top row of a picture stored top row first (the game frame).
inline constexpr GLfloat kFullViewportQuad[] = {
    -1.0f, -1.0f, 0.0f, 1.0f, //
    1.0f, -1.0f, 1.0f, 1.0f, //
    -1.0f, 1.0f, 0.0f, 0.0f, //
    1.0f, 1.0f, 1.0f, 0.0f, //
};

// A vertex stage for pictures drawn over a rectangle of the frame: the unit square (kUnitSquare, at
// kRectCornerAttribute) stretched over u_rect (x, y, width, height in frame pixels of a u_frameSize frame), with y
// growing downwards in the frame's memory order like the layers' vertices; v_texCoord runs 0..1 across it.
inline constexpr GLuint kRectCornerAttribute = 0;
inline constexpr const char* kRectVertexShader = R"(#version 100
attribute vec2 a_corner;
uniform vec2 u_frameSize;
uniform vec4 u_rect;
varying vec2 v_texCoord;
void main()
{
    vec2 position = u_rect.xy + a_corner * u_rect.zw;
    gl_Position = vec4(position / u_frameSize * 2.0 - 1.0, 0.0, 1.0);
    v_texCoord = a_corner;
}
)";
// The rectangle stage's corners as a triangle strip.
inline constexpr GLfloat kUnitSquare[] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f };

// A vertex buffer holding these bytes for good (GL_STATIC_DRAW); leaves no buffer bound.
GLuint makeStaticVertexBuffer(const void* data, GLsizeiptr bytes);

// A texture to draw into: RGBA8 storage of width x height (contents undefined, as GL leaves them), clamped at its
// edges and sampled with `filter`, attached to a framebuffer of its own, which is left bound. The texture is made on
// the active texture unit and left unbound there. Returns glCheckFramebufferStatus: anything but
// GL_FRAMEBUFFER_COMPLETE means the target cannot be drawn into (both names are made either way; free them with
// deleteRenderTarget).
GLenum makeRenderTarget(int width, int height, GLint filter, GLuint* texture, GLuint* framebuffer);
// Frees what makeRenderTarget made and zeroes the names; names already 0 are skipped.
void deleteRenderTarget(GLuint* texture, GLuint* framebuffer);

// A byte offset into the bound vertex buffer, in the pointer form glVertexAttribPointer takes.
inline const void* bufferOffset(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

} // namespace zb
