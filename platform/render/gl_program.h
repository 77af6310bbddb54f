#pragma once

#include <epoxy/gl.h>
#include <initializer_list>
#include <string>

// Includes libepoxy's GL header: keep it out of headers that Qt code includes, since Qt brings its own GL headers.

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

} // namespace zb
