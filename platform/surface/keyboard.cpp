/*
 * Tracks each key code's held state and pending press in an ordered map, and passes every key-down
 * to the scene's listeners. The host feeds keyDown() and keyUp(), scenes test presses with
 * justDown(), and the surface calls forgetPresses() when a new scene starts.
 */
#include "platform/surface/keyboard.h"

#include <array>
#include <string>

namespace zb {

std::string_view keyCodeName(int code)
{
    static constexpr std::array<std::string_view, 26> letters
        = { "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
              "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ" };
    static constexpr std::array<std::string_view, 10> digits
        = { "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9" };
    // Letters and digits index their tables by offset from the character code: 90 ('Z') gives
    // index 25, "KeyZ".
    if (code >= 'A' && code <= 'Z')
        return letters[static_cast<std::size_t>(code - 'A')];
    if (code >= '0' && code <= '9')
        return digits[static_cast<std::size_t>(code - '0')];
    switch (code) {
    case 8:
        return "Backspace";
    case 9:
        return "Tab";
    case KeyCode::Enter:
        return "Enter";
    case KeyCode::NumpadEnter:
        return "NumpadEnter";
    case KeyCode::Shift:
        return "ShiftLeft";
    case 17:
        return "ControlLeft";
    case 18:
        return "AltLeft";
    case KeyCode::Pause:
        return "Pause";
    case KeyCode::Escape:
        return "Escape";
    case KeyCode::Space:
        return "Space";
    case KeyCode::Left:
        return "ArrowLeft";
    case KeyCode::Up:
        return "ArrowUp";
    case KeyCode::Right:
        return "ArrowRight";
    case KeyCode::Down:
        return "ArrowDown";
    default:
        return "Unidentified";
    }
}

bool justDown(Key& key)
{
    // Reading clears the flag, so a second test without a new key-down answers false.
    const bool pressed = key.m_pressPending;
    key.m_pressPending = false;
    return pressed;
}

Key& Keyboard::addKey(int code)
{
    return m_keys.try_emplace(code, code).first->second;
}

Keyboard::CursorKeys Keyboard::createCursorKeys()
{
    return { &addKey(KeyCode::Up), &addKey(KeyCode::Down), &addKey(KeyCode::Left), &addKey(KeyCode::Right),
        &addKey(KeyCode::Space), &addKey(KeyCode::Shift) };
}

void Keyboard::keyDown(int code, bool repeat)
{
    // A fresh key-down sets the pending press even while the key is held. Listeners run after the
    // state change, so they see the key as down.
    if (!repeat) {
        Key& key = addKey(code);
        key.m_down = true;
        key.m_pressPending = true;
    }
    m_keyDownListeners.call(code, repeat);
}

void Keyboard::keyUp(int code)
{
    const auto it = m_keys.find(code);
    // Releasing a code that was never added creates no Key. Clearing the pending press cancels a
    // press nobody tested.
    if (it == m_keys.end())
        return;
    it->second.m_down = false;
    it->second.m_pressPending = false;
}

std::vector<int> Keyboard::heldCodes() const
{
    std::vector<int> codes;
    // std::map iterates codes in ascending order, which gives the result its order.
    for (const auto& [code, key] : m_keys)
        if (key.isDown())
            codes.push_back(code);
    return codes;
}

void Keyboard::forgetPresses()
{
    // Held state is kept, so a key still down stays down in the next scene.
    for (auto& entry : m_keys)
        entry.second.m_pressPending = false;
}

} // namespace zb
