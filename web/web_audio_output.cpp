#include "web/web_audio_output.h"

#include "platform/audio/audio_graph.h"

#include <emscripten.h>
#include <vector>

namespace {

zb::WebAudioOutput* g_output = nullptr; // the one output the page's callback renders

// Where the browser has AudioWorklet, a small processor of ours (audio_worklet.js, served beside the page) plays
// blocks that this thread renders and posts to it; each block it finishes brings a message back, and the queue is
// topped up to queueFrames. Elsewhere (an older browser, a page not served from a secure origin) a
// ScriptProcessorNode renders the next block on this thread whenever it needs one. Either way a little of what
// reaches the context is kept on Module.zbAudio (path, blocks, frames, peak, underruns) for the page's tests.
// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, zb_web_audio_start, (int sampleRate, int blockFrames, int queueFrames), {
    try {
        if (Module.zbAudio)
            return 1;
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context)
            return 0;
        const context = new Context({ sampleRate : sampleRate });
        const audio = { context : context, node : null, path : 'starting', blocks : 0, frames : 0, peak : 0,
                        underruns : 0, sent : 0 };
        Module.zbAudio = audio;

        function useScriptProcessor() {
            const node = context.createScriptProcessor(2 * blockFrames, 0, 2);
            node.onaudioprocess = function(event) {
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
            audio.node = node;
            audio.path = 'script-processor';
        }

        function useWorklet() {
            const node = new AudioWorkletNode(context, 'zenoblast-output',
                { numberOfInputs : 0, numberOfOutputs : 1, outputChannelCount : [2] });
            // Renders blocks until queueFrames are waiting to be played.
            function feed() {
                while (audio.sent - audio.frames < queueFrames) {
                    const base = Module._zb_render_audio(blockFrames) >> 2;
                    const block = HEAPF32.slice(base, base + 2 * blockFrames);
                    node.port.postMessage(block, [block.buffer]);
                    audio.sent += blockFrames;
                }
            }
            node.port.onmessage = function(event) {
                audio.frames = event.data.played;
                audio.blocks = event.data.blocks;
                audio.underruns = event.data.underruns;
                audio.peak = event.data.peak;
                if (Module.zbAudio === audio)
                    feed();
            };
            node.connect(context.destination);
            audio.node = node;
            audio.path = 'worklet';
            feed();
        }

        if (Module.zbAudioWorklet !== false && context.audioWorklet && typeof AudioWorkletNode !== 'undefined') {
            context.audioWorklet.addModule('audio_worklet.js').then(function() {
                if (Module.zbAudio === audio)
                    useWorklet();
            }).catch(function(error) {
                console.log('[SOUND] no audio worklet, the page plays on its own thread: ' + error);
                if (Module.zbAudio === audio)
                    useScriptProcessor();
            });
        } else {
            useScriptProcessor();
        }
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
        if (Module.zbAudio.node)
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
    if (!zb_web_audio_start(m_graph.sampleRate(), kBlockFrames, kQueueFrames)) {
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
