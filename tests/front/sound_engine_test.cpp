#include "game/front/sound_engine.h"
#include "game/front/sound_engine_recipes.h"
#include "platform/audio/mp3_decoder.h"
#include "platform/audio/offline_render.h"
#include "platform/base/random.h"
#include "tests/audio/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

// A seeded source that counts its draws.
class CountingRandom final : public Random
{
public:
    explicit CountingRandom(std::uint64_t seed)
        : m_random(seed)
    {
    }
    double next() override
    {
        ++draws;
        return m_random.next();
    }
    int draws = 0;

private:
    SeededRandom m_random;
};

// Always the middle of [0, 1): noise buffers come out all zero.
class MiddleRandom final : public Random
{
public:
    double next() override { return 0.5; }
};

// An output whose platform holds it suspended until it has been asked to resume resumesNeeded times, and which
// fails to start the first failures times.
class ScriptedOutput final : public AudioOutput
{
public:
    int failures = 0;
    int resumesNeeded = 0;
    int starts = 0;
    int resumes = 0;

    bool start(std::string* error) override
    {
        ++starts;
        if (failures > 0) {
            --failures;
            *error = "device busy";
            return false;
        }
        m_running = true;
        return true;
    }
    bool running() const override { return m_running; }
    bool suspended() const override { return m_running && resumes < resumesNeeded; }
    void resume() override { ++resumes; }

private:
    bool m_running = false;
};

struct Engine
{
    AudioGraph graph;
    OfflineAudioOutput output;
    CountingRandom random { 42 };
    std::vector<std::string> log;
    SoundEngine engine { graph, output, random, [this](std::string_view line) { log.emplace_back(line); } };

    RenderedAudio render(double seconds) { return renderOffline(graph, seconds); }
};

double lastStop(Sound sound)
{
    double last = 0;
    for (const recipes::Voice& v : recipes::recipe(sound))
        last = std::max(last, v.stop);
    return last;
}

// ---- start-up ----

TEST(SoundEngine, TheFirstSoundOpensTheOutputAndMakesOneMasterGain)
{
    Engine e;
    EXPECT_FALSE(e.engine.initialized());
    EXPECT_FALSE(e.output.running());
    e.engine.playSelect();
    EXPECT_TRUE(e.engine.initialized());
    EXPECT_TRUE(e.output.running());
    e.engine.init();
    e.render(0.5);
    EXPECT_EQ(e.graph.liveNodes(), 1u); // the master gain, and nothing else once the sound is over
    EXPECT_DOUBLE_EQ(e.graph.valueAt(e.engine.masterGain(), 0), 0.4);
    EXPECT_TRUE(e.log.empty());
}

TEST(SoundEngine, WithoutAnOutputItWarnsOnceAndStaysSilent)
{
    AudioGraph graph;
    NullAudioOutput output;
    CountingRandom random(1);
    std::vector<std::string> log;
    SoundEngine engine(graph, output, random, [&](std::string_view line) { log.emplace_back(line); });
    engine.init();
    for (int i = 0; i < SOUND_COUNT; ++i)
        engine.play(static_cast<Sound>(i));
    engine.playUfoFlying()->stop();
    engine.playIntro();
    engine.stopIntro();
    EXPECT_FALSE(engine.initialized());
    EXPECT_EQ(graph.liveNodes(), 0u);
    EXPECT_EQ(random.draws, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "[SOUND] Web Audio not available");
}

TEST(SoundEngine, EverySoundRetriesAnOutputThatFailedToStart)
{
    AudioGraph graph;
    ScriptedOutput output;
    output.failures = 2;
    CountingRandom random(1);
    std::vector<std::string> log;
    SoundEngine engine(graph, output, random, [&](std::string_view line) { log.emplace_back(line); });
    engine.init(); // fails
    engine.playFire(); // fails again
    EXPECT_FALSE(engine.initialized());
    engine.playFire(); // the device is there now
    EXPECT_TRUE(engine.initialized());
    EXPECT_EQ(output.starts, 3);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_GT(test::peak(renderOffline(graph, 0.1), 0, 0.1), 0.01f);
}

TEST(SoundEngine, ASuspendedOutputIsAskedToResumeByEverySoundUntilItRuns)
{
    AudioGraph graph;
    ScriptedOutput output;
    output.resumesNeeded = 3;
    CountingRandom random(1);
    SoundEngine engine(graph, output, random, [](std::string_view) {});
    engine.playFire();
    EXPECT_EQ(output.resumes, 1); // at once, with the first sound
    engine.playFire();
    engine.playDive();
    EXPECT_EQ(output.resumes, 3);
    engine.playFire();
    engine.playFire();
    EXPECT_EQ(output.resumes, 3); // running now: no more requests
    EXPECT_EQ(output.starts, 1);
}

