#pragma once

#include "platform/surface/listener_list.h"

#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace zb {

// Key codes as the page reports them (KeyboardEvent.keyCode).
namespace KeyCode {
inline constexpr int Enter = 13;
inline constexpr int Shift = 16;
inline constexpr int Pause = 19; // the keyboard's Pause key, and what a pad's Start sends in a running game
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int M = 77;
inline constexpr int P = 80;
inline constexpr int Q = 81;
inline constexpr int Z = 90;
// The keypad's Enter: the page reports it with Enter's key code and its own name, so only page-level listeners
// (and the first-in-line filter) see this code; key state and the scene's listeners see it as Enter.
inline constexpr int NumpadEnter = 0x100 + Enter;
// A key the page has no code of its own for (a dead key, a media key): it still counts as a key press.
inline constexpr int Unidentified = 0x1FF;
} // namespace KeyCode

// The page's name for a key code (KeyboardEvent.code): "Space", "Enter", "Escape", "ArrowLeft", "KeyZ", "Digit1",
// "ShiftLeft", ...; "Unidentified" for codes without one.
std::string_view keyCodeName(int code);

// One key delivered by the host.
struct KeyEvent
{
    int code; // KeyCode
    bool down; // false for a release
    bool repeat; // an auto-repeat key-down while the key is held
};

// The held state of one key, and whether a press is waiting to be seen by justDown().
class Key
{
public:
    explicit Key(int code)
        : m_code(code)
    {
    }

    int code() const { return m_code; }
    bool isDown() const { return m_down; }

private:
    friend class Keyboard;
    friend bool justDown(Key& key);

    int m_code;
    bool m_down = false;
    bool m_pressPending = false; // pressed since the last justDown() test, and not yet released
};

// True at the first test after the key went down, once per press; a release before the first test cancels the
// press. Testing consumes it.
bool justDown(Key& key);

// Key state for the running scene. Keys live as long as the keyboard, so a Key& stays valid across scene starts;
// a scene start forgets presses nobody tested (the key that started a scene must not also act in the new one),
// while held state always follows the real keys.
class Keyboard
{
public:
    using KeyDownListener = std::function<void(int code, bool repeat)>;

    // The key for a code; the same object for the same code.
    Key& addKey(int code);

    struct CursorKeys
    {
        Key* up;
        Key* down;
        Key* left;
        Key* right;
        Key* space;
        Key* shift;
    };
    CursorKeys createCursorKeys();

    // Every key-down of the running scene's lifetime, auto-repeat included. Removed when the scene shuts down.
    ListenerId onKeyDown(KeyDownListener listener) { return m_keyDownListeners.add(std::move(listener)); }
    bool removeKeyDownListener(ListenerId id) { return m_keyDownListeners.remove(id); }

    // Host side (through the surface). A repeat key-down changes neither held nor pressed state; listeners see it.
    // A fresh key-down while the key is held (a second finger on a touch zone) is a new press.
    void keyDown(int code, bool repeat);
    void keyUp(int code);

    // The codes held down now, in ascending order.
    std::vector<int> heldCodes() const;

    // Scene life, called by the surface.
    void forgetPresses();
    void removeSceneListeners() { m_keyDownListeners.clear(); }

private:
    std::map<int, Key> m_keys; // map nodes never move, so handed-out references stay valid
    ListenerList<int, bool> m_keyDownListeners;
};

} // namespace zb
