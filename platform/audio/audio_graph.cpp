#include "platform/audio/audio_graph.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace zb {

AudioGraph::AudioGraph(const AudioGraphConfig& config)
    : m_sampleRate(config.sampleRate)
    , m_handles(config.nodeCapacity)
    , m_commands(config.commandCapacity)
    , m_ended(config.nodeCapacity)
    , m_voices(config.nodeCapacity)
    , m_inputs(config.nodeCapacity * CHANNELS * QUANTUM, 0.0f)
    , m_gainsByDepth(MAX_DEPTH)
    , m_values(QUANTUM)
    , m_scratch(QUANTUM)
    , m_block(std::size_t(CHANNELS) * QUANTUM, 0.0f)
    , m_outputGainStep(static_cast<float>(1.0 / (MUTE_FADE_SECONDS * config.sampleRate)))
{
    assert(config.nodeCapacity >= 2 && config.nodeCapacity < AudioNode::NONE);
    // Every list the audio thread appends to is sized for the whole pool now, so it never grows later.
    m_sources.reserve(config.nodeCapacity);
    for (auto& list : m_gainsByDepth)
        list.reserve(config.nodeCapacity);
    m_batchCreated.reserve(config.nodeCapacity);
    m_free.reserve(config.nodeCapacity);
    for (std::size_t i = config.nodeCapacity; i-- > 1;)
        m_free.push_back(static_cast<std::uint16_t>(i));

    m_handles[0].kind = NodeKind::Destination;
    m_handles[0].generation = 1;
    m_voices[0].kind = NodeKind::Destination;
    m_destination = { 0, 1 };
}

// ---- scheduling thread ----

double AudioGraph::currentTime() const
{
    return static_cast<double>(m_clockFrame.load(std::memory_order_acquire)) / m_sampleRate;
}

AudioGraph::Handle* AudioGraph::live(AudioNode node)
{
    if (!node.valid() || node.index >= m_handles.size())
        return nullptr;
    Handle& h = m_handles[node.index];
    if (h.kind == NodeKind::Free || h.generation != node.generation || h.released)
        return nullptr;
    return &h;
}

const AudioGraph::Handle* AudioGraph::live(AudioNode node) const
{
    return const_cast<AudioGraph*>(this)->live(node);
}

void AudioGraph::send(const Command& command)
{
    if (!m_commands.stage(command))
        m_batchFailed = true;
}

void AudioGraph::collect()
{
    std::uint16_t index = 0;
    while (m_ended.pop(index)) {
        m_handles[index].ended = true;
        if (m_handles[index].released)
            recycle(index);
    }
}

void AudioGraph::recycle(std::uint16_t index)
{
    Handle& h = m_handles[index];
    h.kind = NodeKind::Free;
    h.buffer.reset();
    m_free.push_back(index);
}

AudioNode AudioGraph::allocate(NodeKind kind, AudioNode target)
{
    collect();
    const Handle* parent = live(target);
    if (!parent || m_free.empty()) {
        m_batchFailed = true;
        return {};
    }
    assert((parent->kind == NodeKind::Gain || parent->kind == NodeKind::Destination) && "only gain stages mix");
    if (kind == NodeKind::Gain && parent->depth + 2 > MAX_DEPTH) {
        assert(false && "gain stages nested too deeply");
        m_batchFailed = true;
        return {};
    }
    const std::uint16_t index = m_free.back();
    m_free.pop_back();
    m_batchCreated.push_back(index);
    Handle& h = m_handles[index];
    h.kind = kind;
    h.generation += 1;
    h.depth = static_cast<std::uint8_t>(parent->depth + 1);
    h.released = false;
    h.ended = false;
    h.buffer.reset();
    return { index, h.generation };
}

AudioNode AudioGraph::createGain(AudioNode target, double gain)
{
    const AudioNode node = allocate(NodeKind::Gain, target);
    if (!node.valid())
        return node;
    m_handles[node.index].param.reset(gain);
    send(
        { .op = CommandOp::Create, .kind = NodeKind::Gain, .node = node.index, .target = target.index, .value = gain });
    return node;
}

AudioNode AudioGraph::createOscillator(Waveform waveform, AudioNode target, double frequency)
{
    const AudioNode node = allocate(NodeKind::Oscillator, target);
    if (!node.valid())
        return node;
    m_handles[node.index].param.reset(frequency);
    send({ .op = CommandOp::Create,
        .kind = NodeKind::Oscillator,
        .waveform = waveform,
        .node = node.index,
        .target = target.index,
        .value = frequency });
    return node;
}

AudioNode AudioGraph::createBufferSource(std::shared_ptr<const AudioBuffer> buffer, AudioNode target)
{
    assert(buffer && (buffer->channels == 1 || buffer->channels == 2));
    const AudioNode node = allocate(NodeKind::BufferSource, target);
    if (!node.valid())
        return node;
    m_handles[node.index].param.reset(0);
    m_handles[node.index].buffer = std::move(buffer);
    send({ .op = CommandOp::Create,
        .kind = NodeKind::BufferSource,
        .node = node.index,
        .target = target.index,
        .buffer = m_handles[node.index].buffer.get() });
    return node;
}

