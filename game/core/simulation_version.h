#pragma once

namespace zb {

// The version of the game's rules as a replay sees them: a replay records the frame times and the input, not the
// outcome, so any change that makes the same input play out differently (a tuning number, the order of an update,
// a random draw more or less, the maths under them) must raise this number. A replay of another version is refused
// rather than played to a wrong end. The determinism pin's test fails on such a change, which is the reminder.
inline constexpr int kSimulationVersion = 2;

} // namespace zb
