/*
 * Turns each requested sound into short-lived audio graph nodes scheduled on the graph's clock.
 * play reads the sound's recipe and builds one voice at a time: a gain stage under the master
 * gain, then an oscillator or noise buffer feeding it. Each voice is started and stopped at
 * offsets from the current audio time, its handles are released, and one commit sends the batch.
 * _ensureCtx must succeed before any node is made, and it opens the output lazily. The intro music
 * is decoded, either at once or on a background thread, and resampled to the graph's rate; a
 * pending background result is collected only when the music is first wanted.
 */
#include "game/front/sound_engine.h"

#include "game/front/sound_engine_recipes.h"
#include "platform/audio/mp3_decoder.h"
#include "platform/base/random.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <optional>

namespace zb {

namespace {

// Default log sink; the precision argument bounds the print to the view's size, so a view without
// a terminating NUL prints correctly.
void logToStderr(std::string_view line)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// Noise and SameNoise are not oscillators and fall through to Sine; play never asks for them here,
// because its noise cases build buffer sources.
Waveform waveformOf(recipes::Source source)
{
    switch (source) {
    case recipes::Source::Sine:
        return Waveform::Sine;
    case recipes::Source::Square:
        return Waveform::Square;
    case recipes::Source::Sawtooth:
        return Waveform::Sawtooth;
    case recipes::Source::Triangle:
        return Waveform::Triangle;
    case recipes::Source::Noise:
    case recipes::Source::SameNoise:
        break;
    }
    return Waveform::Sine;
}

// Step times count from the sound's start, and adding t0 moves them onto the audio clock. For
// example, FIRE's gain {set 0.18 at 0, expo 0.001 at 0.1} with t0 = 5 sets 0.18 at 5.0 and ramps
// to 0.001 by 5.1. Steps are applied in the order the envelope stores them.
void automate(AudioGraph& graph, AudioNode node, const recipes::Envelope& envelope, double t0)
{
    for (const recipes::Step& step : envelope.view()) {
        const double time = t0 + step.time;
        switch (step.kind) {
        case AutomationKind::Set:
            graph.setValueAtTime(node, step.value, time);
            break;
        case AutomationKind::Linear:
            graph.linearRampToValueAtTime(node, step.value, time);
            break;
        case AutomationKind::Exponential:
            graph.exponentialRampToValueAtTime(node, step.value, time);
            break;
        }
    }
}

// The saucer's hum: it owns its three nodes until stop() lets them fade and go.
class UfoHum final : public HeldSound
{
public:
    // commit is called once at the end of stop(), so the fade and the stop times reach the graph
    // together.
    UfoHum(AudioGraph& graph, AudioNode gain, AudioNode low, AudioNode high, std::function<void()> commit)
        : m_graph(graph)
        , m_gain(gain)
        , m_low(low)
        , m_high(high)
        , m_commit(std::move(commit))
    {
    }
    // A hum destroyed without stop() is still faded and its nodes are still released.
    ~UfoHum() override { stop(); }

