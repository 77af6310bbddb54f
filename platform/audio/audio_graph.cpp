/*
 * Scheduling-thread half of the audio graph. A Handle mirrors each pool slot (kind, generation,
 * depth, released/ended flags, parameter automation), so nodes can be checked and parameter values
 * computed here. Each change is staged as a Command. commit publishes the batch, or, after any
 * failed step, discards it and returns the batch's new nodes to the pool. Ended slots come back
 * through m_ended, and collect recycles those that are both ended and released. A generation in
 * each AudioNode makes a handle to a reused slot stale.
 */
#include "platform/audio/audio_graph.h"

#include <algorithm>
#include <cassert>
#include <utility>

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
    // Slot 0 is the destination, so at least one other slot is needed, and every index must stay
    // below AudioNode::NONE.
    assert(config.nodeCapacity >= 2 && config.nodeCapacity < AudioNode::NONE);
    // Every list the audio thread appends to is sized for the whole pool now, so it never grows later.
    m_sources.reserve(config.nodeCapacity);
    for (auto& list : m_gainsByDepth)
        list.reserve(config.nodeCapacity);
    m_batchCreated.reserve(config.nodeCapacity);
    m_free.reserve(config.nodeCapacity);
    // With capacity 4, m_free holds {3, 2, 1}, so the first allocation takes 1. Slot 0 never
    // enters the list.
    for (std::size_t i = config.nodeCapacity; i-- > 1;)
        m_free.push_back(static_cast<std::uint16_t>(i));

    // Generation 1 makes {0, 1} a live handle; release ignores the destination.
    m_handles[0].kind = NodeKind::Destination;
    m_handles[0].generation = 1;
    m_voices[0].kind = NodeKind::Destination;
    m_destination = { 0, 1 };
}

// ---- scheduling thread (the audio thread's half is audio_graph_render.cpp) ----

double AudioGraph::currentTime() const
{
    // Frames played over the rate: 96000 frames at 48000 Hz give 2.0 s.
    return static_cast<double>(m_clockFrame.load(std::memory_order_acquire)) / m_sampleRate;
}

AudioGraph::Handle* AudioGraph::live(AudioNode node)
{
    if (!node.valid() || node.index >= m_handles.size())
        return nullptr;
    Handle& h = m_handles[node.index];
    // A released node is already dead here, so no command can reach it between release and
    // recycle.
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
    // One refused command fails the whole batch; commit then discards it.
    if (!m_commands.stage(command))
        m_batchFailed = true;
}

void AudioGraph::collect()
{
    std::uint16_t index = 0;
    // A slot is recycled only once it is both ended and released; otherwise the ended flag lets a
    // later release recycle it at once.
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
    // Folding in ended voices first makes their slots available to this allocation.
    collect();
    const Handle* parent = live(target);
    if (!parent || m_free.empty()) {
        m_batchFailed = true;
        return {};
    }
    assert((parent->kind == NodeKind::Gain || parent->kind == NodeKind::Destination) && "only gain stages mix");
    // The new gain gets depth parent+1, and its own children get parent+2, which must not pass
    // MAX_DEPTH. If MAX_DEPTH were 4, a parent at depth 3 would be refused.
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
    // Bumping the generation makes every older handle to this slot stale.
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
    // The mirror starts at the initial value, so valueAt answers before any automation.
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
    // The handle's shared_ptr keeps the buffer alive while the command carries only the raw
    // pointer; recycle drops it.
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
    // A ramp needs a starting point. With gain 1.0, now 2.0 s and a ramp to 0 at 3.0 s, a Set of
    // 1.0 at 2.0 s goes in first.
    if (kind != AutomationKind::Set && !h->param.hasEventAtOrBefore(time)) {
        const double now = currentTime();
        if (!automate(node, AutomationKind::Set, h->param.valueAt(now), std::min(now, time)))
            return false;
    }
    if (!h->param.insert({ kind, time, value }))
        return false;
    // Only events the mirror accepted are sent, so both timelines hold the same events.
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
    // A stale or released node reads as 0.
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
    // Otherwise the audio thread reports the end through m_ended, and collect recycles the slot
    // then.
    if (h->ended)
        recycle(node.index); // the audio thread is already done with it
    else
        send({ .op = CommandOp::Release, .node = node.index });
}

bool AudioGraph::commit()
{
    // Created nodes already hold handles and generations, so those handles now read as dead.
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
    // One slot is the destination: with 8 slots and 5 free, 2 nodes are live.
    return m_handles.size() - 1 - m_free.size();
}

} // namespace zb
