#pragma once

#include "platform/render/gl.h"

namespace zb::test {

// The display overlay's two modes drawn the plain way, straight from their formulas, to hold the real overlay
// (which takes shortcuts for speed) against. Needs a GL context current for its whole life.
class ReferenceOverlay
{
public:
    ReferenceOverlay();
    ~ReferenceOverlay();
    ReferenceOverlay(const ReferenceOverlay&) = delete;
    ReferenceOverlay& operator=(const ReferenceOverlay&) = delete;

    bool built() const; // every program compiled and linked

    // One frame of width x height over the whole of target: the CRT, or the vector pipeline with the given
    // phosphor decay (its trails live here, apart from any other overlay's).
    void render(GLuint frameTexture, bool crt, int width, int height, double nowSec, double decay, GLuint target);

private:
    struct Buffer
    {
        GLuint texture = 0;
        GLuint framebuffer = 0;
        int width = 0;
        int height = 0;
    };

    static void ensure(Buffer& buffer, int width, int height);
    static void release(Buffer& buffer);

    GLuint m_passthrough = 0;
    GLuint m_downsample = 0;
    GLuint m_blur = 0;
    GLuint m_composite = 0;
    GLuint m_crt = 0;
    GLuint m_quad = 0;
    Buffer m_history[2];
    Buffer m_bloom[2];
    int m_index = 0;
};

} // namespace zb::test
