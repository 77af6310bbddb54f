/*
 * Reads both strings with glGetString, writing "?" for any the context does not return, joined by
 * a comma.
 */
#include "platform/render/gl_info.h"

#include "platform/render/gl.h"

namespace zb {

std::string currentContextDescription()
{
    const auto text = [](GLenum name) {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "?");
    };
    return text(GL_VERSION) + ", " + text(GL_RENDERER);
}

} // namespace zb
