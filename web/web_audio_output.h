#pragma once

#include "platform/audio/audio_output.h"

#include <vector>

namespace zb {

class AudioGraph;

// Plays the audio graph through the browser's Web Audio, in an AudioContext at the graph's rate. Where the browser
// has AudioWorklet, the page's thread renders blocks of kBlockFrames and posts them to our processor on the audio
// thread, keeping kQueueFrames queued ahead of what it plays; elsewhere a ScriptProcessorNode renders each block on
// the page's thread when it asks for one. The browser holds a new context suspended until the user has touched,
// clicked or pressed a key on the page; resume() asks it to run, which it grants inside such a gesture.
class WebAudioOutput final : public AudioOutput
{
public:
    explicit WebAudioOutput(AudioGraph& graph);
    ~WebAudioOutput() override;

    bool start(std::string* error) override;
    bool running() const override { return m_running; }
    bool suspended() const override;
    void resume() override;

    // Renders `frames` frames of the graph, interleaved stereo, and answers where they are (for the page's callback).
    const float* render(int frames);

    // Frames per block for the worklet: about 21 ms at 48 kHz. The ScriptProcessorNode asks for twice that at a
    // time, since each of its callbacks waits for a turn of the page's thread.
    static constexpr int kBlockFrames = 1024;
    // Frames the page keeps queued for the worklet, about 85 ms. The queue is topped up each time a block has
    // played, so it never holds less than three blocks: a page thread busy for up to about 60 ms (a slow frame of a
    // software-rendered page) never starves it, and a sound starts at most 85 ms after the game asks for it, about
    // as late as through the ScriptProcessorNode's double buffer.
    static constexpr int kQueueFrames = 4 * kBlockFrames;

private:
    AudioGraph& m_graph;
    bool m_running = false;
    std::vector<float> m_block; // the last rendered block, interleaved
};

} // namespace zb
