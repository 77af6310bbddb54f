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

// A triangle strip over the whole viewport, 16 bytes a vertex: clip position, then texture coordinate with v = 0 at
// the top, so the top of the output samples the top row of a picture stored top row first (the game frame).
inline constexpr GLfloat kFullViewportQuad[] = {
    -1.0f, -1.0f, 0.0f, 1.0f, //
    1.0f, -1.0f, 1.0f, 1.0f, //
    -1.0f, 1.0f, 0.0f, 0.0f, //
    1.0f, 1.0f, 1.0f, 0.0f, //
};

// A byte offset into the bound vertex buffer, in the pointer form glVertexAttribPointer takes.
inline const void* bufferOffset(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

} // namespace zb
