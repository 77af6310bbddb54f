/*
 * Builds the attack paths an enemy flies when it leaves formation. Each private shape is a chain
 * of phases over progress t, and most phases use an eased blend, so speed falls to zero at each
 * phase boundary. Every phase starts exactly where the previous one ended. The public builders
 * pick a side from the diver's x, put the turning points relative to the fighter's x, and send the
 * exit to the far edge. groupDive averages its members into one centre, gives all of them one
 * shared track, and adds each member's mirrored shape offset. The dive schedule drives these
 * builders through DIVE_PATTERNS.
 */
#include "game/enemies/dive_paths.h"

#include "game/core/constants.h"
#include "game/core/portable_math.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace zb {
namespace {

constexpr double PI = std::numbers::pi;
constexpr const GameConstantsTable& K = GameConstants;

// Each pattern below is a chain of phases; in each, u is the local parameter and e its eased form.

struct Sweep
{
    double x0 = 0, y0 = 0, a = 0, b = 0, exitX = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        // Low line of the dive, 60 px above the fighter.
        const double yb = K.PLAYER_Y - 60;
        if (t < 0.35) {
            const double e = smoothstep(t / 0.35);
            return { lerp(x0, a, e), lerp(y0, yb, e), lerp(z, -6, e) };
        }
        if (t < 0.65) {
            const double e = smoothstep((t - 0.35) / 0.3);
            // The hop rises by up to 50 px halfway between a and b and lands back on yb.
            return { lerp(a, b, e), yb - pm::sin(e * PI) * 50, lerp(-6, -3, e) };
        }
        const double e = smoothstep((t - 0.65) / 0.35);
        return { lerp(b, exitX, e), lerp(yb, K.CENTER_Y - 40, e), lerp(-3, z, e) };
    }
};

struct Direct
{
    // jinkX is the sideways dodge after the dive reaches the fighter's x.
    double x0 = 0, y0 = 0, px = 0, jinkX = 0, exitX = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        const double yb = K.PLAYER_Y - 40;
        if (t < 0.45) {
            const double e = smoothstep(t / 0.45);
            return { lerp(x0, px, e), lerp(y0, yb, e), lerp(z, -10, e) };
        }
        if (t < 0.65) {
            const double e = smoothstep((t - 0.45) / 0.2);
            return { lerp(px, jinkX, e), yb - pm::sin(e * PI) * 30, lerp(-10, -5, e) };
        }
        const double e = smoothstep((t - 0.65) / 0.35);
        return { lerp(jinkX, exitX, e), lerp(yb, K.CENTER_Y, e), lerp(-5, z, e) };
    }
};

struct Weave
{
    double x0 = 0, y0 = 0, exitX = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        const double yb = K.PLAYER_Y - 50;
        if (t < 0.6) {
            const double u = t / 0.6;
            // The sway of 1.5 cycles is multiplied by the sine of pi u, which is 0 at both ends.
            // The weave therefore starts and ends on x0, and the exit phase begins with no jump.
            return { x0 + pm::sin(3 * PI * u) * 110 * pm::sin(PI * u), lerp(y0, yb, smoothstep(u)),
                lerp(z, -6, pm::sin(PI * u)) };
        }
        const double e = smoothstep((t - 0.6) / 0.4);
        return { lerp(x0, exitX, e), lerp(yb, K.CENTER_Y - 20, e), z };
    }
};

struct Loop
{
    static constexpr double RADIUS = 180; // px

    // startAngle is the bearing from the centre to the diver. side makes the loop turn one way for
    // a right-half diver and the other way for a left-half one.
    double cx = 0, cy = 0, startAngle = 0, side = 0, exitX = 0;

    // The turned fraction of a full circle, for t below 0.75; it eases in and out so the loop has no kink at
    // either end.
    static double turned(double t)
    {
        // turned maps 0 to 0.75 onto 0 to 0.75 and matches the plain line at 0.08 and 0.67. Only
        // the two ends are eased.
        if (t < 0.08)
            return smoothstep(t / 0.08) * 0.08;
        if (t > 0.67)
            return 0.67 + smoothstep((t - 0.67) / 0.08) * 0.08;
        return t;
    }

