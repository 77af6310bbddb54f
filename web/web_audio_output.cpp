#include "web/web_audio_output.h"

#include "platform/audio/audio_graph.h"

#include <emscripten.h>
#include <vector>

namespace {

zb::WebAudioOutput* g_output = nullptr; // the one output the page's callback renders

// The callback copies the rendered block into the output channels and keeps a little of what it played on
// Module.zbAudio (blocks, frames, peak) for the page's tests.
// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, zb_web_audio_start, (int sampleRate, int blockFrames), {
    try {
        if (Module.zbAudio)
            return 1;
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context)
            return 0;
        const context = new Context({ sampleRate : sampleRate });
        const node = context.createScriptProcessor(blockFrames, 0, 2);
        const audio = { context : context, node : node, blocks : 0, frames : 0, peak : 0 };
        node.onaudioprocess = function(event)
        {
            const left = event.outputBuffer.getChannelData(0);
            const right = event.outputBuffer.getChannelData(1);
            const frames = left.length;
            const base = Module._zb_render_audio(frames) >> 2;
            let peak = audio.peak;
            for (let i = 0; i < frames; ++i) {
                const l = HEAPF32[base + 2 * i];
                const r = HEAPF32[base + 2 * i + 1];
                left[i] = l;
                right[i] = r;
                peak = Math.max(peak, Math.abs(l), Math.abs(r));
            }
            audio.peak = peak;
            audio.blocks += 1;
            audio.frames += frames;
        };
        node.connect(context.destination);
        Module.zbAudio = audio;
        return 1;
    } catch (e) {
        console.log('[SOUND] ' + e);
        return 0;
    }
});

EM_JS(int, zb_web_audio_suspended, (),
    { return Module.zbAudio && Module.zbAudio.context.state === 'suspended' ? 1 : 0; });

EM_JS(void, zb_web_audio_resume, (), {
    if (Module.zbAudio)
        Module.zbAudio.context.resume().catch(function() {});
});

EM_JS(void, zb_web_audio_close, (), {
    if (Module.zbAudio) {
        Module.zbAudio.node.disconnect();
        Module.zbAudio.context.close();
        Module.zbAudio = null;
    }
});
// clang-format on

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const float* zb_render_audio(int frames)
{
    // Before the output exists, or after it is gone, the context plays silence.
    static std::vector<float> silence;
    if (g_output)
        return g_output->render(frames);
    silence.assign(2 * static_cast<std::size_t>(frames), 0.0f);
    return silence.data();
}

namespace zb {

WebAudioOutput::WebAudioOutput(AudioGraph& graph)
    : m_graph(graph)
{
    g_output = this;
}

WebAudioOutput::~WebAudioOutput()
{
    if (m_running)
        zb_web_audio_close();
    g_output = nullptr;
}

bool WebAudioOutput::start(std::string* error)
{
    if (m_running)
        return true;
    if (!zb_web_audio_start(m_graph.sampleRate(), kBlockFrames)) {
        if (error)
            *error = "Web Audio is not available";
        return false;
    }
    m_running = true;
    return true;
}

bool WebAudioOutput::suspended() const
{
    return m_running && zb_web_audio_suspended() != 0;
}

void WebAudioOutput::resume()
{
    if (m_running)
        zb_web_audio_resume();
}

const float* WebAudioOutput::render(int frames)
{
    m_block.resize(2 * static_cast<std::size_t>(frames));
    m_graph.render(m_block.data(), static_cast<std::size_t>(frames));
    return m_block.data();
}

} // namespace zb
