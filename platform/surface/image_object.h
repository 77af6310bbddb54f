#pragma once

#include "platform/gfx/graphics_layer.h"

#include <string>

namespace zb {

// A picture on the surface, named by the key its asset was loaded under. The renderer looks the key up; an unknown
// key draws nothing.
struct ImageObject
{
    std::string textureKey;
    float x = 0.0f; // px, where the origin point of the picture is placed
    float y = 0.0f; // px
    float originX = 0.5f; // fraction of the width
    float originY = 0.5f; // fraction of the height
    float scale = 1.0f; // factor on the picture's own size
    float alpha = 1.0f; // 0..1
    int depth = 0;
    BlendMode blendMode = BlendMode::Normal;
    bool visible = true;
};

} // namespace zb
