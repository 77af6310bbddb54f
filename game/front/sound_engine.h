#pragma once

#include "game/core/sound_player.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/background.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

class Random;

// The game's synthesiser: every play operation builds a few short-lived voices from its recipe (oscillators or
// noise bursts, each through its own gain stage into the master gain), schedules them on the audio clock and
// returns at once. The only recorded sound is the intro music, played from a decoded buffer beside the master gain.
//
// The engine opens its output lazily: init() (the first user gesture, or the first sound) starts it; when that
// fails the engine warns once with "Web Audio not available", stays silent, and tries again at the next sound.
//
// One thread (the game's) calls everything here; the graph is rendered on the output's thread.
class SoundEngine final : public SoundPlayer
{
public:
    using LogSink = std::function<void(std::string_view line)>;

    // graph, output and random must outlive the engine and every handle it returns. random draws the noise.
    SoundEngine(AudioGraph& graph, AudioOutput& output, Random& random, LogSink log = {});
    ~SoundEngine() override;

    // Opens the output and creates the master gain; does nothing once that has succeeded.
    void init();
    // True when sound can be scheduled: initialises on demand and asks a suspended output to resume.
    bool _ensureCtx();

    bool initialized() const { return m_initialized; }
    AudioNode masterGain() const { return m_masterGain; }
    // The player's levels, 0 to 1, for the effects (through the master gain) and the music; 1 is the game's own.
    // They apply at once, to what plays already too.
    void setLevels(double effects, double music);
    AudioGraph& graph() { return m_graph; }

    void play(Sound sound) override;
    std::unique_ptr<HeldSound> playUfoFlying() override;

    // Decodes the intro music (MPEG audio) and keeps it for playIntro. False, with the reason in *error and a
    // "[SOUND]" log line, when the data cannot be decoded; playIntro is then silent.
    bool loadIntro(std::span<const std::uint8_t> mp3, std::string* error = nullptr);
    bool loadIntroFile(const std::string& path, std::string* error = nullptr);
    // The same as loadIntro, on a background thread (see BackgroundResult): the music is wanted only when a game
    // starts, and its decoding would otherwise take the start's time. A failure is logged when the music is first
    // wanted (playIntro or introLoaded, which wait for the decoding).
    void loadIntroInBackground(std::vector<std::uint8_t> mp3);
    // Keeps intro music a host has decoded itself (the browser's own decoder), at any rate.
    void setIntro(const AudioBuffer& decoded);
    bool introLoaded();

    // Plays the intro once at its fixed volume, restarting it if it already plays.
    void playIntro() override;
    // Stops the intro at once and lets its voice go; nothing when it is not playing.
    void stopIntro() override;

private:
    void commit();

    AudioGraph& m_graph;
    AudioOutput& m_output;
    Random& m_random;
    LogSink m_log;

    bool m_initialized = false;
    bool m_warnedUnavailable = false;
    bool m_warnedDropped = false;
    AudioNode m_masterGain;

    struct DecodedIntro
    {
        std::shared_ptr<const AudioBuffer> music; // null when it could not be decoded
        std::string error;
    };
    void takeDecodedIntro();

    std::shared_ptr<const AudioBuffer> m_intro;
    BackgroundResult<DecodedIntro> m_decodingIntro; // started by loadIntroInBackground, until taken
    AudioNode m_introSource;
    AudioNode m_introVolume; // the playing intro's volume stage
    double m_effectsLevel = 1.0;
    double m_musicLevel = 1.0;
};

} // namespace zb
