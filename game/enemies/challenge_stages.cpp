/*
 * Builds the fixed fly-by paths of challenge stages and picks each stage's layout and enemy type.
 * Each private shape maps progress t, running from 0 to 1, to a screen point. The public builders
 * fill a shape from a member index i so that members of one group spread out. challengePath
 * chooses the builder from a group's pass kind and flag. challengeStage turns a wave number into a
 * layout and a type by two independent cycles.
 */
#include "game/enemies/challenge_stages.h"

#include "game/core/constants.h"
#include "game/core/portable_math.h"
#include "game/enemies/wave_table.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace zb {
namespace {

constexpr double PI = std::numbers::pi;
constexpr const GameConstantsTable& K = GameConstants;

struct Sweep
{
    // fromX and toX are the screen edges plus or minus 60 px; offset lowers each member's whole
    // track.
    double fromX = 0, toX = 0, offset = 0;

    Point3 at(double t) const
    {
        // Zero at both ends and 1 at t = 0.5. With offset 72 (member 2) the y runs 192, 392 at the
        // middle, then 192 again.
        const double sag = pm::sin(PI * t);
        return { lerp(fromX, toX, t), 120 + offset + sag * 200, K.FORMATION_Z - 15 * sag };
    }
};

struct Plunge
{
    double side = 0, reach = 0;

    Point3 at(double t) const
    {
        const double yLow = K.CENTER_Y + 80;
        // Three phases of 0.35, 0.3 and 0.35 of t. Each starts where the one before ended, because
        // the bulge is 0 at both ends of the middle phase.
        if (t < 0.35) {
            const double u = t / 0.35;
            return { K.CENTER_X + side * reach * u, lerp(-60, yLow, u), lerp(30, -8, u) };
        }
        if (t < 0.65) {
            // At t = 0.5, u = 0.5 and the bulge is 1, so the member stands 120 px further out than
            // reach and 30 px lower than yLow.
            const double u = (t - 0.35) / 0.3;
            const double bulge = pm::sin(PI * u);
            return { K.CENTER_X + side * (reach + bulge * 120), yLow + bulge * 30, lerp(-8, 5, u) };
        }
        // The way out climbs back above the top while drifting another 80 px outwards.
        const double u = (t - 0.65) / 0.35;
        return { lerp(K.CENTER_X + side * reach, K.CENTER_X + side * (reach + 80), u), lerp(yLow, -60, u),
            lerp(5, 30, u) };
    }
};

struct Wave
{
    double offset = 0;

    Point3 at(double t) const
    {
        // y uses twice a, so it makes two full up-and-down waves across the screen, while z makes
        // one.
        const double a = 2 * PI * t;
        return { lerp(-40, K.WIDTH + 40, t), K.CENTER_Y - 30 + pm::sin(2 * a) * (100 + offset),
            K.FORMATION_Z + pm::sin(a) * 12 };
    }
};

struct WeaveDown
{
    double offset = 0;

    Point3 at(double t) const
    {
        // The sine of 4 pi t makes two full weaves. All members end at CENTER_Y + 100, each at its
        // own x.
        return { K.CENTER_X + offset + pm::sin(4 * PI * t) * 130, lerp(-60, K.CENTER_Y + 100, t),
            K.FORMATION_Z - 10 * pm::sin(2 * PI * t) };
    }
};

struct Hump
{
    double fromX = 0, toX = 0, offset = 0;

    Point3 at(double t) const
    {
        // Subtracting the rise lifts the member by up to 280 px at t = 0.5, since y grows
        // downwards.
        const double rise = pm::sin(PI * t);
        // The offset fades with (1 - t), so members start apart in height but all finish at
        // CENTER_Y + 80.
        return { lerp(fromX, toX, t), K.CENTER_Y + 80 - rise * 280 + offset * (1 - t), K.FORMATION_Z - 18 * rise };
    }
};

struct Descend
{
    double dx = 0, dy = 0;

    Point3 at(double t) const
    {
        // Each place starts dy px higher (-60 - dy) but all reach CENTER_Y + 100. One full sway of
        // 80 px is applied to every member alike.
        return { K.CENTER_X + dx + pm::sin(2 * PI * t) * 80, lerp(-60 - dy, K.CENTER_Y + 100, t),
            K.FORMATION_Z - 10 * pm::sin(PI * t) };
    }
};

struct Orbit
{
    double phase = 0, turn = 0, enterX = 0, leaveX = 0; // phase in turns; turn +1 clockwise on screen

    static Point3 onEllipse(double angle)
    {
        // Ellipse of 200 by 160 px about (CENTER_X, CENTER_Y - 30). z dips by up to 12 on the half
        // where the sine is positive.
        return { K.CENTER_X + pm::cos(angle) * 200, K.CENTER_Y - 30 + pm::sin(angle) * 160,
            K.FORMATION_Z - 12 * pm::sin(angle) };
    }