bool AudioGraph::automate(AudioNode node, AutomationKind kind, double value, double time)
{
    Handle* h = live(node);
    if (!h || (h->kind != NodeKind::Gain && h->kind != NodeKind::Oscillator))
        return false;
    if (kind != AutomationKind::Set && !h->param.hasEventAtOrBefore(time)) {
        const double now = currentTime();
        if (!automate(node, AutomationKind::Set, h->param.valueAt(now), std::min(now, time)))
            return false;
    }
    if (!h->param.insert({ kind, time, value }))
        return false;
    send({ .op = CommandOp::Automate, .automation = kind, .node = node.index, .time = time, .value = value });
    return true;
}

bool AudioGraph::setValueAtTime(AudioNode node, double value, double time)
{
    return automate(node, AutomationKind::Set, value, time);
}

bool AudioGraph::linearRampToValueAtTime(AudioNode node, double value, double time)
{
    return automate(node, AutomationKind::Linear, value, time);
}

bool AudioGraph::exponentialRampToValueAtTime(AudioNode node, double value, double time)
{
    return automate(node, AutomationKind::Exponential, value, time);
}

double AudioGraph::valueAt(AudioNode node, double time) const
{
    const Handle* h = live(node);
    return h ? h->param.valueAt(time) : 0.0;
}

bool AudioGraph::start(AudioNode node, double when)
{
    const Handle* h = live(node);
    if (!h || (h->kind != NodeKind::Oscillator && h->kind != NodeKind::BufferSource))
        return false;
    send({ .op = CommandOp::Start, .node = node.index, .time = when });
    return true;
}

bool AudioGraph::stop(AudioNode node, double when)
{
    const Handle* h = live(node);
    if (!h || (h->kind != NodeKind::Oscillator && h->kind != NodeKind::BufferSource))
        return false;
    send({ .op = CommandOp::Stop, .node = node.index, .time = when });
    return true;
}

void AudioGraph::release(AudioNode node)
{
    collect();
    Handle* h = live(node);
    if (!h || h->kind == NodeKind::Destination)
        return;
    h->released = true;
    if (h->ended)
        recycle(node.index); // the audio thread is already done with it
    else
        send({ .op = CommandOp::Release, .node = node.index });
}

bool AudioGraph::commit()
{
    if (m_batchFailed) {
        m_commands.discard();
        // The audio thread never heard of these nodes: they go straight back to the pool.
        for (std::uint16_t index : m_batchCreated)
            recycle(index);
        m_batchCreated.clear();
        m_batchFailed = false;
        return false;
    }
    m_commands.publish();
    m_batchCreated.clear();
    return true;
}

std::size_t AudioGraph::liveNodes()
{
    collect();
    return m_handles.size() - 1 - m_free.size();
}

// ---- audio thread ----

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
        if (voice.startFrame == NOT_STARTED)
            voice.startFrame = std::max(frameAtOrAfter(command.time, m_sampleRate), m_frame);
        break;
    case CommandOp::Stop:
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
    const double toPhase = 4294967296.0 / m_sampleRate;
    constexpr int FRACTION_BITS = 32 - WavetableBank::SIZE_LOG2;
    constexpr float FRACTION_SCALE = 1.0f / float(1u << FRACTION_BITS);
    float* samples = m_scratch.data();
    std::uint32_t phase = voice.phase;
    for (int k = a; k < b; ++k) {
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
    m_voices[voice.target].liveInputs -= 1;
    voice.kind = NodeKind::Free;
    voice.buffer = nullptr;
    // Cannot fail: the queue holds as many entries as there are nodes, and each node ends once per use.
    m_ended.push(index);
}

void AudioGraph::renderQuantum()
{
    Command command;
    while (m_commands.pop(command))
        apply(command);

    const std::int64_t blockEnd = m_frame + QUANTUM;
    for (std::size_t i = m_sources.size(); i-- > 0;) {
        const std::uint16_t index = m_sources[i];
        Voice& voice = m_voices[index];
        renderSource(index, voice);
        bool finished = false;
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
    const float gainTarget = m_muted.load(std::memory_order_relaxed) ? 0.0f : m_volume.load(std::memory_order_relaxed);
    if (m_frame == 0)
        m_outputGain = gainTarget; // a graph muted before it ever played starts silent, with no fade to hear
    for (int k = 0; k < QUANTUM; ++k) {
        const bool any = destination.inputChannels > 0;
        const float left = any ? in[k] : 0.0f;
        const float right = destination.inputChannels == 2 ? in[QUANTUM + k] : left;
        if (m_outputGain < gainTarget)
            m_outputGain = std::min(gainTarget, m_outputGain + m_outputGainStep);
        else if (m_outputGain > gainTarget)
            m_outputGain = std::max(gainTarget, m_outputGain - m_outputGainStep);
        m_block[std::size_t(k) * 2] = left * m_outputGain;
        m_block[std::size_t(k) * 2 + 1] = right * m_outputGain;
    }
    destination.inputChannels = 0;

    m_frame = blockEnd;
    m_clockFrame.store(m_frame, std::memory_order_release);
}

} // namespace zb