    void stop() override
    {
        // stop() can run both explicitly and from the destructor; the flag keeps the nodes from
        // being rescheduled and released twice.
        if (m_stopped)
            return;
        m_stopped = true;
        // Fade from wherever the gain is now rather than cut, so the hum ends without a click.
        const double t1 = m_graph.currentTime();
        const double end = t1 + recipes::UFO_HUM_FADE;
        // Pins the present gain as the ramp's starting point at t1.
        m_graph.setValueAtTime(m_gain, m_graph.valueAt(m_gain, t1), t1);
        // The ramp ends at a small positive floor rather than zero; the oscillators are stopped at
        // that same moment, 0.1 s later.
        m_graph.exponentialRampToValueAtTime(m_gain, recipes::UFO_HUM_FLOOR, end);
        m_graph.stop(m_low, end);
        m_graph.stop(m_high, end);
        // The handles are not used again after this, so they are released right after scheduling.
        m_graph.release(m_low);
        m_graph.release(m_high);
        m_graph.release(m_gain);
        m_commit();
    }

private:
    AudioGraph& m_graph;
    AudioNode m_gain;
    AudioNode m_low;
    AudioNode m_high;
    std::function<void()> m_commit;
    bool m_stopped = false;
};

} // namespace

// An empty sink is replaced by the stderr writer, so m_log can always be called.
SoundEngine::SoundEngine(AudioGraph& graph, AudioOutput& output, Random& random, LogSink log)
    : m_graph(graph)
    , m_output(output)
    , m_random(random)
    , m_log(log ? std::move(log) : LogSink(logToStderr))
{
}

// Stops and releases a playing intro before the engine goes.
SoundEngine::~SoundEngine()
{
    stopIntro();
}

void SoundEngine::init()
{
    if (m_initialized)
        return;
    std::string error;
    // On failure m_initialized stays false, so the next sound calls init() again.
    if (!m_output.start(&error)) {
        // Every sound retries, so a device that appears later is picked up; saying so once is enough. One still
        // opening is not unavailable: the sounds until it opens are not heard.
        if (m_output.starting())
            return;
        // The flag limits the warning to one, however many sounds retry.
        if (!m_warnedUnavailable)
            m_log("[SOUND] Web Audio not available");
        m_warnedUnavailable = true;
        return;
    }
    // The master level includes any effects level already set; for example, setLevels(0.5, …)
    // before init gives 0.4 × 0.5 = 0.2.
    m_masterGain = m_graph.createGain(m_graph.destination(), recipes::MASTER_GAIN * m_effectsLevel);
    // On failure the gain handle is cleared and the engine stays uninitialised, so it tries again
    // later.
    if (!m_graph.commit() || !m_masterGain.valid()) {
        m_log("[SOUND] cannot create the master gain");
        m_masterGain = {};
        return;
    }
    m_initialized = true;
}

// Every play path calls this first; on false it returns without touching the graph.
bool SoundEngine::_ensureCtx()
{
    if (!m_initialized)
        init();
    if (!m_initialized)
        return false;
    if (m_output.suspended())
        m_output.resume();
    return true;
}

void SoundEngine::commit()
{
    // After the first failed commit is logged, later dropped sounds go silently.
    if (!m_graph.commit() && !m_warnedDropped) {
        m_log("[SOUND] sounds dropped: the audio thread is not keeping up");
        m_warnedDropped = true;
    }
}

void SoundEngine::play(Sound sound)
{
    if (!_ensureCtx())
        return;
    // Every voice of the sound shares t0, so recipe offsets such as PLAYER_DEATH's 0.08 s keep
    // their spacing.
    const double t0 = m_graph.currentTime();
    const double rate = m_graph.sampleRate();
    // Holds the most recent Noise buffer so that a following SameNoise voice can replay it.
    std::shared_ptr<AudioBuffer> lastNoise;
    for (const recipes::Voice& voice : recipes::recipe(sound)) {
        const AudioNode gain = m_graph.createGain(m_masterGain);
        automate(m_graph, gain, voice.gain, t0);

        AudioNode source;
        switch (voice.source) {
        case recipes::Source::Noise: {
            auto noise = std::make_shared<AudioBuffer>();
            noise->channels = 1;
            noise->sampleRate = m_graph.sampleRate();
            // At 44100 Hz, UFO_KILL's 0.1 s of noise is floor(4410) = 4410 mono frames.
            noise->frames = static_cast<std::size_t>(std::floor(rate * voice.noiseLength));
            noise->samples.resize(noise->frames);
            for (float& sample : noise->samples)
                sample = static_cast<float>(m_random.next() * 2.0 - 1.0);
            // Keeps a reference before the buffer is moved into the source.
            lastNoise = noise;
            source = m_graph.createBufferSource(std::move(noise), gain);
            break;
        }
        case recipes::Source::SameNoise:
            assert(lastNoise && "a SameNoise voice follows a Noise voice");
            // Replays the same buffer from its first sample, as PLAYER_DEATH's second voice does
            // 0.08 s after the first.
            source = m_graph.createBufferSource(lastNoise, gain);
            break;
        case recipes::Source::Sine:
        case recipes::Source::Square:
        case recipes::Source::Sawtooth:
        case recipes::Source::Triangle:
            source = m_graph.createOscillator(waveformOf(voice.source), gain);
            // Only oscillators get a frequency envelope; noise voices carry an empty one.
            automate(m_graph, source, voice.frequency, t0);
            break;
        }
        m_graph.start(source, t0 + voice.start);
        m_graph.stop(source, t0 + voice.stop);
        // One-shot voices are released right after scheduling; the engine keeps no handle to them.
        m_graph.release(source);
        m_graph.release(gain);
    }
    // A single commit per sound, whatever its number of voices.
    commit();
}

std::unique_ptr<HeldSound> SoundEngine::playUfoFlying()
{
    // A silent handle lets the caller call stop() whatever happened.
    if (!_ensureCtx())
        return std::make_unique<SilentHeldSound>();
    const double t0 = m_graph.currentTime();
    const AudioNode gain = m_graph.createGain(m_masterGain, recipes::UFO_HUM_GAIN);
    m_graph.setValueAtTime(gain, recipes::UFO_HUM_GAIN, t0);
    AudioNode oscillators[2];
    // Two sines at 300 and 306 Hz, which beat 6 times a second.
    for (std::size_t i = 0; i < 2; ++i) {
        oscillators[i] = m_graph.createOscillator(Waveform::Sine, gain, recipes::UFO_HUM_HZ[i]);
        m_graph.setValueAtTime(oscillators[i], recipes::UFO_HUM_HZ[i], t0);
        // No stop time is set; the hum runs until UfoHum::stop.
        m_graph.start(oscillators[i], t0);
    }
    if (!m_graph.commit()) {
        m_log("[SOUND] the saucer hum could not be scheduled");
        return std::make_unique<SilentHeldSound>();
    }
    // The handle's commit callback captures the engine, which is why the engine must outlive the
    // handle.
    return std::make_unique<UfoHum>(m_graph, gain, oscillators[0], oscillators[1], [this] { commit(); });
}

bool SoundEngine::loadIntro(std::span<const std::uint8_t> mp3, std::string* error)
{
    // Dropping a pending background decode means takeDecodedIntro cannot later overwrite this
    // music.
    m_decodingIntro = {}; // the latest music given wins
    std::string reason;
    std::optional<Mp3Audio> decoded = decodeMp3(mp3, &reason);
    if (!decoded) {
        m_log("[SOUND] intro music unusable: " + reason);
        if (error)
            *error = reason;
        return false;
    }
    // Resampling happens once at load, so playIntro plays the buffer as it is.
    m_intro = std::make_shared<const AudioBuffer>(resampleLinear(decoded->buffer, m_graph.sampleRate()));
    return true;
}

void SoundEngine::loadIntroInBackground(std::vector<std::uint8_t> mp3)
{
    // The worker gets its own copy of the data and of the sample rate taken now, and touches no
    // engine state.
    m_decodingIntro = BackgroundResult<DecodedIntro>::start([mp3 = std::move(mp3), rate = m_graph.sampleRate()] {
        DecodedIntro intro;
        if (std::optional<Mp3Audio> decoded = decodeMp3(mp3, &intro.error))
            intro.music = std::make_shared<const AudioBuffer>(resampleLinear(decoded->buffer, rate));
        return intro;
    });
}

// Does nothing unless a background decode was started. A failed decode is logged and keeps any
// previous music.
void SoundEngine::takeDecodedIntro()
{
    if (!m_decodingIntro.started())
        return;
    DecodedIntro intro = m_decodingIntro.take();
    if (intro.music)
        m_intro = std::move(intro.music);
    else
        m_log("[SOUND] intro music unusable: " + intro.error);
}

bool SoundEngine::introLoaded()
{
    takeDecodedIntro();
    return m_intro != nullptr;
}

bool SoundEngine::loadIntroFile(const std::string& path, std::string* error)
{
    m_decodingIntro = {}; // the latest music given wins
    std::string reason;
    std::optional<Mp3Audio> decoded = decodeMp3File(path, &reason);
    if (!decoded) {
        m_log("[SOUND] intro music unusable: " + reason);
        if (error)
            *error = reason;
        return false;
    }
    m_intro = std::make_shared<const AudioBuffer>(resampleLinear(decoded->buffer, m_graph.sampleRate()));
    return true;
}

void SoundEngine::setIntro(const AudioBuffer& decoded)
{
    m_decodingIntro = {}; // the latest music given wins
    m_intro = std::make_shared<const AudioBuffer>(resampleLinear(decoded, m_graph.sampleRate()));
}

void SoundEngine::playIntro()
{
    // Collects a finished background decode first, so music loaded in the background can play.
    takeDecodedIntro();
    if (!m_intro || !_ensureCtx())
        return;
    // Restarts rather than layers the intro.
    stopIntro();
    const double t0 = m_graph.currentTime();
    // The music has its own volume stage straight into the output: the master gain is for the effects.
    const AudioNode volume = m_graph.createGain(m_graph.destination(), recipes::INTRO_VOLUME * m_musicLevel);
    const AudioNode source = m_graph.createBufferSource(m_intro, volume);
    m_graph.start(source, t0);
    // The volume stage is kept until the intro is stopped, so a change of the music level reaches it.
    if (m_graph.commit()) {
        // The handles are kept only when the commit succeeded, so stopIntro and setLevels act only
        // on an intro the graph accepted.
        m_introSource = source;
        m_introVolume = volume;
    }
}

void SoundEngine::setLevels(double effects, double music)
{
    // The levels are stored even before init, so init and playIntro pick them up later.
    m_effectsLevel = effects;
    m_musicLevel = music;
    const double now = m_graph.currentTime();
    if (m_masterGain.valid())
        m_graph.setValueAtTime(m_masterGain, recipes::MASTER_GAIN * effects, now);
    // The music stage is adjusted only while the intro plays; otherwise the next playIntro applies
    // m_musicLevel itself.
    if (m_introSource.valid() && m_introVolume.valid())
        m_graph.setValueAtTime(m_introVolume, recipes::INTRO_VOLUME * music, now);
    m_graph.commit();
}

void SoundEngine::stopIntro()
{
    // Nothing to stop when no intro is playing.
    if (!m_introSource.valid())
        return;
    // Stops at the current audio time, with no fade.
    m_graph.stop(m_introSource, m_graph.currentTime());
    m_graph.release(m_introSource);
    m_introSource = {};
    if (m_introVolume.valid())
        m_graph.release(m_introVolume);
    m_introVolume = {};
    commit();
}

} // namespace zb
