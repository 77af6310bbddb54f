#pragma once

#include "game/core/sound_player.h"
#include "platform/audio/param_timeline.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

// Every sound effect as data: the voices each operation builds, with their waveforms, start and stop times and the
// automation of frequency and gain. Times are seconds after the moment the sound was asked for, frequencies Hz,
// gains linear factors before the master gain. The engine turns a row into graph nodes and nothing else.

namespace zb::recipes {

enum class Source : std::uint8_t {
    Sine,
    Square,
    Sawtooth,
    Triangle,
    Noise, // a fresh buffer of uniform noise in [-1, 1), noiseLength long, played once
    SameNoise, // the buffer of the sound's previous Noise voice, played again from its first sample
};

struct Step
{
    AutomationKind kind = AutomationKind::Set;
    double value = 0;
    double time = 0; // s after the sound's start (in a note template: after the note's start)
    bool atSoundStart = false; // in a note template: time counts from the sound's start, not the note's
};

constexpr Step set(double value, double time)
{
    return { AutomationKind::Set, value, time };
}
constexpr Step linear(double value, double time)
{
    return { AutomationKind::Linear, value, time };
}
constexpr Step expo(double value, double time)
{
    return { AutomationKind::Exponential, value, time };
}

struct Envelope
{
    static constexpr std::size_t CAPACITY = 4;
    std::array<Step, CAPACITY> steps {};
    std::size_t count = 0;

