#pragma once

#include "platform/audio/audio_output.h"

#include <vector>

namespace zb {

class AudioGraph;

// Plays the audio graph through the browser's Web Audio: an AudioContext at the graph's rate with a
// ScriptProcessorNode whose callback (on the page's one thread) renders the next block of the graph. The browser
// holds a new context suspended until the user has touched, clicked or pressed a key on the page; resume() asks it
// to run, which it grants inside such a gesture.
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

    static constexpr int kBlockFrames = 2048; // frames per callback: about 43 ms at 48 kHz

private:
    AudioGraph& m_graph;
    bool m_running = false;
    std::vector<float> m_block; // the last rendered block, interleaved
};

} // namespace zb
