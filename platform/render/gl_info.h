#pragma once

#include <string>

namespace zb {

// GL_VERSION and GL_RENDERER of the context current on this thread, for logs. Free of GL headers, so that EGL
// code (whose Khronos headers clash with libepoxy's) can call it.
std::string currentContextDescription();

} // namespace zb