    constexpr Envelope() = default;
    constexpr Envelope(std::initializer_list<Step> list)
    {
        for (const Step& s : list)
            steps[count++] = s; // more than CAPACITY steps does not compile in a constant expression
    }
    constexpr std::span<const Step> view() const { return { steps.data(), count }; }
};

struct Voice
{
    Source source = Source::Square;
    double start = 0; // s
    double stop = 0; // s
    double noiseLength = 0; // s, Noise only
    Envelope frequency; // Hz; empty for noise
    Envelope gain;
};

// A run of notes, one voice each: note k starts at s = k * step and stops at s + length.
struct NoteSequence
{
    double step = 0; // s between note starts
    double length = 0; // s from a note's start to its stop
    Envelope frequency; // values are factors of the note's frequency, times after s
    Envelope gain; // times after s
    std::size_t sawtoothFrom = SIZE_MAX; // notes from this index on are sawtooth, the others square
};

template <std::size_t N> constexpr std::array<Voice, N> notes(const std::array<double, N>& hz, const NoteSequence& seq)
{
    std::array<Voice, N> voices {};
    for (std::size_t k = 0; k < N; ++k) {
        const double s = static_cast<double>(k) * seq.step;
        Voice& v = voices[k];
        v.source = k >= seq.sawtoothFrom ? Source::Sawtooth : Source::Square;
        v.start = s;
        v.stop = s + seq.length;
        for (const Step& f : seq.frequency.view())
            v.frequency.steps[v.frequency.count++] = { f.kind, f.value * hz[k], f.time + s };
        for (const Step& g : seq.gain.view())
            v.gain.steps[v.gain.count++] = { g.kind, g.value, g.atSoundStart ? g.time : g.time + s };
    }
    return voices;
}

template <std::size_t A, std::size_t B>
constexpr std::array<Voice, A + B> join(const std::array<Voice, A>& a, const std::array<Voice, B>& b)
{
    std::array<Voice, A + B> out {};
    for (std::size_t i = 0; i < A; ++i)
        out[i] = a[i];
    for (std::size_t i = 0; i < B; ++i)
        out[A + i] = b[i];
    return out;
}

// Oscillator voice whose frequency is set at its start and held.
constexpr Voice tone(Source source, double start, double stop, double hz, Envelope gain)
{
    return { source, start, stop, 0, { set(hz, start) }, gain };
}

inline constexpr Envelope NOTE_PITCH = { set(1, 0) };

// ---- single sounds ----

inline constexpr std::array<Voice, 1> FIRE = { {
    { Source::Square, 0, 0.1, 0, { set(1200, 0), expo(200, 0.08) }, { set(0.18, 0), expo(0.001, 0.1) } },
} };

inline constexpr std::array<Voice, 2> ENEMY_HIT = { {
    { Source::Square, 0, 0.08, 0, { set(1800, 0), expo(600, 0.06) }, { set(0.14, 0), expo(0.001, 0.08) } },
    { Source::Triangle, 0, 0.06, 0, { set(2400, 0), expo(800, 0.05) }, { set(0.08, 0), expo(0.001, 0.06) } },
} };

inline constexpr std::array<Voice, 2> EXPLOSION = { {
    { Source::Noise, 0, 0.12, 0.12, {}, { set(0.22, 0), linear(0, 0.12) } },
    { Source::Square, 0, 0.1, 0, { set(600, 0), expo(60, 0.1) }, { set(0.18, 0), linear(0, 0.1) } },
} };

inline constexpr std::array<Voice, 4> PLAYER_DEATH = { {
    { Source::Noise, 0, 0.4, 0.4, {}, { set(0.5, 0), linear(0, 0.4) } },
    { Source::SameNoise, 0.08, 0.5, 0, {}, { set(0.4, 0.08), linear(0, 0.5) } },
    { Source::Square, 0, 0.5, 0, { set(400, 0), expo(25, 0.5) }, { set(0.4, 0), linear(0, 0.5) } },
    { Source::Square, 0.1, 0.6, 0, { set(200, 0.1), expo(15, 0.6) }, { set(0.35, 0.1), linear(0, 0.6) } },
} };

inline constexpr std::array<Voice, 1> ENEMY_FIRE = { {
    { Source::Square, 0, 0.06, 0, { set(400, 0), expo(150, 0.06) }, { set(0.08, 0), expo(0.001, 0.06) } },
} };

inline constexpr std::array<Voice, 1> DIVE = { {
    { Source::Sawtooth, 0, 0.35, 0, { set(600, 0), expo(80, 0.35) }, { set(0.06, 0), expo(0.001, 0.35) } },
} };

inline constexpr std::array<Voice, 1> SELECT = { {
    { Source::Square, 0, 0.12, 0, { set(660, 0), set(880, 0.05) }, { set(0.15, 0), expo(0.001, 0.12) } },
} };

inline constexpr std::array<Voice, 1> CHALLENGE_RESULT = { {
    { Source::Square, 0, 0.15, 0, { set(550, 0), set(770, 0.06) }, { set(0.12, 0), expo(0.001, 0.15) } },
} };

inline constexpr std::array<Voice, 1> TALLY_BLIP = { {
    { Source::Square, 0, 0.06, 0, { set(880, 0), set(1100, 0.02) }, { set(0.1, 0), expo(0.001, 0.06) } },
} };

inline constexpr std::array<Voice, 2> DEFLECT = { {
    { Source::Triangle, 0, 0.1, 0, { set(3200, 0), expo(1200, 0.08) }, { set(0.16, 0), expo(0.001, 0.1) } },
    { Source::Sine, 0, 0.12, 0, { set(4800, 0), expo(2000, 0.12) }, { set(0.06, 0), expo(0.001, 0.12) } },
} };

inline constexpr std::array<Voice, 2> UFO_KILL = { {
    { Source::Square, 0, 0.2, 0, { set(1800, 0), expo(200, 0.15) }, { set(0.2, 0), expo(0.001, 0.2) } },
    { Source::Noise, 0, 0.1, 0.1, {}, { set(0.18, 0), linear(0, 0.1) } },
} };

inline constexpr Envelope SHIMMER_GAIN = { set(0, 0), linear(0.06, 0.05), expo(0.001, 0.5) };
inline constexpr std::array<Voice, 5> TIME_FREEZE = { {
    { Source::Sine, 0, 0.4, 0, { set(40, 0), expo(20, 0.4) }, { set(0.35, 0), linear(0, 0.4) } },
    { Source::Sine, 0, 0.5, 0, { set(2400, 0), expo(2400 * 0.6, 0.5) }, SHIMMER_GAIN },
    { Source::Sine, 0, 0.5, 0, { set(3200, 0), expo(3200 * 0.6, 0.5) }, SHIMMER_GAIN },
    { Source::Sine, 0, 0.5, 0, { set(4000, 0), expo(4000 * 0.6, 0.5) }, SHIMMER_GAIN },
    { Source::Noise, 0, 0.08, 0.08, {}, { set(0.15, 0), linear(0, 0.08) } },
} };

inline constexpr std::array<Voice, 1> TITLE_PULSE = { {
    tone(Source::Sine, 0, 0.3, 55, { set(0.2, 0), linear(0.2, 0.05), expo(0.001, 0.3) }),
} };

// ---- note sequences ----

inline constexpr auto WAVE_START = notes<5>(
    { 330, 440, 550, 660, 880 }, { 0.08, 0.15, NOTE_PITCH, { set(0, 0), linear(0.15, 0.02), expo(0.001, 0.15) } });

inline constexpr auto CAPTURE
    = notes<5>({ 880, 660, 440, 330, 220 }, { 0.1, 0.15, NOTE_PITCH, { set(0.14, 0), expo(0.001, 0.15) } });

inline constexpr auto RESCUE
    = notes<6>({ 330, 440, 550, 660, 880, 1100 }, { 0.07, 0.18, NOTE_PITCH, { set(0.12, 0), expo(0.001, 0.18) } });

inline constexpr auto POWER_UP
    = notes<4>({ 600, 800, 1000, 1200 }, { 0.05, 0.12, NOTE_PITCH, { set(0.14, 0), expo(0.001, 0.12) } });

inline constexpr auto CHALLENGE_START
    = join(notes<7>({ 220, 330, 440, 550, 660, 880, 1100 },
               { 0.1, 0.25, { set(1, 0), set(1.01, 0.05) }, { set(0, 0), linear(0.14, 0.03), expo(0.001, 0.25) } }),
        std::array<Voice, 1> { tone(Source::Sine, 0, 0.8, 55, { set(0.3, 0), expo(0.001, 0.8) }) });

// An A major chord with a rising sweep.
inline constexpr Envelope CHORD_A_GAIN = { set(0.12, 0), linear(0.12, 0.3), expo(0.001, 0.8) };
inline constexpr std::array<Voice, 5> CHALLENGE_PERFECT = { {
    tone(Source::Square, 0, 0.8, 440, CHORD_A_GAIN),
    tone(Source::Square, 0, 0.8, 554, CHORD_A_GAIN),
    tone(Source::Sawtooth, 0, 0.8, 659, CHORD_A_GAIN),
    tone(Source::Sawtooth, 0, 0.8, 880, CHORD_A_GAIN),
    { Source::Sawtooth, 0.2, 0.8, 0, { set(880, 0.2), expo(3000, 0.7) },
        { set(0, 0.2), linear(0.06, 0.3), expo(0.001, 0.8) } },
} };

// An E major chord.
inline constexpr Envelope CHORD_E_GAIN = { set(0.1, 0), linear(0.1, 0.2), expo(0.001, 0.6) };
inline constexpr std::array<Voice, 4> DUAL_FIGHTER = { {
    tone(Source::Square, 0, 0.6, 330, CHORD_E_GAIN),
    tone(Source::Square, 0, 0.6, 415, CHORD_E_GAIN),
    tone(Source::Sawtooth, 0, 0.6, 494, CHORD_E_GAIN),
    tone(Source::Sawtooth, 0, 0.6, 660, CHORD_E_GAIN),
} };

// A C major arpeggio over two octaves, then a held high third.
inline constexpr Envelope HIGH_THIRD_GAIN = { set(0.08, 0.3), expo(0.001, 0.7) };
inline constexpr auto EXTRA_LIFE
    = join(notes<6>({ 523, 659, 784, 1047, 1319, 1568 },
               { 0.06, 0.2, NOTE_PITCH, { set(0, 0), linear(0.14, 0.02), expo(0.001, 0.2) }, 3 }),
        std::array<Voice, 2> {
            tone(Source::Sawtooth, 0.3, 0.7, 1047, HIGH_THIRD_GAIN),
            tone(Source::Sawtooth, 0.3, 0.7, 1319, HIGH_THIRD_GAIN),
        });

// A descending D minor scale from D5 to D4 over a beating drone, 2 s in all.
inline constexpr Envelope DRONE_GAIN = { set(0.04, 0), set(0.08, 0.5), set(0.08, 1.2), expo(0.001, 2) };
inline constexpr auto TRACTOR_BEAM
    = join(notes<8>({ 587, 523, 466, 440, 392, 349, 330, 294 },
               { 0.18, 0.18, NOTE_PITCH,
                   { { AutomationKind::Set, 0, 0, true }, set(0.15, 0), set(0.12, 0.126), expo(0.001, 0.18) } }),
        std::array<Voice, 2> {
            Voice { Source::Sawtooth, 0, 2, 0, { set(140, 0), linear(140 * 0.8, 2) }, DRONE_GAIN },
            Voice { Source::Sawtooth, 0, 2, 0, { set(145, 0), linear(145 * 0.8, 2) }, DRONE_GAIN },
        });

// The voices of a sound, in the order the engine builds them.
constexpr std::span<const Voice> recipe(Sound sound)
{
    switch (sound) {
    case Sound::Fire:
        return FIRE;
    case Sound::EnemyHit:
        return ENEMY_HIT;
    case Sound::Explosion:
        return EXPLOSION;
    case Sound::PlayerDeath:
        return PLAYER_DEATH;
    case Sound::EnemyFire:
        return ENEMY_FIRE;
    case Sound::WaveStart:
        return WAVE_START;
    case Sound::Dive:
        return DIVE;
    case Sound::Select:
        return SELECT;
    case Sound::ChallengeStart:
        return CHALLENGE_START;
    case Sound::ChallengePerfect:
        return CHALLENGE_PERFECT;
    case Sound::ChallengeResult:
        return CHALLENGE_RESULT;
    case Sound::TractorBeam:
        return TRACTOR_BEAM;
    case Sound::Capture:
        return CAPTURE;
    case Sound::Rescue:
        return RESCUE;
    case Sound::DualFighter:
        return DUAL_FIGHTER;
    case Sound::Deflect:
        return DEFLECT;
    case Sound::ExtraLife:
        return EXTRA_LIFE;
    case Sound::TallyBlip:
        return TALLY_BLIP;
    case Sound::UfoKill:
        return UFO_KILL;
    case Sound::TimeFreeze:
        return TIME_FREEZE;
    case Sound::PowerUp:
        return POWER_UP;
    case Sound::TitlePulse:
        return TITLE_PULSE;
    }
    return {};
}

// The bonus saucer's hum: two sines 6 Hz apart, so they beat, through one shared gain stage, with no stop time.
inline constexpr std::array<double, 2> UFO_HUM_HZ = { 300, 306 };
inline constexpr double UFO_HUM_GAIN = 0.06;
inline constexpr double UFO_HUM_FADE = 0.1; // s from stop() to silence
inline constexpr double UFO_HUM_FLOOR = 0.001; // gain at the end of the fade

inline constexpr double MASTER_GAIN = 0.4;
inline constexpr double INTRO_VOLUME = 0.12;

} // namespace zb::recipes
