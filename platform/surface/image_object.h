#pragma once

#include "platform/gfx/color.h"
#include "platform/gfx/graphics_layer.h"

#include <string>

namespace zb {

// A picture on the surface, named by the key its asset was loaded under (Textures). The renderer looks the key up;
// an unknown key draws nothing. Scenes change the fields directly from frame to frame.
struct ImageObject
{
    std::string textureKey;
    float x = 0.0f; // px, where the origin point of the picture is placed
    float y = 0.0f; // px
    float originX = 0.5f; // fraction of the width
    float originY = 0.5f; // fraction of the height
    float scale = 1.0f; // factor on the picture's own size
    float alpha = 1.0f; // 0..1
    Color tint = 0xFFFFFF; // 0xRRGGBB, multiplies the picture's colours; white leaves them as they are
    int depth = 0;
    BlendMode blendMode = BlendMode::Normal; // additive adds colour x alpha; normal is source-over
    bool visible = true;
};

} // namespace zb
