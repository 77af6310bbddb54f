/*
 * Makes, frees and reads back a framebuffer with a texture behind it, for rendering with no
 * window. create() builds the object before makeRenderTarget so the GL names land in its members,
 * and a failed status then frees them through the destructor.
 */
#include "platform/render/offscreen_target.h"

#include "platform/render/gl_program.h"

#include <cstdio>
#include <cstring>

namespace zb {

std::unique_ptr<OffscreenTarget> OffscreenTarget::create(int width, int height, std::string* error)
{
    std::unique_ptr<OffscreenTarget> target(new OffscreenTarget(width, height));
    const GLenum status = makeRenderTarget(width, height, GL_NEAREST, &target->m_texture, &target->m_framebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[96];
        std::snprintf(
            text, sizeof text, "a %d x %d offscreen target is incomplete (status 0x%04X)", width, height, status);
        std::fprintf(stderr, "[OVERLAY] %s\n", text);
        if (error)
            *error = text;
        return nullptr;
    }
    return target;
}

OffscreenTarget::~OffscreenTarget()
{
    deleteRenderTarget(&m_texture, &m_framebuffer);
}

std::vector<std::uint8_t> OffscreenTarget::readPixels() const
{
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(m_height));
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Alignment 1 packs rows exactly rowBytes apart, whatever an earlier caller left set.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    // GL returns the bottom row first; with a height of 3, output row 0 takes source row 2.
    for (int row = 0; row < m_height; ++row)
        std::memcpy(topDown.data() + static_cast<std::size_t>(row) * rowBytes,
            bottomUp.data() + static_cast<std::size_t>(m_height - 1 - row) * rowBytes, rowBytes);
    return topDown;
}

} // namespace zb
