#pragma once

#include "platform/replay/replay_file.h"

namespace zb {

inline constexpr int kTenMinutesOfFrames = 36000; // at 60 Hz

// A real game played through the keys by the attract mode's autopilot, on seeds tried in turn until one game lasts
// ten minutes (or the longest one found): the replay that replay and server figures are measured on.
Replay recordAutopilotGame();

} // namespace zb
