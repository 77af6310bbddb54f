#include "shell/startup_checks.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zb {
namespace {

bool hasEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

QtMessageHandler previousHandler = nullptr;

void fatalAsExit(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    // Qt's message may run over several lines; the first says what failed.
    const QString firstLine = message.section('\n', 0, 0).trimmed();
    std::fprintf(stderr, "zenoblast: cannot open a window on the display: %s\n", qPrintable(firstLine));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

std::optional<std::string> missingDisplay()
{
    // Platforms that need no display server (offscreen, vnc, eglfs) are the user's explicit choice.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view name = platform ? platform : "";
    const bool needsServer = name.empty() || name.starts_with("xcb") || name.starts_with("wayland");
    if (needsServer && !hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY"))
        return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "--headless runs without one";
    return std::nullopt;
}

FatalStartupErrors::FatalStartupErrors()
{
    previousHandler = qInstallMessageHandler(fatalAsExit);
}

FatalStartupErrors::~FatalStartupErrors()
{
    qInstallMessageHandler(previousHandler);
}

GlCheck::GlCheck()
{
    QThread* gui = QThread::currentThread();
    m_context = std::async(std::launch::async, [gui] {
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(QSurfaceFormat::defaultFormat());
        if (!context->create())
            return std::unique_ptr<QOpenGLContext>();
        // Made current (when it has to be) and destroyed on the GUI thread, beside its offscreen surface.
        context->moveToThread(gui);
        return context;
    });
}

std::optional<std::string> GlCheck::problem()
{
    const std::unique_ptr<QOpenGLContext> context = m_context.get();
    if (!context)
        return std::string("no OpenGL context could be made on this display");
    // The format of a made context is the one the driver gave: its version is known without making it current.
    const QSurfaceFormat format = context->format();
    const int version = format.majorVersion() * 10 + format.minorVersion();
    // The renderer is written for OpenGL ES 2.0 and its desktop equal: GL 2.0 with framebuffer objects, which are
    // part of ES 2.0 and of GL 3.0 on; only GL 2.x has to be asked for the extension, which takes a current context.
    bool framebuffers = context->isOpenGLES() || version >= 30;
    if (!framebuffers && version >= 20) {
        QOffscreenSurface surface;
        surface.setFormat(format);
        surface.create();
        if (!context->makeCurrent(&surface))
            return std::string("the OpenGL context could not be made current");
        framebuffers
            = context->hasExtension("GL_ARB_framebuffer_object") || context->hasExtension("GL_EXT_framebuffer_object");
        context->doneCurrent();
    }
    if (version < 20 || !framebuffers) {
        return "OpenGL " + std::to_string(format.majorVersion()) + "." + std::to_string(format.minorVersion())
            + (context->isOpenGLES() ? " ES" : "") + " is too old; the game needs OpenGL 2.0 with framebuffer objects"
            + " or OpenGL ES 2.0";
    }
    return std::nullopt;
}

} // namespace zb
