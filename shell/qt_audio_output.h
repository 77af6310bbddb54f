#pragma once

#include "platform/audio/audio_output.h"

#include <memory>

namespace zb {

class AudioGraph;

// Plays the graph through Qt Multimedia's QAudioSink (PulseAudio on Debian, which PipeWire also serves): 48 kHz
// float stereo, pushed from a thread of its own with about 40 ms of buffer. The device is asked for and opened on
// that thread too, since a sound server that accepts and never answers holds each of those calls for half a
// minute: start() never waits, it answers false while an attempt runs (starting() is true then) and true once the
// output plays. A failed attempt is said once as an "[AUDIO]" line, and the next one waits a while, longer each
// time. Needs a QCoreApplication (or a subclass) to exist; call it from that application's thread. The graph must
// outlive the output.
std::unique_ptr<AudioOutput> createQtAudioOutput(AudioGraph& graph);

} // namespace zb
