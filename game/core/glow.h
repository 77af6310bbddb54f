#pragma once

#include "game/core/constants.h"
#include "platform/gfx/graphics_layer.h"

#include <array>
#include <span>
#include <vector>

// The drawing primitives every picture in the game is made of: glow lines stroked three times on additive layers,
// closed glow outlines, black occluding discs, and the perspective projection that places objects in depth.

namespace zb {

struct GlowPass
{
    float width; // px
    float alpha; // 0..1
};

using GlowPasses = std::array<GlowPass, 3>; // widest first

// Halo, inner glow, core. On an additive layer the core reaches 1.27 times the colour, the inner glow 0.27 and the
// halo 0.07.
inline constexpr GlowPasses GLOW_PASSES = { { { 11.0f, 0.07f }, { 5.5f, 0.2f }, { 2.0f, 1.0f } } };

struct Point2
{
    double x; // px
    double y; // px
};

struct ProjectedPoint
{
    double x; // screen px
    double y; // screen px
    double scale; // size factor at that depth
};

// One edge of a wireframe model, in model units (y down, so the nose has negative y).
struct Segment3
{
    std::array<float, 3> from;
    std::array<float, 3> to;
    int c = 0; // colour flag; its meaning belongs to the model's user
};

// One line to draw, in screen px.
struct ScreenSegment
{
    double x1, y1, x2, y2;
    int c = 0; // colour flag carried over from the model edge
};

void drawGlowLine(GraphicsLayer& layer, double x1, double y1, double x2, double y2, Color color,
    const GlowPasses& passes = GLOW_PASSES);
void drawGlowLine(GraphicsLayer& layer, const ScreenSegment& s, Color color, const GlowPasses& passes = GLOW_PASSES);

// Strokes the closed outline through points (at least two) once per standard pass.
void drawGlowPolygon(GraphicsLayer& layer, std::span<const Point2> points, Color color);

// The closed glow outline through (x, y - r), (x + r, y), (x, y + r), (x - r, y).
void drawDiamond(GraphicsLayer& layer, double x, double y, double r, Color color);

// An opaque black disc; drawn on a normal-blend layer under each object so stars do not show through it.
void fillBlackDisc(GraphicsLayer& layer, double x, double y, double r);

// scale = 1 / (1 + z * PERSPECTIVE); defined while 1 + z * PERSPECTIVE > 0.
constexpr double depthScale(double z)
{
    return 1.0 / (1.0 + z * GameConstants.PERSPECTIVE);
}

// Objects are projected once, at their centre; their models are drawn flat around that point.
constexpr ProjectedPoint project(double x, double y, double z)
{
    const double s = depthScale(z);
    return { GameConstants.CENTER_X + (x - GameConstants.CENTER_X) * s,
        GameConstants.CENTER_Y + (y - GameConstants.CENTER_Y) * s, s };
}

// One screen segment per edge, in edge order, around (x, y) at size k, turned by angle radians (positive is
// clockwise on a y-down screen). The z of the vertices is not used.
std::vector<ScreenSegment> transformModel(
    std::span<const Segment3> edges, double x, double y, double k, double angle = 0.0);

// The same into a caller's list, reusing its storage: for drawing loops that must not allocate once warm.
void transformModel(
    std::span<const Segment3> edges, double x, double y, double k, double angle, std::vector<ScreenSegment>& out);

} // namespace zb
