#pragma once

#include <optional>
#include <string>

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

// After QApplication exists: makes a throwaway context with the default surface format and checks its version and
// framebuffer objects. Why the game cannot draw, or nothing. The renderer's programs are built once, in the game
// window's own context (see GameView): building them here too took a sixth of a second of every start.
std::optional<std::string> unusableGl();

} // namespace zb
