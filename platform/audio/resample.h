#pragma once

#include "platform/audio/audio_buffer.h"

namespace zb {

// The buffer at another rate, by linear interpolation (the graph plays buffers at its own rate only).
AudioBuffer resampleLinear(const AudioBuffer& buffer, int sampleRate);

} // namespace zb
