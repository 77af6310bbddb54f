/*
 * Draws the vector look on a GraphicsLayer: lines and closed polygons stroked once per glow pass
 * with that pass's width and alpha, black filled discs traced from a 33-point unit-circle outline
 * built once, and model edges rotated, scaled and moved into screen segments that the line drawing
 * takes. One transformModel overload clears and refills a vector the caller passes in; the other
 * returns a fresh one.
 */
#include "game/core/glow.h"

#include "game/core/portable_math.h"

#include <array>
#include <cmath>
#include <numbers>

namespace zb {
namespace {

float f(double v)
{
    // The layer takes float coordinates, while positions are worked out in double.
    return static_cast<float>(v);
}

// The 33 points of a disc's outline on the unit circle, from angle 0: the last repeats the first. Worked out once,
// since every ship's mask disc of every frame has the same ones.
struct UnitCircle
{
    std::array<double, 33> x;
    std::array<double, 33> y;
};

const UnitCircle& discOutline()
{
    // A function-local static, built on the first call and reused after that.
    static const UnitCircle circle = [] {
        UnitCircle c {};
        for (std::size_t k = 0; k < c.x.size(); ++k) {
            // Point k lies k/32 of a full turn round: k = 8 gives pi/2, the point (0, 1).
            const double theta = static_cast<double>(k) / 32.0 * 2.0 * std::numbers::pi;
            c.x[k] = pm::cos(theta);
            c.y[k] = pm::sin(theta);
        }
        return c;
    }();
    return circle;
}

} // namespace

void drawGlowLine(
    GraphicsLayer& layer, double x1, double y1, double x2, double y2, Color color, const GlowPasses& passes)
{
    // Three separate paths, so the passes add up on an additive layer.
    for (const GlowPass& pass : passes) {
        // Each pass sets its own style before its path, so one pass's width and alpha never carry
        // into the next.
        layer.lineStyle(pass.width, color, pass.alpha);
        layer.beginPath();
        layer.moveTo(f(x1), f(y1));
        layer.lineTo(f(x2), f(y2));
        layer.strokePath();
    }
}

void drawGlowLine(GraphicsLayer& layer, const ScreenSegment& s, Color color, const GlowPasses& passes)
{
    drawGlowLine(layer, s.x1, s.y1, s.x2, s.y2, color, passes);
}

void drawGlowPolygon(GraphicsLayer& layer, std::span<const Point2> points, Color color)
{
    // An empty span draws nothing and sets no style.
    if (points.empty())
        return;
    // Polygons always use GLOW_PASSES, while lines take whatever passes their caller gives.
    for (const GlowPass& pass : GLOW_PASSES) {
        layer.lineStyle(pass.width, color, pass.alpha);
        layer.beginPath();
        layer.moveTo(f(points[0].x), f(points[0].y));
        for (std::size_t i = 1; i < points.size(); ++i)
            layer.lineTo(f(points[i].x), f(points[i].y));
        // closePath strokes the edge from the last point back to the first, so callers need not
        // repeat the first point.
        layer.closePath();
        layer.strokePath();
    }
}

void drawDiamond(GraphicsLayer& layer, double x, double y, double r, Color color)
{
    // Top, right, bottom and left, each r from the centre: x = 10, y = 20, r = 5 gives (10,15),
    // (15,20), (10,25), (5,20).
    const std::array<Point2, 4> points = { { { x, y - r }, { x + r, y }, { x, y + r }, { x - r, y } } };
    drawGlowPolygon(layer, points, color);
}

void fillBlackDisc(GraphicsLayer& layer, double x, double y, double r)
{
    // Opaque black, alpha 1, so the disc covers whatever was drawn under it.
    layer.fillStyle(0x000000, 1.0f);
    layer.beginPath();
    const UnitCircle& unit = discOutline();
    for (std::size_t k = 0; k < unit.x.size(); ++k) {
        const float px = f(x + r * unit.x[k]), py = f(y + r * unit.y[k]);
        if (k == 0)
            layer.moveTo(px, py);
        else
            layer.lineTo(px, py);
    }
    layer.closePath();
    layer.fillPath();
}

void transformModel(
    std::span<const Segment3> edges, double x, double y, double k, double angle, std::vector<ScreenSegment>& out)
{
    // clear keeps the vector's capacity, so a vector reused across frames rarely reallocates.
    out.clear();
    out.reserve(edges.size());
    // Most models are drawn unrotated: no sine or cosine for them.
    const double cosA = angle != 0.0 ? pm::cos(angle) : 1.0;
    const double sinA = angle != 0.0 ? pm::sin(angle) : 0.0;
    for (const Segment3& edge : edges) {
        double fx = edge.from[0], fy = edge.from[1];
        double tx = edge.to[0], ty = edge.to[1];
        if (angle != 0.0) {
            const double rfx = fx * cosA - fy * sinA, rfy = fx * sinA + fy * cosA;
            const double rtx = tx * cosA - ty * sinA, rty = tx * sinA + ty * cosA;
            fx = rfx, fy = rfy, tx = rtx, ty = rty;
        }
        // Only the first two coordinates are used, scaled by k and then moved to (x, y): from (1,
        // 2) with k = 3 at (100, 50) lands at (103, 56).
        out.push_back({ x + fx * k, y + fy * k, x + tx * k, y + ty * k, edge.c });
    }
}

std::vector<ScreenSegment> transformModel(std::span<const Segment3> edges, double x, double y, double k, double angle)
{
    std::vector<ScreenSegment> out;
    transformModel(edges, x, y, k, angle, out);
    return out;
}

} // namespace zb
