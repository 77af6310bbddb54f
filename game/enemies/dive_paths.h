#pragma once

#include "game/enemies/path.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// Dive paths: where an enemy flies when it leaves the formation to attack. Every builder is called at the moment of
// the sortie with the diver's position (x0, y0) (its live slot for an enemy in formation) and the fighter's x, px.
// The eight patterns and the group dive leave the screen across the side edge opposite to the diver's half, so their
// divers come back by re-entering from above; the guardian plunges off the bottom; the tractor approach hovers above
// the fighter and is flown only in part (the boss times its hover by its beam and returns by itself).

namespace zb {

using DivePathBuilder = Path (*)(double x0, double y0, double px);

Path sweepDive(double x0, double y0, double px); // low sweep in front of the fighter with a hop
Path directDive(double x0, double y0, double px); // straight at the fighter, a jink, away
Path weaveDive(double x0, double y0, double px); // weaving down its own column; ignores px
Path loopDive(double x0, double y0, double px); // three quarters of a loop beside the centre; ignores px
Path spiralDive(double x0, double y0, double px); // shrinking spiral drifting towards the fighter
Path swingDive(double x0, double y0, double px); // one wide S across the field; ignores px
Path feintDive(double x0, double y0, double px); // towards the fighter, a rise, a plunge beside it
Path swerveDive(double x0, double y0, double px); // outward swerve, crossing to the fighter's far side

// The dive scheduling picks patterns by index, so the order is part of the game's rules.
inline constexpr std::array<DivePathBuilder, 8> DIVE_PATTERNS = {
    sweepDive,
    directDive,
    weaveDive,
    loopDive,
    spiralDive,
    swingDive,
    feintDive,
    swerveDive,
};

// Side of the field a diver is on: +1 right of CENTER_X, -1 otherwise (the centre itself counts as left).
double diveSide(double x);

// x beyond which a single diver on the given side leaves the screen.
double diveExitX(double side);

enum class GroupShape { V, Echelon, Line };

inline constexpr std::array<GroupShape, 3> ALL_GROUP_SHAPES = { GroupShape::V, GroupShape::Echelon, GroupShape::Line };

// "v", "echelon", "line".
std::string_view groupShapeName(GroupShape shape);

struct GroupOffset
{
    double dx; // px, as for a group on the left half; mirrored on the right
    double dy; // px, downwards
};

inline constexpr std::size_t MAX_GROUP_SIZE = 5;

// Member i of a group flies at offset i of its shape from the group's common track.
inline constexpr std::array<std::array<GroupOffset, MAX_GROUP_SIZE>, 3> GROUP_SHAPES = { {
    { { { 0, 0 }, { -35, 22 }, { 35, 22 }, { -70, 44 }, { 70, 44 } } }, // v
    { { { 0, 0 }, { 30, 18 }, { 60, 36 }, { 90, 54 }, { 120, 72 } } }, // echelon
    { { { -80, 0 }, { -40, 0 }, { 0, 0 }, { 40, 0 }, { 80, 0 } } }, // line
} };

// One path per member of a group dive, in the order of the members; only the first `count` entries are set.
struct GroupDivePaths
{
    std::array<Path, MAX_GROUP_SIZE> paths;
    std::size_t count = 0;
};

// members: the current positions (x, y) of 1 to 5 divers; they close up into the shape over the first 30 % of the
// dive and then fly one track together.
GroupDivePaths groupDive(std::span<const Point3> members, double px, GroupShape shape);

// A short dip in place, then straight down past the fighter and off the bottom of the screen.
Path guardianDive(double x0, double y0, double px);

// To a hover point BEAM_HOVER_HEIGHT above the fighter (t up to 0.3), a wobbling hover (0.3 to 0.8), back (0.8 on).
Path tractorApproach(double x0, double y0, double px);

} // namespace zb
