/*
 * Creates a windowless OpenGL ES context through EGL's surfaceless platform and tears it down
 * again. create() follows a fixed order: check the client extensions, fetch the platform display,
 * initialise it under the shared use count, check the display extensions, bind the ES API, choose
 * a config only when the driver needs one, then create the context and make it current. Every
 * failure after the display is initialised hands back its share through releaseDisplay, directly
 * or through the destructor, so the count always matches the live contexts. The destructor
 * unbinds, destroys and releases in that same counted way.
 */
#include "platform/render/offscreen_context.h"

#include "platform/render/gl_info.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace zb {
namespace {

// eglTerminate ends every context on a display, and EGL hands the same surfaceless display to every caller in
// the process, so the display is initialised once and terminated only when the last context is gone.
std::mutex displayMutex;
int displayUsers = 0;

// Matches whole space-separated tokens, so a name that is only a prefix of another does not count:
// in "EGL_A EGL_AB", "EGL_A" matches only the first token. A null list counts as no extensions.
bool hasExtension(const char* list, std::string_view name)
{
    if (!list)
        return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        // With no space left, substr(0, npos) is the whole remainder, so the last token is
        // compared before the loop stops.
        if (rest.substr(0, space) == name)
            return true;
        if (space == std::string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

// eglGetError also resets the thread's error, so this must run straight after the failing call.
std::string eglErrorText()
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "EGL error 0x%04X", static_cast<unsigned>(eglGetError()));
    return buffer;
}

// Returns nullptr_t so create() can hand the result straight back as an empty unique_ptr. The log
// line is written whether or not the caller asked for the text.
std::nullptr_t fail(std::string* error, std::string message)
{
    std::fprintf(stderr, "[RENDER] offscreen GL unavailable: %s\n", message.c_str());
    if (error)
        *error = std::move(message);
    return nullptr;
}

void releaseDisplay(EGLDisplay display)
{
    // Same lock as initialisation, so only the call that brings the count to zero terminates, and
    // never between another thread's initialise and its count.
    const std::lock_guard lock(displayMutex);
    if (--displayUsers == 0)
        eglTerminate(display);
}

EGLContext createContext(EGLDisplay display, EGLConfig config)
{
    // ES 3 where the driver has it (Mesa does), else ES 2; the renderer needs no more than ES 2 either way.
    const EGLint es3[] = { EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, es3);
    // config may be EGL_NO_CONFIG_KHR here when the driver accepts contexts without one.
    if (context != EGL_NO_CONTEXT)
        return context;
    const EGLint es2[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    return eglCreateContext(display, config, EGL_NO_CONTEXT, es2);
}

} // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string* error)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions)
        return fail(error,
            "EGL reports no client extensions, so no EGL driver is installed (" + eglErrorText()
                + "); install Mesa's EGL (libegl-mesa0, libgl1-mesa-dri)");
    if (!hasExtension(clientExtensions, "EGL_EXT_platform_base")
        || !hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return fail(error,
            "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); install Mesa's EGL "
            "(libegl-mesa0, libgl1-mesa-dri)");
    // An extension entry point, so it is looked up at run time rather than linked.
    const auto getPlatformDisplay
        = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail(error, "EGL lists EGL_EXT_platform_base but has no eglGetPlatformDisplayEXT");

    const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail(error, "no surfaceless EGL display (" + eglErrorText() + ")");
    {
        // Initialise and count under one lock; a repeated eglInitialize on a display already
        // initialised succeeds, so each context simply adds one user.
        const std::lock_guard lock(displayMutex);
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor))
            return fail(error,
                "cannot initialise the surfaceless EGL display (" + eglErrorText()
                    + "); is a Mesa driver (libgl1-mesa-dri) installed?");
        ++displayUsers;
    }

    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(displayExtensions, "EGL_KHR_surfaceless_context")) {
        releaseDisplay(display);
        return fail(error,
            "the EGL driver cannot make a context current without a surface "
            "(EGL_KHR_surfaceless_context)");
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        releaseDisplay(display);
        return fail(error, "EGL has no OpenGL ES API (" + eglErrorText() + ")");
    }

    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!hasExtension(displayExtensions, "EGL_KHR_no_config_context")) {
        // Without a window there is no surface type to ask for; any config that renders ES 2 will do.
        const EGLint wanted[] = { EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE };
        EGLint found = 0;
        // found < 1 means the call succeeded but no config matched.
        if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
            releaseDisplay(display);
            return fail(error, "no EGL config renders OpenGL ES 2 (" + eglErrorText() + ")");
        }
    }

    const EGLContext context = createContext(display, config);
    if (context == EGL_NO_CONTEXT) {
        releaseDisplay(display);
        return fail(error, "cannot create an OpenGL ES 2 context (" + eglErrorText() + ")");
    }

    // The constructor is private, hence new rather than make_unique; from here the object owns the
    // display share and the context.
    std::unique_ptr<OffscreenContext> result(new OffscreenContext(display, context));
    if (!result->makeCurrent(error))
        return nullptr; // the destructor releases the context and the display
    // GL strings can only be read with a context current, which makeCurrent has just ensured.
    result->m_description = currentContextDescription();
    return result;
}

OffscreenContext::~OffscreenContext()
{
    const EGLDisplay display = m_display;
    // A context still current is only marked for deletion by eglDestroyContext, so it is unbound
    // first to be freed now.
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, m_context);
    releaseDisplay(display);
}

bool OffscreenContext::makeCurrent(std::string* error)
{
    // No surfaces are passed, which create() allowed only after finding
    // EGL_KHR_surfaceless_context.
    if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
        return true;
    const std::string message = "cannot make the offscreen context current (" + eglErrorText() + ")";
    std::fprintf(stderr, "[RENDER] %s\n", message.c_str());
    if (error)
        *error = message;
    return false;
}

} // namespace zb
