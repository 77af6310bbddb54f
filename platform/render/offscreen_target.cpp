#include "platform/render/offscreen_target.h"

#include "platform/render/gl.h"

#include <cstdio>
#include <cstring>

namespace zb {

std::unique_ptr<OffscreenTarget> OffscreenTarget::create(int width, int height, std::string* error)
{
    std::unique_ptr<OffscreenTarget> target(new OffscreenTarget(width, height));
    glGenTextures(1, &target->m_texture);
    glBindTexture(GL_TEXTURE_2D, target->m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &target->m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->m_texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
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
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture)
        glDeleteTextures(1, &m_texture);
}

std::vector<std::uint8_t> OffscreenTarget::readPixels() const
{
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(m_height));
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < m_height; ++row)
        std::memcpy(topDown.data() + static_cast<std::size_t>(row) * rowBytes,
            bottomUp.data() + static_cast<std::size_t>(m_height - 1 - row) * rowBytes, rowBytes);
    return topDown;
}

} // namespace zb
