/*
 * Turns committed commands into sound one QUANTUM-frame block at a time: render() copies out of
 * the last block and calls renderQuantum() when it is used up. renderQuantum() applies every
 * queued command, then mixes each live source into its target's input, then passes gain stages
 * from the deepest depth toward the destination, then fades the destination's mix into m_block.
 * The shared state is the per-node input planes and their inputChannels count: prepareInput zeroes
 * or widens them for a writer, and the reader resets the count to 0 once it has consumed them.
 */
#include "platform/audio/audio_graph.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

// The audio thread's half of AudioGraph: applying committed batches at block starts, mixing sources through gain
// stages into the destination, and handing ended nodes back. Nothing here allocates, frees or locks; the scheduling
// half (what the game thread calls) is audio_graph.cpp.

namespace zb {

// Output is produced in whole blocks whatever the caller asks for. With frames = 200 from a fresh
// state, one block gives 128 frames and a second gives 72, leaving m_blockRead at 72, so the next
// call starts with the remaining 56.
void AudioGraph::render(float* out, std::size_t frames)
{
    while (frames > 0) {
        if (m_blockRead == QUANTUM) {
            renderQuantum();
            m_blockRead = 0;
        }
        const std::size_t n = std::min<std::size_t>(frames, std::size_t(QUANTUM - m_blockRead));
        std::memcpy(out, m_block.data() + std::size_t(m_blockRead) * CHANNELS, n * CHANNELS * sizeof(float));
        out += n * CHANNELS;
        frames -= n;
        m_blockRead += static_cast<int>(n);
    }
}

void AudioGraph::apply(const Command& command)
{
    Voice& voice = m_voices[command.node];
    switch (command.op) {
    case CommandOp::Create: {
        // Depth is one more than the target's, so the depth-ordered gain pass reaches every stage
        // before the stage it feeds; the target's liveInputs keeps a released gain alive while
        // this node still feeds it.
        Voice& parent = m_voices[command.target];
        voice = Voice {};
        voice.kind = command.kind;
        voice.waveform = command.waveform;
        voice.depth = static_cast<std::uint8_t>(parent.depth + 1);
        voice.target = command.target;
        voice.buffer = command.buffer;
        voice.param.reset(command.value);
        parent.liveInputs += 1;
        if (command.kind == NodeKind::Gain)
            m_gainsByDepth[voice.depth].push_back(command.node);
        else
            m_sources.push_back(command.node);
        break;
    }
    case CommandOp::Automate:
        voice.param.insert({ command.automation, command.time, command.value });
        break;
    case CommandOp::Start:
        // Only the first start counts. A time behind this block moves to its first frame, so a
        // late buffer still plays from frame 0.
        if (voice.startFrame == NOT_STARTED)
            voice.startFrame = std::max(frameAtOrAfter(command.time, m_sampleRate), m_frame);
        break;
    case CommandOp::Stop:
        // A later stop replaces an earlier one; a stop before a started source's start frame gives
        // no sound and ends it in this block.
        voice.stopFrame = frameAtOrAfter(command.time, m_sampleRate);
        break;
    case CommandOp::Release:
        voice.released = true;
        break;
    }
}

float* AudioGraph::prepareInput(std::uint16_t index, int channels)
{
    Voice& voice = m_voices[index];
    float* in = input(index);
    // A count of 0 means the planes still hold the previous block, so they are cleared before the
    // first writer adds to them.
    if (voice.inputChannels == 0) {
        std::memset(in, 0, sizeof(float) * CHANNELS * QUANTUM);
        voice.inputChannels = channels;
    } else if (voice.inputChannels < channels) {
        std::memcpy(in + QUANTUM, in, sizeof(float) * QUANTUM);
        voice.inputChannels = channels;
    }
    return in;
}

void AudioGraph::renderSource(std::uint16_t index, Voice& voice)
{
    (void)index;
    const std::int64_t first = m_frame;
    if (voice.startFrame == NOT_STARTED)
        return;
    // The source sounds over [a, b), offsets into this block. For a 100-frame buffer starting at
    // frame 1050: the block at 1000 gets a = 50, b = 128; the block at 1128 gets a = 0, b = 22,
    // reading from buffer frame 78.
    std::int64_t endFrame = std::min(voice.stopFrame, first + QUANTUM);
    if (voice.kind == NodeKind::BufferSource)
        endFrame = std::min(endFrame, voice.startFrame + static_cast<std::int64_t>(voice.buffer->frames));
    const int a = static_cast<int>(std::max<std::int64_t>(voice.startFrame - first, 0));
    const int b = static_cast<int>(std::max<std::int64_t>(endFrame - first, 0));
    if (a >= b)
        return;

    if (voice.kind == NodeKind::BufferSource) {
        const AudioBuffer& buffer = *voice.buffer;
        const Voice& target = m_voices[voice.target];
        // A stereo buffer widens a mono input; a mono buffer reaches both planes of a stereo input
        // through min(c, channels - 1).
        const int channels = std::max(buffer.channels, target.inputChannels == 2 ? 2 : 1);
        float* in = prepareInput(voice.target, channels);
        const std::size_t offset = static_cast<std::size_t>(first + a - voice.startFrame);
        for (int c = 0; c < m_voices[voice.target].inputChannels; ++c) {
            const float* src = buffer.channel(std::min(c, buffer.channels - 1)) + offset;
            float* dst = in + c * QUANTUM;
            for (int k = a; k < b; ++k)
                dst[k] += src[k - a];
        }
        return;
    }

    // Oscillator: one table for the whole block, chosen for the highest frequency in it, so no partial of any
    // frame can pass half the sample rate.
    float* freq = m_values.data();
    voice.param.fill(first, QUANTUM, m_sampleRate, freq);
    float highest = 0;
    for (int k = a; k < b; ++k)
        highest = std::max(highest, std::abs(freq[k]));
    // The bank is built at its first use here unless a host had it built in the background (prepareInBackground).
    const float* table = WavetableBank::instance().table(voice.waveform, highest, m_sampleRate);
    // Phase advances by frequency * 2^32 / sampleRate per frame: 440 Hz at 48000 Hz adds about
    // 39,370,533. Unsigned wrap is the cycle wrapping; a negative frequency steps backward through
    // the int64 cast.
    const double toPhase = 4294967296.0 / m_sampleRate;
    constexpr int FRACTION_BITS = 32 - WavetableBank::SIZE_LOG2;
    constexpr float FRACTION_SCALE = 1.0f / float(1u << FRACTION_BITS);
    float* samples = m_scratch.data();
    std::uint32_t phase = voice.phase;
    for (int k = a; k < b; ++k) {
        // The top SIZE_LOG2 bits pick a table entry; the rest weigh a linear blend with the next
        // one.
        const std::uint32_t i = phase >> FRACTION_BITS;
        const float fraction = static_cast<float>(phase & ((1u << FRACTION_BITS) - 1)) * FRACTION_SCALE;
        samples[k] = table[i] + (table[i + 1] - table[i]) * fraction;
        phase += static_cast<std::uint32_t>(static_cast<std::int64_t>(static_cast<double>(freq[k]) * toPhase));
    }
    voice.phase = phase;
    float* in = prepareInput(voice.target, 1);
    for (int c = 0; c < m_voices[voice.target].inputChannels; ++c) {
        float* dst = in + c * QUANTUM;
        for (int k = a; k < b; ++k)
            dst[k] += samples[k];
    }
}

void AudioGraph::renderGain(std::uint16_t index, Voice& voice)
{
    // Nothing reached this stage this block, so it adds nothing and its timeline is not evaluated.
    if (voice.inputChannels == 0)
        return;
    const float* in = input(index);
    float* gain = m_values.data();
    voice.param.fill(m_frame, QUANTUM, m_sampleRate, gain);
    const int channels = voice.inputChannels;
    float* out = prepareInput(voice.target, channels);
    for (int c = 0; c < m_voices[voice.target].inputChannels; ++c) {
        const float* src = in + std::min(c, channels - 1) * QUANTUM;
        float* dst = out + c * QUANTUM;
        for (int k = 0; k < QUANTUM; ++k)
            dst[k] += src[k] * gain[k];
    }
    voice.inputChannels = 0;
}

void AudioGraph::end(std::uint16_t index, Voice& voice)
{
    // The parent is shallower and visited later, so a released parent whose last input ends here
    // can end in this same block.
    m_voices[voice.target].liveInputs -= 1;
    voice.kind = NodeKind::Free;
    voice.buffer = nullptr;
    // Cannot fail: the queue holds as many entries as there are nodes, and each node ends once per use.
    m_ended.push(index);
}

void AudioGraph::renderQuantum()
{
    Command command;
    // Every queued command is applied before any frame is mixed, so commands take effect only at
    // block starts.
    while (m_commands.pop(command))
        apply(command);

    const std::int64_t blockEnd = m_frame + QUANTUM;
    // Walking backward lets the swap-with-last removal skip nothing: the moved entry was already
    // visited.
    for (std::size_t i = m_sources.size(); i-- > 0;) {
        const std::uint16_t index = m_sources[i];
        Voice& voice = m_voices[index];
        renderSource(index, voice);
        bool finished = false;
        // An unstarted source ends only once released; a started one ends when its stop or its
        // buffer's end falls by this block's end, having rendered all it will.
        if (voice.startFrame == NOT_STARTED)
            finished = voice.released;
        else if (voice.stopFrame <= blockEnd)
            finished = true;
        else if (voice.kind == NodeKind::BufferSource)
            finished = voice.startFrame + static_cast<std::int64_t>(voice.buffer->frames) <= blockEnd;
        if (finished) {
            end(index, voice);
            m_sources[i] = m_sources.back();
            m_sources.pop_back();
        }
    }

    // Deepest first, so each stage has all its inputs mixed before passing them on, with no block
    // of delay.
    for (int depth = MAX_DEPTH - 1; depth >= 1; --depth) {
        auto& gains = m_gainsByDepth[depth];
        for (std::size_t i = gains.size(); i-- > 0;) {
            const std::uint16_t index = gains[i];
            Voice& voice = m_voices[index];
            renderGain(index, voice);
            if (voice.released && voice.liveInputs == 0) {
                end(index, voice);
                gains[i] = gains.back();
                gains.pop_back();
            }
        }
    }

    Voice& destination = m_voices[0];
    const float* in = input(0);
    const float gainTarget = m_muted.load(std::memory_order_relaxed) ? 0.0f : 1.0f;
    if (m_frame == 0)
        m_outputGain = gainTarget; // a graph muted before it ever played starts silent, with no fade to hear
    for (int k = 0; k < QUANTUM; ++k) {
        const bool any = destination.inputChannels > 0;
        const float left = any ? in[k] : 0.0f;
        const float right = destination.inputChannels == 2 ? in[QUANTUM + k] : left;
        // The gain moves at most m_outputGainStep per frame, so a mute or unmute fades over
        // MUTE_FADE_SECONDS instead of stepping.
        if (m_outputGain < gainTarget)
            m_outputGain = std::min(gainTarget, m_outputGain + m_outputGainStep);
        else if (m_outputGain > gainTarget)
            m_outputGain = std::max(gainTarget, m_outputGain - m_outputGainStep);
        m_block[std::size_t(k) * 2] = left * m_outputGain;
        m_block[std::size_t(k) * 2 + 1] = right * m_outputGain;
    }
    destination.inputChannels = 0;

    m_frame = blockEnd;
    // Stored once the block is done, so currentTime() reads the first frame not yet rendered.
    m_clockFrame.store(m_frame, std::memory_order_release);
}

} // namespace zb
