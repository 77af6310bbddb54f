#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

class QOpenGLContext;

namespace zb {

// What a window needs before any part of it is made: a display to open it on and a GL context that can run the
// renderer's programs. Qt and the GL loader abort or crash when either is missing, so each is tried first and a
// missing one is told in one line, with exit status 1.

// Before QApplication exists: why no window can open, or nothing. Only the environment is read.
std::optional<std::string> missingDisplay();

// Turns Qt's fatal start-up errors (a display that cannot be reached, no platform plugin) into one line and exit
// status 1 instead of an abort, until the returned guard is destroyed.
class FatalStartupErrors
{
public:
    FatalStartupErrors();
    ~FatalStartupErrors();
    FatalStartupErrors(const FatalStartupErrors&) = delete;
    FatalStartupErrors& operator=(const FatalStartupErrors&) = delete;
};

// After QApplication exists: checks that a context with the default surface format has GL 2.0 (or ES 2.0) with
// framebuffer objects. The first context a process makes loads the GL driver, which with a software rasteriser
// takes a sixth of a second: the check starts that on a thread of its own as soon as it is made, so the window's
// menu, sound and game set up meanwhile, and the window's own context is then quick to make. Only the answer waits.
// Made and asked on the GUI thread. The renderer's programs are built once, in the game window's own context (see
// GameView).
class GlCheck
{
public:
    GlCheck();
    GlCheck(const GlCheck&) = delete;
    GlCheck& operator=(const GlCheck&) = delete;

    // Why the game cannot draw, or nothing. Asked once: it waits for the thread's context.
    std::optional<std::string> problem();

private:
    // From std::async, so destroying it waits for the thread.
    std::future<std::unique_ptr<QOpenGLContext>> m_context;
};

} // namespace zb