    Point3 at(double t) const
    {
        // The first 0.15 of t blends in from the side to the member's starting angle. The last
        // 0.15 blends out from one full turn later.
        if (t < 0.15) {
            const Point3 p0 = onEllipse(2 * PI * phase * turn);
            const double u = t / 0.15;
            return { lerp(enterX, p0.x, u), lerp(K.CENTER_Y, p0.y, u), lerp(30, p0.z, u) };
        }
        if (t > 0.85) {
            const Point3 p1 = onEllipse(2 * PI * (1 + phase) * turn);
            const double u = (t - 0.85) / 0.15;
            return { lerp(p1.x, leaveX, u), lerp(p1.y, K.CENTER_Y, u), lerp(p1.z, 30, u) };
        }
        // For t from 0.15 to 0.85 the angle runs from phase to phase + 1 turns, times turn. Both
        // ends match the entry and exit blends.
        return onEllipse(((t - 0.15) / 0.7 + phase) * 2 * PI * turn);
    }
};

} // namespace

Path sweepRight(int i)
{
    // Members sit 36 px apart: member 3 is 108 px lower than member 0.
    return Path::of(Sweep { -60, K.WIDTH + 60, 36.0 * i });
}

Path sweepLeft(int i)
{
    return Path::of(Sweep { K.WIDTH + 60, -60, 36.0 * i });
}

Path plungeLoop(int i)
{
    // Even members go left and odd ones go right, and each pair reaches 40 px further: i = 0 and 1
    // reach 30 px, i = 2 and 3 reach 70 px, i = 4 reaches 110 px.
    return Path::of(Plunge { i % 2 == 0 ? -1.0 : 1.0, (i / 2) * 40.0 + 30 });
}

Path waveAcross(int i)
{
    return Path::of(Wave { 15.0 * i });
}

Path weaveDown(int i)
{
    // Centred on member 2: i = 0 weaves about CENTER_X - 88 and i = 3 about CENTER_X + 44.
    return Path::of(WeaveDown { (i - 2) * 44.0 });
}

Path humpAcross(int i, bool fromRight)
{
    const double left = -60;
    const double right = K.WIDTH + 60;
    return Path::of(Hump { fromRight ? right : left, fromRight ? left : right, 32.0 * i });
}

Path vDescend(int i)
{
    // (dx, dy) of each place in the V, px.
    constexpr std::array<std::array<double, 2>, 5> V
        = { { { 0, 0 }, { -50, 30 }, { 50, 30 }, { -100, 60 }, { 100, 60 } } };
    // Only indices 0 to 4 are valid. The assert is the only guard before the array is indexed.
    assert(i >= 0 && i < 5 && "a V holds five");
    const auto& place = V[static_cast<std::size_t>(i)];
    return Path::of(Descend { place[0], place[1] });
}

Path orbitPass(int i, bool clockwise)
{
    const double left = -60;
    const double right = K.WIDTH + 60;
    // Each member starts 0.15 turns further round. Member 2 starts at 0.3 turns, so the group
    // strings out along the ellipse.
    return Path::of(Orbit { 0.15 * i, clockwise ? 1.0 : -1.0, clockwise ? left : right, clockwise ? right : left });
}

Path challengePath(const ChallengeGroup& group, int member)
{
    switch (group.pass) {
    case ChallengePass::SweepRight:
        return sweepRight(member);
    case ChallengePass::SweepLeft:
        return sweepLeft(member);
    case ChallengePass::PlungeLoop:
        return plungeLoop(member);
    case ChallengePass::WaveAcross:
        return waveAcross(member);
    case ChallengePass::WeaveDown:
        return weaveDown(member);
    case ChallengePass::HumpAcross:
        return humpAcross(member, group.flag);
    case ChallengePass::VDescend:
        return vDescend(member);
    case ChallengePass::OrbitPass:
        return orbitPass(member, group.flag);
    }
    // Reached only by a value outside the enum; it then falls back to a right sweep.
    return sweepRight(member);
}

ChallengeStage challengeStage(int waveNumber)
{
    // stage must be at least 1 so that (stage - 1) is never negative before the modulus and the
    // cast.
    assert(isChallengeWave(waveNumber));
    const int stage = waveNumber / 5;
    // The two cycles have lengths 5 and 7. Wave 30 (stage 6) flies layout 0 with type 5 (Bomber);
    // wave 35 (stage 7) flies layout 1 with type 6.
    return { &CHALLENGE_LAYOUTS[static_cast<std::size_t>((stage - 1) % 5)],
        CHALLENGE_TYPES[static_cast<std::size_t>((stage - 1) % 7)] };
}

} // namespace zb