    Point3 onCircle(double i) const
    {
        const double h = startAngle + i * 2 * PI * side;
        // i is the fraction of a full turn. z goes through FORMATION_Z x (1 - 1.2 sin(i pi)). At i
        // = 0.5 this is -0.2 x FORMATION_Z, and at i = 0.75 it is about 0.15 x FORMATION_Z.
        return { cx + pm::cos(h) * RADIUS, cy + pm::sin(h) * RADIUS, K.FORMATION_Z * (1 - pm::sin(i * PI) * 1.2) };
    }

    Point3 at(double t) const
    {
        if (t < 0.75)
            return onCircle(turned(t));
        // The exit starts from the three-quarter point itself, so the hand-over at t = 0.75 has no
        // jump.
        const Point3 end = onCircle(0.75);
        const double e = smoothstep((t - 0.75) / 0.25);
        return { lerp(end.x, exitX, e), lerp(end.y, K.CENTER_Y - 40, e), lerp(end.z, K.FORMATION_Z, e) };
    }
};

struct Spiral
{
    double x0 = 0, y0 = 0, px = 0, exitX = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        const double yb = K.PLAYER_Y - 70;
        if (t < 0.7) {
            const double u = t / 0.7;
            const double e = smoothstep(u);
            // The radius shrinks from 140 px to 0 while the angle makes two full turns. At u = 1
            // the spiral has closed onto its drifting centre.
            const double radius = (1 - e) * 140;
            const double angle = 4 * PI * u;
            // The centre drifts only 60 % of the way from x0 to px. The exit phase starts from
            // that same 60 % point.
            return { lerp(x0, px, 0.6 * e) + pm::cos(angle) * radius, lerp(y0, yb, e), lerp(z, -8, pm::sin(PI * u)) };
        }
        const double e = smoothstep((t - 0.7) / 0.3);
        return { lerp(lerp(x0, px, 0.6), exitX, e), lerp(yb, K.CENTER_Y - 20, e), z };
    }
};

struct Swing
{
    double x0 = 0, y0 = 0, side = 0, exitX = 0;

    Point3 at(double t) const
    {
        const double e = smoothstep(t);
        const double dip = pm::sin(PI * t);
        // One full S whose width falls from 250 px to 100 px. Its first lobe swings towards -side,
        // the half opposite the diver. y dips to PLAYER_Y - 50 at t = 0.5 and comes back to y0 at
        // t = 1.
        return { lerp(x0, exitX, e) + pm::sin(2 * PI * t) * 250 * (1 - 0.6 * t) * -side, lerp(y0, K.PLAYER_Y - 50, dip),
            lerp(K.FORMATION_Z, -6, dip) };
    }
};

struct Feint
{
    double x0 = 0, y0 = 0, px = 0, plungeX = 0, exitX = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        const double ym = K.CENTER_Y + 40;
        const double yb = K.PLAYER_Y - 40;
        // q1 is where the first phase ends, 70 % of the way to px. q2 is 60 % of the way, so the
        // rise backs off slightly from the fighter.
        const double q1 = 0.3 * x0 + 0.7 * px;
        const double q2 = 0.4 * x0 + 0.6 * px;
        if (t < 0.3) {
            const double e = smoothstep(t / 0.3);
            return { lerp(x0, px, 0.7 * e), lerp(y0, ym, e), lerp(z, -4, e) };
        }
        if (t < 0.45) {
            const double e = smoothstep((t - 0.3) / 0.15);
            // The feint rises 70 px before the plunge.
            return { lerp(q1, q2, e), lerp(ym, ym - 70, e), lerp(-4, -2, e) };
        }
        if (t < 0.7) {
            const double e = smoothstep((t - 0.45) / 0.25);
            return { lerp(q2, plungeX, e), lerp(ym - 70, yb, e), lerp(-2, -8, e) };
        }
        const double e = smoothstep((t - 0.7) / 0.3);
        return { lerp(plungeX, exitX, e), lerp(yb, K.CENTER_Y - 30, e), lerp(-8, z, e) };
    }
};

