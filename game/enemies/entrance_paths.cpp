/*
 * Builds the nine entrance routes. Each public builder turns the slot position and the variation v
 * into the fixed points of a small shape struct, and Path::of stores that struct; the enemy then
 * samples the struct's `at(t)` every frame. Each shape reaches (sx, sy, FORMATION_Z) by t = 1. It
 * either parks there from t = 0.8, or eases its centre in with smoothstep while its swirl radius
 * or offset shrinks to zero. Starting sides and offsets come from v through sines or fmod tests,
 * so the members of one group start apart.
 */
#include "game/enemies/entrance_paths.h"

#include "game/core/constants.h"
#include "game/core/portable_math.h"

#include <cmath>
#include <numbers>

namespace zb {
namespace {

constexpr double PI = std::numbers::pi;
constexpr const GameConstantsTable& K = GameConstants;

// Paths 0 and 1: a Bezier arc in over the top from one side edge, resting on the target from t = 0.8.
struct SideArc
{
    double x0 = 0, y0 = 0, controlX = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        // From t = 0.8 on, the point stays frozen on the slot, so the last fifth of progress is
        // spent parked. u stretches 0..0.8 onto the whole curve.
        if (t >= 0.8)
            return { sx, sy, K.FORMATION_Z };
        const double u = t / 0.8;
        return { quadBezier(x0, controlX, sx, u), quadBezier(y0, K.FIELD_TOP + 40, sy, u), lerp(30, K.FORMATION_Z, u) };
    }
};

struct Drop
{
    double x0 = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        if (t >= 0.8)
            return { sx, sy, K.FORMATION_Z };
        const double u = t / 0.8;
        // The control x equals sx, so the curve arrives straight down over the slot. It starts 40
        // px above the top, with its control point just under FIELD_TOP.
        return { quadBezier(x0, sx, sx, u), quadBezier(-40, K.FIELD_TOP + 20, sy, u), lerp(40, K.FORMATION_Z, u) };
    }
};

struct Spiral
{
    double side = 0, x0 = 0, y0 = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        const double e = smoothstep(t);
        // The circle shrinks with the eased progress: 180 px at t = 0, 90 px at t = 0.5 (where e =
        // 0.5) and 0 on the slot. side sets the direction of the two turns.
        const double radius = (1 - e) * 180;
        // The turns follow the raw t, so the spiral keeps turning while its centre eases in.
        const double angle = t * 4 * PI * side;
        return { lerp(x0, sx, e) + pm::cos(angle) * radius, lerp(y0, sy, e) + pm::sin(angle) * radius,
            lerp(30, K.FORMATION_Z, e) };
    }
};

struct Swoop
{
    double side = 0, x0 = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        const double e = smoothstep(t);
        const double amplitude = (1 - e) * 160;
        // At t = 0 the sine is 0 and the cosine 1, so the enemy starts at (x0, -40 + 160 * 0.3 =
        // 8). The sideways swing follows side; the vertical swing is flattened to 30 %.
        return { lerp(x0, sx, e) + pm::sin(2 * PI * t) * amplitude * side,
            lerp(-40, sy, e) + pm::cos(2 * PI * t) * amplitude * 0.3, lerp(35, K.FORMATION_Z, e) };
    }
};

struct Corkscrew
{
    double x0 = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        const double e = smoothstep(t);
        const double radius = (1 - e) * 120;
        // The angle makes three full turns over the path. The circle shows almost entirely in x;
        // only 5 % of the radius, at most 6 depth units, goes into z, while y simply eases down
        // from -60.
        const double angle = 6 * PI * t;
        return { lerp(x0, sx, e) + pm::cos(angle) * radius, lerp(-60, sy, e),
            lerp(40, K.FORMATION_Z, e) + pm::sin(angle) * radius * 0.05 };
    }
};

struct OverheadArc
{
    double side = 0, x0 = 0, y0 = 0, yTop = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        // In the first half the enemy curves in from off-screen, bowing through a point 60 px past
        // the centre on its side. It ends above the slot at yTop, slightly behind the formation
        // depth. The second half drops straight down onto the slot.
        if (t < 0.5) {
            const double u = t / 0.5;
            return { quadBezier(x0, K.CENTER_X + 60 * side, sx, u), quadBezier(y0, yTop - 50, yTop, u),
                lerp(25, z + 3, u) };
        }
        const double e = smoothstep((t - 0.5) / 0.5);
        return { sx, lerp(yTop, sy, e), lerp(z + 3, z, e) };
    }
};

