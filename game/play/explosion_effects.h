#pragma once

#include "platform/gfx/color.h"
#include "platform/gfx/graphics_layer.h"

// Bursts of line debris where something was destroyed or hit, as the game scene uses them. The effects library
// supplies the renderer; a scene built without one simply shows no bursts.

namespace zb {

class ExplosionEffects
{
public:
    virtual ~ExplosionEffects() = default;

    static constexpr int DEFAULT_PARTICLES = 14;

    // (x, y): world px.
    virtual void spawn(double x, double y, Color color, int count = DEFAULT_PARTICLES) = 0;
    virtual void update(double deltaMs) = 0; // ms of unscaled frame time
    virtual void draw(GraphicsLayer& layer) = 0;
    // The style of bursts spawned from now on; bursts already flying keep theirs.
    virtual void setCrtMode(bool crt) = 0;
};

} // namespace zb
