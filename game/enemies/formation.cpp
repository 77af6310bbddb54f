/*
 * Places the formation's slots. The wave director reports the filled slots through setAliveSlots,
 * which sets a spacing target, and update eases the row and column spacing towards that target.
 * getSlotPosition places a slot at its grid offset from the origin, scales the offset by breathing
 * and shifts it by sway. motionAt caches the two sines behind sway and breathing, one pair per
 * time value.
 */
#include "game/enemies/formation.h"

#include "game/core/portable_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zb {

void Formation::setAliveSlots(std::span<const FormationSlot> slots, std::size_t total)
{
    const auto& k = GameConstants;
    _aliveSlots = slots;
    const double n = static_cast<double>(slots.size());
    // The max guards against a zero total. Example: with 16 of 40 in place the ratio is 0.4, so
    // column spacing aims at 85 % and row spacing at 88 % of the constants, never below 48 and 46
    // px.
    const double ratio = n / static_cast<double>(std::max<std::size_t>(1, total));
    // A thinned-out wave closes ranks; an empty formation (everyone still flying in) keeps its full size.
    if (ratio < 0.6 && !slots.empty()) {
        _colSpacingTarget = std::max(48.0, k.FORMATION_COL_SPACING * (0.75 + 0.25 * ratio));
        _rowSpacingTarget = std::max(46.0, k.FORMATION_ROW_SPACING * (0.8 + 0.2 * ratio));
    } else {
        _colSpacingTarget = k.FORMATION_COL_SPACING;
        _rowSpacingTarget = k.FORMATION_ROW_SPACING;
    }
}

void Formation::update(double dt)
{
    time += dt;
    // Each call closes a fraction 2 * dt of the remaining gap, about 3.3 % per frame at 60 fps, so
    // the spacing glides instead of jumping.
    const double rate = 2 * dt;
    _colSpacingCurrent += (_colSpacingTarget - _colSpacingCurrent) * rate;
    _rowSpacingCurrent += (_rowSpacingTarget - _rowSpacingCurrent) * rate;
}

const Formation::Motion& Formation::motionAt(double t) const
{
    // Exact equality is enough, because every slot asked for in one frame uses the same formation
    // time.
    if (m_motion.time != t) {
        const auto& k = GameConstants;
        constexpr double TAU = 2 * std::numbers::pi;
        m_motion.time = t;
        m_motion.sway = pm::sin(t * k.FORMATION_SWAY_SPEED * TAU) * k.FORMATION_SWAY_AMOUNT;
        m_motion.breathe = pm::sin(t * k.FORMATION_BREATHE_SPEED * TAU);
    }
    return m_motion;
}

Point3 Formation::getSlotPosition(int row, int col) const
{
    const auto& k = GameConstants;
    const Motion& motion = motionAt(time);
    const double sway = motion.sway;
    double breathe = 1 + motion.breathe * k.FORMATION_BREATHE_AMOUNT;
    if (crtMode) {
        // A low-resolution raster shows smooth breathing as shimmer; three steps read cleanly.
        const double e = breathe - 1;
        breathe = e > 0.013 ? 1.04 : (e < -0.013 ? 0.96 : 1.0);
    }
    // Offsets are measured from the grid centre, so breathing scales the grid about (originX,
    // originY). Sway moves x only and is not scaled.
    const double width = (k.FORMATION_COLS - 1) * _colSpacingCurrent;
    const double height = (k.FORMATION_ROWS - 1) * _rowSpacingCurrent;
    return { originX + (col * _colSpacingCurrent - width / 2) * breathe + sway,
        originY + (row * _rowSpacingCurrent - height / 2) * breathe, k.FORMATION_Z };
}

} // namespace zb
