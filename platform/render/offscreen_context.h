#pragma once

#include <memory>
#include <string>

namespace zb {

// An OpenGL ES context with no window and no display server: EGL's surfaceless platform on Mesa, which falls back
// to the llvmpipe software rasteriser when there is no GPU. It has no default framebuffer; draw into framebuffer
// objects (the Renderer's game frame is one). For the headless runner and the render tests.
class OffscreenContext
{
public:
    // Null, with the reason in *error and a tagged log line, when EGL, its surfaceless platform or an ES 2 capable
    // driver is missing.
    static std::unique_ptr<OffscreenContext> create(std::string* error);

    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Binds the context to the calling thread. create() leaves it current on the thread that created it.
    bool makeCurrent(std::string* error = nullptr);

    // GL_VERSION and GL_RENDERER of the context, for logs ("OpenGL ES 3.2 Mesa 22.3.6, llvmpipe (...)").
    const std::string& description() const { return m_description; }

private:
    OffscreenContext(void* display, void* context)
        : m_display(display)
        , m_context(context)
    {
    }

    // EGLDisplay and EGLContext, kept opaque so that hosts with their own GL headers can include this one.
    void* m_display;
    void* m_context;
    std::string m_description;
};

} // namespace zb
