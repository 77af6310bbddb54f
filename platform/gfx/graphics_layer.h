#pragma once

#include "platform/gfx/color.h"

namespace zb {

enum class BlendMode {
    Normal, // source-over alpha blending
    Additive, // adds colour * alpha, each channel clamped at full intensity
};

// An immediate-mode vector drawing target: paths are built, then stroked or filled with the current style, and
// everything drawn stays until clear(). Scenes clear and redraw their layers every frame. Layers are ordered by
// depth, drawn with their blend mode and shifted by their offset.
class GraphicsLayer
{
public:
    virtual ~GraphicsLayer() = default;

    virtual void lineStyle(float width, Color color, float alpha = 1.0f) = 0; // width in px
    virtual void fillStyle(Color color, float alpha = 1.0f) = 0;

    // beginPath discards the path; moveTo starts a new sub-path; closePath joins a sub-path's end to its start.
    virtual void beginPath() = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void closePath() = 0;
    virtual void strokePath() = 0;
    virtual void fillPath() = 0;

    virtual void clear() = 0;
    virtual void setBlendMode(BlendMode mode) = 0;
    virtual void setDepth(int depth) = 0;
    virtual void setOffset(float x, float y) = 0; // px; moves everything on the layer
};

} // namespace zb
