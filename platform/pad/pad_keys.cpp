/*
 * Turns pad events into key events on one shared sink. Each button or stick event updates that
 * pad's state in m_pads, which is created on first use. keysOf then derives every key the pad
 * should hold, and send compares that with what was sent last time. send counts the pads holding
 * each key in m_holders, so a key goes up only with its last holder. While a diverting sink is
 * set, changes go to it as buttons instead, and divert lets go of every key when the diversion
 * begins.
 */
#include "platform/pad/pad_keys.h"

#include <utility>

namespace zb {

// Hysteresis: a held direction lasts down to STICK_RELEASE, but a new one needs STICK_PRESS. Held
// -1 at travel -0.4 stays -1; from 0 the same travel gives 0; held +1 at -0.5 flips straight to
// -1.
int stickDirection(int held, double travel)
{
    if (held < 0 && travel <= -PadKeys::STICK_RELEASE)
        return -1;
    if (held > 0 && travel >= PadKeys::STICK_RELEASE)
        return 1;
    if (travel <= -PadKeys::STICK_PRESS)
        return -1;
    if (travel >= PadKeys::STICK_PRESS)
        return 1;
    return 0;
}

PadKeys::PadKeys(KeySink sink, StartKey startKey)
    : m_sink(std::move(sink))
    , m_startKey(std::move(startKey))
{
}

void PadKeys::button(PadId id, PadButton button, bool down)
{
    Pad& pad = m_pads[id];
    // A repeated report of the same state is dropped, so nothing is sent again and Start keeps the
    // key it went down as.
    if (down == pad.buttons.contains(button))
        return;
    if (m_diverted) {
        if (down)
            pad.buttons.insert(button);
        else
            pad.buttons.erase(button);
        // A copy: the sink may end the diversion while it runs.
        const ButtonSink sink = m_diverted;
        sink(button, down);
        return;
    }
    if (down) {
        pad.buttons.insert(button);
        // Start's key is fixed at the press, so its release lets go of that key even if startKey()
        // names another by then.
        if (button == PadButton::Start)
            pad.startCode = m_startKey ? m_startKey() : KeyCode::Enter;
    } else {
        pad.buttons.erase(button);
    }
    send(pad, keysOf(pad));
    if (!down && button == PadButton::Start)
        pad.startCode = 0;
}

void PadKeys::stick(PadId id, double x, double y)
{
    Pad& pad = m_pads[id];
    const int beforeX = pad.stickX;
    const int beforeY = pad.stickY;
    pad.stickX = stickDirection(pad.stickX, x);
    pad.stickY = stickDirection(pad.stickY, y);
    if (m_diverted) {
        divertedStick(beforeX, pad.stickX, PadButton::DpadLeft, PadButton::DpadRight);
        divertedStick(beforeY, pad.stickY, PadButton::DpadUp, PadButton::DpadDown);
        return;
    }
    send(pad, keysOf(pad));
}

void PadKeys::divertedStick(int before, int after, PadButton less, PadButton more)
{
    if (before == after)
        return;
    const auto direction = [&](int held) { return held < 0 ? less : more; };
    // Each send checks m_diverted again, since the first call to the sink may end the diversion.
    // Example: before -1, after +1 sends less up, then more down.
    if (before != 0 && m_diverted) {
        const ButtonSink sink = m_diverted;
        sink(direction(before), false);
    }
    if (after != 0 && m_diverted) {
        const ButtonSink sink = m_diverted;
        sink(direction(after), true);
    }
}

void PadKeys::divert(ButtonSink sink)
{
    if (sink && !m_diverted)
        for (auto& [id, pad] : m_pads) {
            // Keys are released only on the change from game to diversion; swapping one sink for
            // another, or ending the diversion, sends nothing here.
            send(pad, {});
            pad.startCode = 0;
        }
    m_diverted = std::move(sink);
}

void PadKeys::unplug(PadId id)
{
    const auto it = m_pads.find(id);
    if (it == m_pads.end())
        return;
    send(it->second, {});
    m_pads.erase(it);
}

std::set<int> PadKeys::keysOf(const Pad& pad) const
{
    std::set<int> keys;
    const auto held = [&pad](PadButton button) { return pad.buttons.contains(button); };
    if (held(PadButton::DpadLeft) || pad.stickX < 0)
        keys.insert(KeyCode::Left);
    if (held(PadButton::DpadRight) || pad.stickX > 0)
        keys.insert(KeyCode::Right);
    if (held(PadButton::DpadUp) || pad.stickY < 0)
        keys.insert(KeyCode::Up);
    if (held(PadButton::DpadDown) || pad.stickY > 0)
        keys.insert(KeyCode::Down);
    if (held(PadButton::South))
        keys.insert(KeyCode::Space);
    if (held(PadButton::West))
        keys.insert(KeyCode::Z);
    if (held(PadButton::Start) && pad.startCode != 0)
        keys.insert(pad.startCode);
    return keys;
}

void PadKeys::send(Pad& pad, const std::set<int>& wanted)
{
    // Releases before presses: a stick swung from left to right in one event ends up holding Right alone.
    for (const int code : pad.held) {
        if (wanted.contains(code))
            continue;
        // Every code in pad.held was counted when it was added, so this entry exists with a count
        // of at least 1.
        const auto holders = m_holders.find(code);
        if (--holders->second == 0) {
            m_holders.erase(holders);
            m_sink({ code, false, false });
        }
    }
    for (const int code : wanted) {
        if (pad.held.contains(code))
            continue;
        ++m_holders[code];
        m_sink({ code, true, false });
    }
    pad.held = wanted;
}

} // namespace zb
