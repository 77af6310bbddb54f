#pragma once

#include "game/core/constants.h"
#include "game/enemies/path.h"

#include <cstddef>
#include <span>

// Where each slot of the enemy formation is at this moment: a 10 by 5 grid that sways, breathes and closes up when
// few of the wave's enemies are in place. Enemies keep no formation position of their own; the wave director asks
// for every slot each frame.

namespace zb {

struct FormationSlot
{
    int row; // 0 at the top
    int col; // 0 at the left
};

struct Formation
{
    double time = 0; // s; never reset during a game
    double originX = GameConstants.CENTER_X; // px, grid centre
    double originY = GameConstants.FORMATION_BASE_Y; // px, grid centre
    bool crtMode = false; // breathes in three steps while the display runs in CRT mode
    std::span<const FormationSlot> _aliveSlots; // the wave director's list, last given
    double _colSpacingTarget = GameConstants.FORMATION_COL_SPACING; // px
    double _colSpacingCurrent = GameConstants.FORMATION_COL_SPACING; // px
    double _rowSpacingTarget = GameConstants.FORMATION_ROW_SPACING; // px
    double _rowSpacingCurrent = GameConstants.FORMATION_ROW_SPACING; // px

    // slots: the enemies that count as in formation this frame; total: the wave's enemies, dead ones included. Only
    // the count matters. The list is kept by reference and must outlive the next call.
    void setAliveSlots(std::span<const FormationSlot> slots, std::size_t total);

    // dt in seconds, already scaled by the game's time scale.
    void update(double dt);

    Point3 getSlotPosition(int row, int col) const;

private:
    // The sway and breathing depend on the time alone, and the wave director asks for every slot each frame: the two
    // sines are worked out once per time (they were a quarter of a game's simulation cost).
    struct Motion
    {
        double time = -1; // s; the time sway and breathe were worked out at (never a formation's: it starts at 0)
        double sway = 0; // px
        double breathe = 0; // the sine of the breathing phase
    };
    mutable Motion m_motion;
    const Motion& motionAt(double t) const;
};

} // namespace zb