// ---- every sound ----

class EverySound : public testing::TestWithParam<Sound>
{
};

std::vector<Sound> allSounds()
{
    std::vector<Sound> all;
    for (int i = 0; i < SOUND_COUNT; ++i)
        all.push_back(static_cast<Sound>(i));
    return all;
}

TEST_P(EverySound, PlaysUntilItsLastStopAndThenLetsItsVoicesGo)
{
    Engine e;
    e.engine.play(GetParam());
    const RenderedAudio audio = e.render(2.5);
    const double end = lastStop(GetParam());
    EXPECT_GT(test::rms(audio, 0, end), 1e-4);
    // Linear fades reach zero at the stop; exponential ones stop at 0.001 of their level.
    EXPECT_LE(test::lastSound(audio), end);
    EXPECT_GE(test::lastSound(audio), end - 0.01);
    // No sound is louder than the sum of its voices' peak gains through the master gain.
    double gains = 0;
    for (const recipes::Voice& v : recipes::recipe(GetParam())) {
        double top = 0;
        for (const recipes::Step& s : v.gain.view())
            top = std::max(top, s.value);
        gains += top;
    }
    EXPECT_LE(test::peak(audio, 0, 2.5), 0.4 * gains + 1e-4);
    EXPECT_EQ(e.graph.liveNodes(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Recipes, EverySound, testing::ValuesIn(allSounds()),
    [](const testing::TestParamInfo<Sound>& row) { return std::string(soundName(row.param)); });

// ---- sounds measured against values worked out by hand ----

TEST(SoundEngine, FireSweepsFrom1200To200Hz)
{
    Engine e;
    e.engine.playFire();
    const RenderedAudio audio = e.render(0.2);
    // 1200 * (200 / 1200)^(t / 0.08), then held at 200 Hz until the stop at 0.1 s.
    auto sweep = [](double t) { return 1200 * std::pow(200.0 / 1200.0, std::min(t, 0.08) / 0.08); };
    EXPECT_NEAR(test::frequencyAround(audio, 0.002), sweep(0.002), 0.03 * sweep(0.002)); // ~1146 Hz
    EXPECT_NEAR(test::frequencyAround(audio, 0.04), sweep(0.04), 0.03 * sweep(0.04)); // ~490 Hz
    EXPECT_NEAR(test::frequencyAround(audio, 0.09), 200, 2);
    // Its level: 0.18 through 0.4 at the start, 0.18 * (0.001 / 0.18)^(1/2) * 0.4 halfway.
    EXPECT_NEAR(test::peak(audio, 0, 0.002), 0.18 * 0.4, 0.01);
    EXPECT_NEAR(test::peak(audio, 0.049, 0.051), 0.18 * std::sqrt(0.001 / 0.18) * 0.4, 0.002);
    EXPECT_EQ(test::peak(audio, 0.1, 0.2), 0.0f);
}

TEST(SoundEngine, TractorBeamMelodyEndsAt1_44sWhileTheDroneGoesOnTo2s)
{
    const auto& beam = recipes::TRACTOR_BEAM;
    EXPECT_DOUBLE_EQ(beam[7].start, 1.26); // the eighth note, D4
    EXPECT_DOUBLE_EQ(beam[7].stop, 1.44);
    EXPECT_DOUBLE_EQ(beam[8].stop, 2.0);

    Engine e;
    e.engine.playTractorBeam();
    const RenderedAudio audio = e.render(2.5);
    const double lastNote = test::toneAmplitude(audio, 294, 1.30, 1.42);
    const double afterMelody = test::toneAmplitude(audio, 294, 1.46, 1.58);
    EXPECT_GT(lastNote, 0.03); // 0.15 or 0.12 through 0.4 on a square's fundamental
    EXPECT_LT(afterMelody, 0.02 * lastNote);
    // The drone alone: 0.08 from 0.5 s, falling exponentially from 1.2 s to 0.001 at 2 s.
    EXPECT_GT(test::rms(audio, 1.46, 1.58), 0.003);
    EXPECT_GT(test::rms(audio, 1.95, 1.999), 1e-5);
    EXPECT_GE(test::lastSound(audio), 1.999);
    EXPECT_LT(test::lastSound(audio), 2.0);
}

TEST(SoundEngine, PlayerDeathPlaysItsOneNoiseBufferTwice)
{
    // With every oscillator identical in both renders, the difference is the noise alone.
    Engine noisy;
    noisy.engine.playPlayerDeath();
    const RenderedAudio withNoise = noisy.render(0.7);
    EXPECT_EQ(noisy.random.draws, 19200); // floor(48000 * 0.4): one buffer, not two

    AudioGraph graph;
    OfflineAudioOutput output;
    MiddleRandom middle;
    SoundEngine quiet(graph, output, middle, [](std::string_view) {});
    quiet.playPlayerDeath();
    const RenderedAudio without = renderOffline(graph, 0.7);

    SeededRandom same(42);
    std::vector<double> noise(19200);
    for (double& n : noise)
        n = same.next() * 2 - 1;
    double worst = 0;
    for (std::size_t f = 0; f < withNoise.frames(); ++f) {
        const double t = double(f) / 48000;
        double expected = 0;
        if (f < 19200) // voice 1: 0.5, linear to 0 at 0.4
            expected += noise[f] * 0.5 * (1 - t / 0.4);
        if (f >= 3840 && f - 3840 < 19200) // voice 2 from 0.08: 0.4, linear to 0 at 0.5; buffer out at 0.48
            expected += noise[f - 3840] * 0.4 * (1 - (t - 0.08) / 0.42);
        worst = std::max(worst, std::abs(withNoise.left(f) - without.left(f) - 0.4 * expected));
    }
    EXPECT_LT(worst, 1e-5);
}

TEST(SoundEngine, SaucerHumHoldsUntilStoppedAndStopsTwiceWithoutFailing)
{
    Engine e;
    std::unique_ptr<HeldSound> hum = e.engine.playUfoFlying();
    RenderedAudio audio = e.render(1.0);
    // Two sines of 0.06 * 0.4 each, 6 Hz apart: together they have an RMS of 0.024 over whole beats.
    EXPECT_NEAR(test::rms(audio, 0.5, 1.0), 0.024, 0.001);
    EXPECT_NEAR(test::toneAmplitude(audio, 300, 0, 1.0), 0.024, 0.002);
    EXPECT_NEAR(test::toneAmplitude(audio, 306, 0, 1.0), 0.024, 0.002);

    const double t1 = e.graph.currentTime();
    hum->stop();
    hum->stop();
    renderOffline(e.graph, 0.5, audio);
    EXPECT_LE(test::lastSound(audio), t1 + 0.1);
    EXPECT_LT(test::peak(audio, t1 + 0.05, t1 + 0.1), 0.006); // 0.06 * (0.001 / 0.06)^(1/2) * 0.4 * 2
    EXPECT_EQ(e.graph.liveNodes(), 1u);
    hum.reset(); // a stopped hum dropped later changes nothing
    EXPECT_EQ(e.graph.liveNodes(), 1u);
}

TEST(SoundEngine, ADroppedSaucerHandleStopsItsHum)
{
    Engine e;
    e.engine.playUfoFlying();
    e.render(0.5);
    EXPECT_EQ(e.graph.liveNodes(), 1u);
}

// ---- intro music ----

const std::string INTRO = std::string(ZB_SOURCE_DIR) + "/assets/music/intro.mp3";

// Gives the engine its intro music as this build's host does, and answers the samples it plays. The desktop decodes
// the file; the browser build has no MPEG audio decoder (the page decodes the music with the browser's and hands the
// samples over), so there the engine gets a stand-in of the decoded music's length and layout: two tones that stop
// where the music does.
std::optional<AudioBuffer> loadIntroAsTheHostDoes(SoundEngine& engine, std::string* error)
{
#ifdef __EMSCRIPTEN__
    (void)error;
    AudioBuffer buffer;
    buffer.channels = 2;
    buffer.sampleRate = 48000;
    buffer.frames = 206000; // what the browser decodes the file to
    buffer.samples.resize(2 * buffer.frames);
    for (std::size_t f = 0; f < buffer.frames; ++f) {
        const double t = static_cast<double>(f) / buffer.sampleRate;
        buffer.channel(0)[f] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
        buffer.channel(1)[f] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 660 * t));
    }
    engine.setIntro(buffer);
    return buffer;
#else
    // The desktop host decodes the music in the background; the engine takes it when it is first played.
    const std::optional<Mp3Audio> intro = decodeMp3File(INTRO, error);
    if (!intro)
        return std::nullopt;
    std::ifstream file(INTRO, std::ios::binary);
    engine.loadIntroInBackground(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
    return intro->buffer;
#endif
}

TEST(IntroMusic, Decodes180FramesOf48kHzStereo)
{
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build has no MPEG audio decoder: the page's browser tests check the browser's";
#endif
    std::string error;
    const std::optional<Mp3Audio> intro = decodeMp3File(INTRO, &error);
    ASSERT_TRUE(intro) << error;
    EXPECT_EQ(intro->mpegFrames, 180);
    EXPECT_EQ(intro->buffer.sampleRate, 48000);
    EXPECT_EQ(intro->buffer.channels, 2);
    EXPECT_NEAR(intro->buffer.duration(), 4.32, 0.04); // 180 * 1152 / 48000, less the encoder's padding
    // It starts at once.
    double early = 0;
    for (std::size_t f = 0; f < 2400; ++f)
        early = std::max(early, double(std::abs(intro->buffer.channel(0)[f])));
    EXPECT_GT(early, 0.05);
}

TEST(IntroMusic, PlaysOnceAtVolume0_12AndStopsOnRequest)
{
    std::string error;
    Engine e;
    const std::optional<AudioBuffer> intro = loadIntroAsTheHostDoes(e.engine, &error);
    ASSERT_TRUE(intro) << error;
    e.engine.playIntro();
    const RenderedAudio audio = e.render(1.0);
    double worst = 0;
    for (std::size_t f = 0; f < audio.frames(); ++f) {
        worst = std::max(worst, double(std::abs(audio.left(f) - 0.12f * intro->channel(0)[f])));
        worst = std::max(worst, double(std::abs(audio.right(f) - 0.12f * intro->channel(1)[f])));
    }
    EXPECT_LT(worst, 1e-6);

    e.engine.stopIntro();
    e.engine.stopIntro();
    const RenderedAudio after = e.render(0.2);
    EXPECT_EQ(test::peak(after, 0.01, 0.2), 0.0f);
    EXPECT_EQ(e.graph.liveNodes(), 1u); // the music's voice and volume stage are gone
}

TEST(IntroMusic, PlaysToItsEndAndNotAgain)
{
    Engine e;
    ASSERT_TRUE(loadIntroAsTheHostDoes(e.engine, nullptr));
    e.engine.playIntro();
    const RenderedAudio audio = e.render(6.0);
    EXPECT_GT(test::rms(audio, 4.0, 4.1), 0.0);
    EXPECT_EQ(test::peak(audio, 4.33, 6.0), 0.0f);
    // The finished voice and its volume stage (kept so a change of the music level reaches it) stay the scene's
    // until it lets them go.
    EXPECT_EQ(e.graph.liveNodes(), 3u);
    e.engine.stopIntro();
    e.render(0.01);
    EXPECT_EQ(e.graph.liveNodes(), 1u);
}

TEST(IntroMusic, UndecodableDataIsRefusedWithALogLine)
{
    Engine e;
    const std::vector<std::uint8_t> junk(4000, 0x42);
    std::string error;
    EXPECT_FALSE(e.engine.loadIntro(junk, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(e.engine.introLoaded());
    ASSERT_EQ(e.log.size(), 1u);
    EXPECT_EQ(e.log[0].rfind("[SOUND] ", 0), 0u);
    e.engine.playIntro(); // silently nothing
    EXPECT_EQ(e.graph.liveNodes(), 0u);
}

TEST(IntroMusic, UndecodableDataDecodedInTheBackgroundIsLoggedOnceWhenTheMusicIsWanted)
{
    Engine e;
    e.engine.loadIntroInBackground(std::vector<std::uint8_t>(4000, 0x42));
    EXPECT_FALSE(e.engine.introLoaded());
    e.engine.playIntro(); // silently nothing
    EXPECT_FALSE(e.engine.introLoaded());
    ASSERT_EQ(e.log.size(), 1u);
    EXPECT_EQ(e.log[0].rfind("[SOUND] intro music unusable: ", 0), 0u);
    EXPECT_EQ(e.graph.liveNodes(), 0u);
}

TEST(IntroMusic, MusicGivenLaterReplacesMusicStillDecodingInTheBackground)
{
    Engine e;
    e.engine.loadIntroInBackground(std::vector<std::uint8_t>(4000, 0x42));
    AudioBuffer tone;
    tone.channels = 1;
    tone.sampleRate = 48000;
    tone.frames = 4800;
    tone.samples.assign(tone.frames, 0.5f);
    e.engine.setIntro(tone);
    EXPECT_TRUE(e.engine.introLoaded());
    EXPECT_TRUE(e.log.empty());
}

} // namespace
} // namespace zb
