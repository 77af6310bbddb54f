#pragma once

#include "platform/audio/audio_buffer.h"
#include "platform/audio/param_timeline.h"
#include "platform/audio/spsc_queue.h"
#include "platform/audio/wavetable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zb {

// A node of the graph as the scheduling side holds it. Stale after release(); a default one is no node.
struct AudioNode
{
    static constexpr std::uint16_t NONE = 0xFFFF;
    std::uint16_t index = NONE;
    std::uint32_t generation = 0;

    bool valid() const { return index != NONE; }
};

struct AudioGraphConfig
{
    int sampleRate = 48000; // Hz
    std::size_t nodeCapacity = 1024; // nodes alive at once, the destination included
    std::size_t commandCapacity = 8192; // scheduled operations waiting for the audio thread
};

// A small audio graph with the scheduling model of Web Audio: sources (band-limited oscillators, buffer sources)
// feed gain stages, which feed further gain stages or the stereo destination; every oscillator frequency and every
// gain is a ParamTimeline on the graph's own clock, and sources start and stop at exact frames.
//
// Two threads meet here. The scheduling thread (the game) creates nodes, automates them and commits; the audio
// thread calls render(). Commands travel through a lock-free queue and are applied at the start of each block of
// QUANTUM frames, a committed batch always whole. All nodes come from a pool allocated at construction, and
// finished nodes go back to the scheduling thread through a second queue, so the audio thread neither allocates,
// frees nor locks. Buffers are held by the scheduling side until the last voice reading them has ended.
//
// Lifetime: a source ends at its stop time, when its buffer runs out, or when it is released without ever being
// started; a gain stage ends once it is released and nothing feeds it any more. A node's index is reused only
// after it has ended and the scheduling side has released it.
class AudioGraph
{
public:
    static constexpr int QUANTUM = 128; // frames rendered per block
    static constexpr int CHANNELS = 2; // the destination is stereo; mono sources reach both sides equally
    static constexpr int MAX_DEPTH = 8; // gain stages between a source and the destination, plus one

    explicit AudioGraph(const AudioGraphConfig& config = {});
    AudioGraph(const AudioGraph&) = delete;
    AudioGraph& operator=(const AudioGraph&) = delete;

    // ---- scheduling thread ----

    // The audio clock: the time of the next frame the audio thread will render.
    double currentTime() const;
    int sampleRate() const { return m_sampleRate; }
    AudioNode destination() const { return m_destination; }

    // Nodes are connected to their target (a gain stage or the destination) when they are created. Each returns
    // no node when the pool is exhausted or target is stale; the pending batch then fails at commit().
    AudioNode createGain(AudioNode target, double gain = 1.0);
    AudioNode createOscillator(Waveform waveform, AudioNode target, double frequency = 440.0);
    AudioNode createBufferSource(std::shared_ptr<const AudioBuffer> buffer, AudioNode target);

    // Automation of a node's one parameter: the gain of a gain stage, the frequency (Hz) of an oscillator. A ramp
    // with no earlier event starts from the value at the current time. False for a stale node, a node without a
    // parameter or a full timeline.
    bool setValueAtTime(AudioNode node, double value, double time);
    bool linearRampToValueAtTime(AudioNode node, double value, double time);
    bool exponentialRampToValueAtTime(AudioNode node, double value, double time);

    // The parameter's value at time, from what has been scheduled: what the audio thread computes there.
    double valueAt(AudioNode node, double time) const;

    // A start in the past starts at once (a buffer then plays from its first frame); a later stop replaces an
    // earlier one unless the source has already ended.
    bool start(AudioNode node, double when);
    bool stop(AudioNode node, double when);

    // The scheduling side is done with the node: it may end (see above) and its index be reused.
    void release(AudioNode node);

    // Makes everything scheduled since the last commit visible to the audio thread at once. When something in the
    // batch failed (pool or queue full), the whole batch is dropped, its new nodes are returned to the pool, and
    // commit answers false.
    bool commit();

    // Nodes held by the scheduling side or still playing, the destination excluded.
    std::size_t liveNodes();

    // Silences what leaves the destination, fading over MUTE_FADE_SECONDS so it does not click. Everything else
    // goes on as before: the clock advances, sources play and end on time, so unmuting brings back exactly what
    // would have been heard at that moment. Any thread may call these.
    static constexpr double MUTE_FADE_SECONDS = 0.005;
    void setMuted(bool muted) { m_muted.store(muted, std::memory_order_relaxed); }
    bool muted() const { return m_muted.load(std::memory_order_relaxed); }
    // The output's level, 0 to 1 (the player's master volume), reached with the same short fade; 1 is the graph's
    // own level.
    void setVolume(float level) { m_volume.store(level, std::memory_order_relaxed); }
    float volume() const { return m_volume.load(std::memory_order_relaxed); }

