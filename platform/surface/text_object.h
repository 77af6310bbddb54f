#pragma once

#include "platform/gfx/color.h"

#include <optional>
#include <string>
#include <string_view>

namespace zb {

// A line of text on the surface, drawn by the renderer above or below layers by depth. Scenes change the fields
// directly from frame to frame; the renderer reads them when it draws. Rasterising is not done here.
struct TextObject
{
    std::string text;
    float x = 0.0f; // px, where the origin point of the text's box is placed
    float y = 0.0f; // px
    std::string fontFamily; // empty: the renderer's default font
    float fontSizePx = 16.0f; // px
    Color color = 0xFFFFFF; // 0xRRGGBB
    float originX = 0.0f; // fraction of the box width: 0 left, 0.5 centre, 1 right
    float originY = 0.0f; // fraction of the box height: 0 top, 0.5 middle, 1 bottom
    int depth = 0;
    float alpha = 1.0f; // 0..1
    Color strokeColor = 0x000000; // 0xRRGGBB, outline colour
    float strokeThickness = 0.0f; // px; 0 draws no outline
    bool visible = true;
};

// "#88ddff" or "#8df" as 0xRRGGBB; nullopt for anything else.
std::optional<Color> parseHexColor(std::string_view css);

} // namespace zb