struct Swerve
{
    // swerveX lies towards the diver's own edge. crossX lies on the fighter's far side from the
    // diver.
    double x0 = 0, y0 = 0, swerveX = 0, crossX = 0, exitX = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        const double yb = K.PLAYER_Y - 50;
        if (t < 0.35) {
            const double e = smoothstep(t / 0.35);
            return { lerp(x0, swerveX, e), lerp(y0, yb, e), lerp(z, -8, e) };
        }
        if (t < 0.65) {
            const double e = smoothstep((t - 0.35) / 0.3);
            return { lerp(swerveX, crossX, e), yb - pm::sin(e * PI) * 40, lerp(-8, -4, e) };
        }
        const double e = smoothstep((t - 0.65) / 0.35);
        return { lerp(crossX, exitX, e), lerp(yb, K.CENTER_Y - 20, e), lerp(-4, z, e) };
    }
};

struct GroupMember
{
    double hx = 0, hy = 0; // the member's own start
    double gx = 0, gy = 0; // the group's centre
    double a = 0, b = 0, exitX = 0; // the common track's turning points
    double ox = 0, oy = 0; // the member's place in the shape, mirrored for the group's side

    // The same shape as Sweep's chain, but flown from the group's centre. Phase lengths are 0.4,
    // 0.3 and 0.3, and the hop is 35 px.
    Point3 track(double t) const
    {
        const double z = K.FORMATION_Z;
        const double yb = K.PLAYER_Y - 55;
        if (t < 0.4) {
            const double e = smoothstep(t / 0.4);
            return { lerp(gx, a, e), lerp(gy, yb, e), lerp(z, -6, e) };
        }
        if (t < 0.7) {
            const double e = smoothstep((t - 0.4) / 0.3);
            return { lerp(a, b, e), yb - pm::sin(e * PI) * 35, lerp(-6, -3, e) };
        }
        const double e = smoothstep((t - 0.7) / 0.3);
        return { lerp(b, exitX, e), lerp(yb, K.CENTER_Y - 40, e), lerp(-3, z, e) };
    }

    Point3 at(double t) const
    {
        const Point3 lead = track(t);
        const double x = lead.x + ox;
        const double y = lead.y + oy;
        // From t = 0.3 the member rides the track plus its offset. Before that it blends from its
        // own start into that point; at t = 0.3 the blend weight is 1, so there is no jump.
        if (t >= 0.3)
            return { x, y, lead.z };
        const double e = smoothstep(t / 0.3);
        return { lerp(hx, x, e), lerp(hy, y, e), lead.z };
    }
};

struct Plunge
{
    double x0 = 0, y0 = 0, tx = 0;

    Point3 at(double t) const
    {
        const double z = K.FORMATION_Z;
        const double yEnd = K.HEIGHT + 80;
        // For t below 0.15 the guardian stays in place and only dips 4 in z.
        if (t < 0.15)
            return { x0, y0, lerp(z, z - 4, smoothstep(t / 0.15)) };
        if (t < 0.85) {
            const double e = smoothstep((t - 0.15) / 0.7);
            return { lerp(x0, tx, e), lerp(y0, yEnd, e), lerp(z - 4, -8, e) };
        }
        // After 0.85 it keeps falling 60 px further, linearly, with no easing.
        return { tx, yEnd + 60 * (t - 0.85) / 0.15, -8 };
    }
};

struct Tractor
{
    double x0 = 0, y0 = 0, px = 0;

    Point3 at(double t) const
    {
        // The hover point is BEAM_HOVER_HEIGHT above the fighter's line.
        const double yh = K.PLAYER_Y - K.BEAM_HOVER_HEIGHT;
        if (t < 0.3) {
            const double e = smoothstep(t / 0.3);
            return { lerp(x0, px, e), lerp(y0, yh, e), lerp(K.FORMATION_Z, -4, e) };
        }
        if (t < 0.8) {
            const double u = (t - 0.3) / 0.5;
            // Both wobbles are 0 at u = 0 and u = 1, so the hover joins the approach and the
            // return without a jump.
            return { px + pm::sin(2 * PI * u) * 8, yh + pm::sin(3 * PI * u) * 4, -4 };
        }
        const double e = smoothstep((t - 0.8) / 0.2);
        // The return heads for the boss's own start (x0, y0), not for an exit.
        return { lerp(px, x0, e), lerp(yh, y0, e), lerp(-4, K.FORMATION_Z, e) };
    }
};

} // namespace