    // ---- audio thread ----

    // Renders frames stereo frames, interleaved left, right, into out.
    void render(float* out, std::size_t frames);
    std::int64_t renderedFrames() const { return m_frame; }

private:
    enum class NodeKind : std::uint8_t { Free, Destination, Gain, Oscillator, BufferSource };
    enum class CommandOp : std::uint8_t { Create, Automate, Start, Stop, Release };

    struct Command
    {
        CommandOp op = CommandOp::Create;
        NodeKind kind = NodeKind::Free;
        Waveform waveform = Waveform::Sine;
        AutomationKind automation = AutomationKind::Set;
        std::uint16_t node = 0;
        std::uint16_t target = 0;
        double time = 0;
        double value = 0;
        const AudioBuffer* buffer = nullptr;
    };

    // What the scheduling thread knows of a node.
    struct Handle
    {
        std::uint32_t generation = 0;
        NodeKind kind = NodeKind::Free;
        std::uint8_t depth = 0;
        bool released = false;
        bool ended = false;
        ParamTimeline param;
        std::shared_ptr<const AudioBuffer> buffer;
    };

    // What the audio thread renders.
    struct Voice
    {
        NodeKind kind = NodeKind::Free;
        Waveform waveform = Waveform::Sine;
        std::uint8_t depth = 0;
        bool released = false;
        std::uint16_t target = 0;
        int liveInputs = 0;
        int inputChannels = 0; // 0 until something is mixed into it in the current block
        std::int64_t startFrame = NOT_STARTED;
        std::int64_t stopFrame = NEVER;
        std::uint32_t phase = 0; // cycle position, 2^32 per cycle
        const AudioBuffer* buffer = nullptr;
        ParamTimeline param;
    };

    static constexpr std::int64_t NOT_STARTED = -1;
    static constexpr std::int64_t NEVER = INT64_MAX;

    // scheduling thread
    Handle* live(AudioNode node);
    const Handle* live(AudioNode node) const;
    AudioNode allocate(NodeKind kind, AudioNode target);
    bool automate(AudioNode node, AutomationKind kind, double value, double time);
    void send(const Command& command);
    void collect();
    void recycle(std::uint16_t index);

    // audio thread
    void renderQuantum();
    void apply(const Command& command);
    void renderSource(std::uint16_t index, Voice& voice);
    void renderGain(std::uint16_t index, Voice& voice);
    void end(std::uint16_t index, Voice& voice);
    float* input(std::uint16_t index) { return m_inputs.data() + std::size_t(index) * CHANNELS * QUANTUM; }
    // The input block of a node, zeroed when nothing has been mixed into it yet in this block, widened to stereo
    // when asked for two channels.
    float* prepareInput(std::uint16_t index, int channels);

    int m_sampleRate;
    AudioNode m_destination;

    // scheduling thread
    std::vector<Handle> m_handles;
    std::vector<std::uint16_t> m_free;
    std::vector<std::uint16_t> m_batchCreated;
    bool m_batchFailed = false;

    // shared
    SpscQueue<Command> m_commands;
    SpscQueue<std::uint16_t> m_ended;
    std::atomic<std::int64_t> m_clockFrame { 0 };
    std::atomic<bool> m_muted { false };
    std::atomic<float> m_volume { 1.0f };

    // audio thread
    std::vector<Voice> m_voices;
    std::vector<float> m_inputs; // per node: CHANNELS planes of QUANTUM frames
    std::vector<std::uint16_t> m_sources; // sources that have not ended
    std::vector<std::vector<std::uint16_t>> m_gainsByDepth; // gain stages that have not ended
    std::vector<float> m_values; // one block of parameter values
    std::vector<float> m_scratch; // one block of a source's output
    std::vector<float> m_block; // the last rendered block, interleaved
    int m_blockRead = QUANTUM; // frames of m_block already handed out
    std::int64_t m_frame = 0; // first frame of the next block
    float m_outputGain = 1.0f; // follows m_muted, MUTE_FADE_SECONDS from one end to the other
    float m_outputGainStep; // per frame, so a fade takes MUTE_FADE_SECONDS
};

} // namespace zb
