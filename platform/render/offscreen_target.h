#pragma once

#include "platform/render/renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zb {

// A stand-in for a window's framebuffer where there is none (EGL surfaceless): an RGBA8 texture with its
// framebuffer, rows stored bottom first as a window's are, for the headless runner's screenshots and for tests.
class OffscreenTarget
{
public:
    // Null, with the reason in *error and a tagged log line, when the framebuffer cannot be made.
    static std::unique_ptr<OffscreenTarget> create(int width, int height, std::string* error = nullptr);

    ~OffscreenTarget(); // needs the GL context current
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    GlName framebuffer() const { return m_framebuffer; }
    int width() const { return m_width; } // px
    int height() const { return m_height; } // px

    // The pixels as RGBA bytes, top row first as a viewer sees them (the writePng order); waits for the GPU.
    std::vector<std::uint8_t> readPixels() const;

private:
    OffscreenTarget(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }

    int m_width;
    int m_height;
    GlName m_texture = 0;
    GlName m_framebuffer = 0;
};

} // namespace zb
