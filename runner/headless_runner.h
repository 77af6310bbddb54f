#pragma once

#include "runner/command_line.h"

namespace zb {

// Runs the game without a window at a fixed frame time, as the command line says, and writes the screenshot, state
// dump and sound file it asked for. Returns the process exit status: 0, 1 when an output could not be made, 2 for
// a bad input file (nothing is written then).
int runHeadless(const CommandLine& options);

} // namespace zb
