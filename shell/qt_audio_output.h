#pragma once

#include "platform/audio/audio_output.h"

#include <memory>

namespace zb {

class AudioGraph;

// Plays the graph through Qt Multimedia's QAudioSink (PulseAudio on Debian, which PipeWire also serves): 48 kHz
// float stereo, pulled on a thread of its own with about 40 ms of buffer. start() fails, with the reason and an
// "[AUDIO]" log line, when there is no device or no sound server. Needs a QCoreApplication (or a subclass) to
// exist; call it from that application's thread. The graph must outlive the output.
std::unique_ptr<AudioOutput> createQtAudioOutput(AudioGraph& graph);

} // namespace zb
