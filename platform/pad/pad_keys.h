#pragma once

#include "platform/surface/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace zb {

// The buttons of a pad the game knows, named by where they sit on a standard controller: South is the bottom face
// button, West the left one, East the right one. East and Back play nothing; they only control a replay.
enum class PadButton : std::uint8_t { South, West, Start, DpadUp, DpadDown, DpadLeft, DpadRight, East, Back };

using PadId = std::int32_t; // stays the same while the pad is connected; a pad plugged in again may get a new one

// Turns gamepads into the keys the game already knows, so nothing past the surface's key events needs to know
// about pads: the d-pad and the left stick are the arrow keys, South is Space and West is Z (the two fire keys,
// so two buttons fire as two keys do), and Start is whatever key startKey() names at the moment it goes down
// (Enter on the title, Escape in a game); its release lets go of that same key.
//
// Several pads share one keyboard: a key goes down when some pad starts holding it (a second pad pressing a key
// the first one holds is a fresh press, as a second finger on a touch zone is) and goes up only when the last pad
// holding it lets go or is unplugged.
class PadKeys
{
public:
    using KeySink = std::function<void(const KeyEvent&)>;
    using StartKey = std::function<int()>;
    using ButtonSink = std::function<void(PadButton button, bool down)>;

    // Stick travel (of 1) that holds a direction, and the travel below which it lets go again. The gap keeps a
    // stick resting near the edge from chattering presses.
    static constexpr double STICK_PRESS = 0.45;
    static constexpr double STICK_RELEASE = 0.35;

    PadKeys(KeySink sink, StartKey startKey);

    // A pad appears with its first event.
    void button(PadId pad, PadButton button, bool down);
    // The left stick: each axis -1..1, x to the right, y down.
    void stick(PadId pad, double x, double y);
    // The pad is gone: every key it held is let go (unless another pad holds it too).
    void unplug(PadId pad);

    // While a sink is set the pads play nothing (a replay playing takes them as its controls): the keys they hold
    // are let go at once, and from then on every button goes to the sink instead, the stick as the d-pad's
    // directions. The sink may divert again or end it. An empty sink gives the pads back to the game; a button
    // held through that presses nothing until the pad's next event.
    void divert(ButtonSink sink);
    bool diverted() const { return static_cast<bool>(m_diverted); }

    std::size_t padCount() const { return m_pads.size(); }
    // Some pad holds this key.
    bool holds(int code) const { return m_holders.contains(code); }

private:
    struct Pad
    {
        std::set<PadButton> buttons; // held
        int stickX = 0; // -1, 0, +1: the direction the stick holds
        int stickY = 0;
        int startCode = 0; // the key Start went down as, while it is held
        std::set<int> held; // the keys this pad holds, as last sent
    };

    std::set<int> keysOf(const Pad& pad) const;
    void send(Pad& pad, const std::set<int>& wanted);

    void divertedStick(int before, int after, PadButton less, PadButton more);

    KeySink m_sink;
    StartKey m_startKey;
    ButtonSink m_diverted;
    std::map<PadId, Pad> m_pads;
    std::map<int, int> m_holders; // key code -> number of pads holding it
};

// The direction (-1, 0, +1) a stick axis holds at this travel, given the one it held before.
int stickDirection(int held, double travel);

} // namespace zb
