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

} // namespace zb