struct LoopUp
{
    double x0 = 0, d = 0, yLow = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        // xTurn lies 100 px beyond the slot on the side the enemy came from, since d is +1 when x0
        // is right of sx.
        const double xTurn = sx + 100 * d;
        if (t < 0.3) {
            const double u = t / 0.3;
            // y follows u squared, so the fall speeds up; depth passes 0, the fighter's plane, on
            // its way to -5.
            return { lerp(x0, xTurn, u), lerp(-60, yLow, u * u), lerp(35, -5, u) };
        }
        if (t < 0.6) {
            const double u = (t - 0.3) / 0.3;
            const double a = u * PI;
            // sin(a) rises to 1 at u = 0.5 and falls back to 0. The enemy swings 100 px back
            // towards the slot and climbs 60 px, then comes back to (xTurn, yLow) before easing
            // in.
            return { xTurn - pm::sin(a) * 100 * d, yLow - pm::sin(a) * 60, lerp(-5, z, u) };
        }
        const double e = smoothstep((t - 0.6) / 0.4);
        return { lerp(xTurn, sx, e), lerp(yLow, sy, e), z };
    }
};

struct CrossIn
{
    double x0 = 0, xMid = 0, sx = 0, sy = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        if (t < 0.5) {
            const double u = t / 0.5;
            // The first half crosses the field to xMid, near the far side, and reaches CENTER_Y at
            // t = 0.5. Its control point lies halfway along x, just under the top.
            return { quadBezier(x0, (x0 + xMid) / 2, xMid, u), quadBezier(-40, K.FIELD_TOP + 30, K.CENTER_Y, u),
                lerp(30, z + 3, u) };
        }
        const double e = smoothstep((t - 0.5) / 0.5);
        return { lerp(xMid, sx, e), lerp(K.CENTER_Y, sy, e), lerp(z + 3, z, e) };
    }
};

// Only a whole, even variation counts: with v = 0.5 g + 0.12 m that is the first member of groups 0, 4 and 8.
double sideOf(double v)
{
    // The comparison is exact. v = 2.0 gives fmod 0 and side -1 (left edge); v = 2.12 gives 0.12
    // and side +1.
    return std::fmod(v, 2.0) == 0.0 ? -1.0 : 1.0;
}

double sideEdge(double side)
{
    // Paths that use side start 60 px beyond the field edge on that side.
    return side > 0 ? K.WIDTH + 60 : -60;
}

double arcStartY(double v)
{
    // Each unit of v lowers the start by 30 px: v = 0 starts 80 px above CENTER_Y, v = 1 starts 50
    // px above.
    return K.CENTER_Y - 80 + 30 * v;
}

} // namespace

Path arcFromLeft(double sx, double sy, double v)
{
    return Path::of(SideArc { -40, arcStartY(v), K.CENTER_X - 100, sx, sy });
}

Path arcFromRight(double sx, double sy, double v)
{
    return Path::of(SideArc { K.WIDTH + 40, arcStartY(v), K.CENTER_X + 100, sx, sy });
}

Path dropFromTop(double sx, double sy, double v)
{
    // The start x swings up to 120 px to either side of the slot as v varies.
    return Path::of(Drop { sx + pm::sin(2.5 * v) * 120, sx, sy });
}

Path spiralIn(double sx, double sy, double v)
{
    const double side = sideOf(v);
    return Path::of(Spiral { side, sideEdge(side), K.CENTER_Y - 60, sx, sy });
}

Path swoopIn(double sx, double sy, double v)
{
    const double side = sideOf(v);
    return Path::of(Swoop { side, sideEdge(side), sx, sy });
}

Path corkscrewIn(double sx, double sy, double v)
{
    return Path::of(Corkscrew { sx + pm::sin(2 * v) * 80, sx, sy });
}

Path overheadArc(double sx, double sy, double v)
{
    // The enemy starts on the left when fmod(v, 1.5) falls in [0, 0.75) and on the right
    // otherwise: v = 0.5 starts left, v = 1.0 starts right.
    const double side = std::fmod(v, 1.5) < 0.75 ? -1.0 : 1.0;
    const double x0 = side > 0 ? K.WIDTH + 80 : -80;
    return Path::of(OverheadArc { side, x0, K.CENTER_Y + 40, K.FIELD_TOP + 30, sx, sy });
}

Path loopUp(double sx, double sy, double v)
{
    const double x0 = sx + pm::sin(3 * v) * 150;
    const double d = x0 > sx ? 1.0 : -1.0;
    return Path::of(LoopUp { x0, d, K.CENTER_Y + 60, sx, sy });
}

Path crossIn(double sx, double sy, double v)
{
    // A member whose v has a fractional part above 0.5 starts on the right and crosses to the left
    // part of the field; every other member does the mirror image.
    const bool fromRight = std::fmod(v, 1.0) > 0.5;
    const double x0 = fromRight ? K.WIDTH + 60 : -60;
    const double xMid = fromRight ? K.FIELD_LEFT + 80 : K.FIELD_RIGHT - 80;
    return Path::of(CrossIn { x0, xMid, sx, sy });
}

} // namespace zb