double diveSide(double x)
{
    return x > K.CENTER_X ? 1.0 : -1.0;
}

double diveExitX(double side)
{
    // Opposite edge: a right-half diver (+1) leaves at x = -60, and any other diver leaves at
    // WIDTH + 60.
    return side > 0 ? -60 : K.WIDTH + 60;
}

Path sweepDive(double x0, double y0, double px)
{
    const double side = diveSide(x0);
    // A right-half diver (side +1) with px = 300 gets a = 400 and b = 180. It sweeps across in
    // front of the fighter towards the other half, then exits at -60.
    const double a = px + 100 * side;
    return Path::of(Sweep { x0, y0, a, a - 220 * side, diveExitX(side) });
}

Path directDive(double x0, double y0, double px)
{
    const double side = diveSide(x0);
    return Path::of(Direct { x0, y0, px, px - 120 * side, diveExitX(side) });
}

Path weaveDive(double x0, double y0, double)
{
    return Path::of(Weave { x0, y0, diveExitX(diveSide(x0)) });
}

Path loopDive(double x0, double y0, double)
{
    const double side = diveSide(x0);
    const double cx = K.CENTER_X + 80 * side;
    const double cy = K.CENTER_Y + 40;
    return Path::of(Loop { cx, cy, pm::atan2(y0 - cy, x0 - cx), side, diveExitX(side) });
}

Path spiralDive(double x0, double y0, double px)
{
    return Path::of(Spiral { x0, y0, px, diveExitX(diveSide(x0)) });
}

Path swingDive(double x0, double y0, double)
{
    const double side = diveSide(x0);
    return Path::of(Swing { x0, y0, side, diveExitX(side) });
}

Path feintDive(double x0, double y0, double px)
{
    const double side = diveSide(x0);
    return Path::of(Feint { x0, y0, px, px - 60 * side, diveExitX(side) });
}

Path swerveDive(double x0, double y0, double px)
{
    const double side = diveSide(x0);
    // The swerve goes 140 px outwards first, then crosses to 100 px beyond the fighter on the far
    // side.
    return Path::of(Swerve { x0, y0, x0 + 140 * side, px - 100 * side, diveExitX(side) });
}

std::string_view groupShapeName(GroupShape shape)
{
    switch (shape) {
    case GroupShape::V:
        return "v";
    case GroupShape::Echelon:
        return "echelon";
    case GroupShape::Line:
        return "line";
    }
    // Reached only by a value outside the enum.
    return "v";
}

GroupDivePaths groupDive(std::span<const Point3> members, double px, GroupShape shape)
{
    // An empty span would divide by zero below, and more than five members would overrun paths.
    // The assert is the only check.
    assert(!members.empty() && members.size() <= MAX_GROUP_SIZE && "a group dive takes one to five members");
    double gx = 0;
    double gy = 0;
    for (const Point3& member : members) {
        gx += member.x;
        gy += member.y;
    }
    gx /= static_cast<double>(members.size());
    gy /= static_cast<double>(members.size());
    const double side = diveSide(gx);
    // The group exits 80 px past the edge instead of 60, leaving room for offsets of up to 120 px.
    const double exitX = side > 0 ? -80 : K.WIDTH + 80;
    const double a = px + 60 * side;
    // The cast relies on GROUP_SHAPES listing v, echelon and line in the same order as the
    // GroupShape enum.
    const auto& offsets = GROUP_SHAPES[static_cast<std::size_t>(shape)];

    GroupDivePaths group;
    group.count = members.size();
    for (std::size_t i = 0; i < members.size(); ++i)
        group.paths[i] = Path::of(GroupMember {
            members[i].x, members[i].y, gx, gy, a, a - 200 * side, exitX, -side * offsets[i].dx, offsets[i].dy });
    return group;
}

Path guardianDive(double x0, double y0, double px)
{
    return Path::of(Plunge { x0, y0, x0 > K.CENTER_X ? px - 20 : px + 20 });
}

Path tractorApproach(double x0, double y0, double px)
{
    return Path::of(Tractor { x0, y0, px });
}

} // namespace zb
