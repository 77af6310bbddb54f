#pragma once

// The one GL header of the renderer: OpenGL ES 2.0-level calls through libepoxy on the desktop, WebGL 1 through the
// browser's own GLES 2 header. Keep it out of headers that Qt code includes, since Qt brings its own GL headers.
#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#else
#include <epoxy/gl.h>
#endif
