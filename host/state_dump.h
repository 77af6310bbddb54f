#pragma once

#include <string>

namespace zb {

class Surface;

// The state after a run as one JSON object: scene, frame, the game's own state while the game scene runs, and every
// key and value of the store.
std::string dumpState(Surface& surface, int frame);

} // namespace zb
