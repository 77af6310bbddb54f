#pragma once

#include <string_view>

namespace zb {

// The names of the objects and values shared through the surface's registry. The side that puts something there and
// the side that reads it both name it by these constants.

// SoundPlayer*: the sound engine, put there by the game page (GameHost) before any scene starts.
inline constexpr std::string_view kSoundEngineKey = "soundEngine";
// DisplayModeSource*: the display overlay, published 100 ms after the start; absent means the vector mode.
inline constexpr std::string_view kShaderOverlayKey = "shaderOverlay";
// double: the touch steering target, a fighter x in logical px, set by the page while a finger steers; absent
// (or not a number) while none does.
inline constexpr std::string_view kTouchXKey = "touchX";
// double: 1 while the player has asked for less flashing (Preferences, "reduce flashing"), 0 or absent otherwise;
// set by the game page, read by the game scene each frame so a change applies at once.
inline constexpr std::string_view kReduceFlashingKey = "reduceFlashing";

// std::function<bool()>: starts the best kept replay as the attract mode's game (at the next frame), or answers
// false when there is none to show; put there by the host, called by the title screen.
inline constexpr std::string_view kAttractReplayKey = "attractReplay";
// double: attract-mode games the title screen has started so far, kept here since the title scene is made anew
// every time; the title alternates the autopilot's demo with the best replay by it.
inline constexpr std::string_view kAttractTurnsKey = "attractTurns";

// std::function<void(const std::string&)>: the player confirmed the initials of a real game that made the score table
// (the letters, as stored); put there by the host, which hands them on to a scores server; called by the game scene.
inline constexpr std::string_view kInitialsEnteredKey = "initialsEntered";
// std::shared_ptr<const std::vector<ScoreRow>>: the world table as a scores server last answered it, best first; absent
// when the host has no scores server (the title then shows the local table alone), empty until the server has answered.
// Put there by the host, read by the title screen each frame (it keeps the pointer, so a new table never pulls rows
// from under it).
inline constexpr std::string_view kWorldTableKey = "worldTable";

} // namespace zb
