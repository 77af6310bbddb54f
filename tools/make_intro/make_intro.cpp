// Renders the intro jingle with the game's own synthesiser (platform/audio) into a 48 kHz stereo WAV file.
// make_intro.sh encodes it with lame and tags it; see README.md beside this file.
//
// The tune: a rising A major fanfare over a pulsing bass and a small drum kit, closing on a held chord. Stereo
// comes from rendering each side as its own graph: every voice is scheduled on both, with its gain split by pan.

#include "platform/audio/audio_graph.h"
#include "platform/audio/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zb;

constexpr double BEAT = 0.135; // s per sixteenth note: 111 quarter notes a minute
constexpr double LENGTH = 4.32; // s: 180 MPEG frames of 1152 samples at 48 kHz
// Rendered length, a little short of LENGTH: lame adds its delay and padding, and at this length the stream is
// exactly 180 audio frames after the information frame.
constexpr int FRAMES = 206000;
constexpr const char* LAME_SETTINGS = "-b 192 --cbr -q 2";

double hz(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

struct Stereo
{
    AudioGraph left;
    AudioGraph right;
    AudioNode leftBus;
    AudioNode rightBus;

    Stereo()
    {
        leftBus = left.createGain(left.destination(), 0.5);
        rightBus = right.createGain(right.destination(), 0.5);
    }

    // One enveloped oscillator note: attack, hold at level, exponential release to silence by t + length.
    void tone(Waveform wave, double t, double length, double frequency, double level, double pan, double glide = 1)
    {
        for (int side = 0; side < 2; ++side) {
            AudioGraph& g = side == 0 ? left : right;
            const double share
                = side == 0 ? std::cos((pan + 1) * std::numbers::pi / 4) : std::sin((pan + 1) * std::numbers::pi / 4);
            const AudioNode gain = g.createGain(side == 0 ? leftBus : rightBus, 0);
            g.setValueAtTime(gain, 0, t);
            g.linearRampToValueAtTime(gain, level * share, t + 0.008);
            g.setValueAtTime(gain, level * share, t + length * 0.6);
            g.exponentialRampToValueAtTime(gain, 0.0005 * level, t + length);
            const AudioNode osc = g.createOscillator(wave, gain, frequency);
            g.setValueAtTime(osc, frequency, t);
            if (glide != 1)
                g.exponentialRampToValueAtTime(osc, frequency * glide, t + length);
            g.start(osc, t);
            g.stop(osc, t + length);
            g.release(osc);
            g.release(gain);
        }
        left.commit();
        right.commit();
    }

    void noise(double t, double length, double level, double pan, unsigned seed)
    {
        auto buffer = std::make_shared<AudioBuffer>();
        buffer->frames = static_cast<std::size_t>(length * 48000);
        buffer->samples.resize(buffer->frames);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        // A crude high-pass (difference of neighbours) makes it a hat rather than a hiss.
        float previous = 0;
        for (float& s : buffer->samples) {
            const float x = uniform(random);
            s = 0.5f * (x - previous);
            previous = x;
        }
        for (int side = 0; side < 2; ++side) {
            AudioGraph& g = side == 0 ? left : right;
            const double share
                = side == 0 ? std::cos((pan + 1) * std::numbers::pi / 4) : std::sin((pan + 1) * std::numbers::pi / 4);
            const AudioNode gain = g.createGain(side == 0 ? leftBus : rightBus, 0);
            g.setValueAtTime(gain, level * share, t);
            g.exponentialRampToValueAtTime(gain, 0.001 * level, t + length);
            const AudioNode src = g.createBufferSource(buffer, gain);
            g.start(src, t);
            g.release(src);
            g.release(gain);
        }
        left.commit();
        right.commit();
    }

    void kick(double t) { tone(Waveform::Sine, t, 0.18, 150, 0.9, 0, 40.0 / 150.0); }
};

void compose(Stereo& s)
{
    // Lead: A major arpeggios climbing, a turn, and a long top note. (sixteenth index, length in sixteenths, MIDI)
    struct Note
    {
        int at, length, midi;
    };
    const std::vector<Note> lead = {
        { 0, 1, 69 }, { 1, 1, 73 }, { 2, 1, 76 }, { 3, 1, 81 }, // A4 C#5 E5 A5
        { 4, 1, 76 }, { 5, 1, 81 }, { 6, 1, 85 }, { 7, 1, 88 }, // E5 A5 C#6 E6
        { 8, 2, 86 }, { 10, 1, 85 }, { 11, 1, 83 }, // D6 C#6 B5
        { 12, 2, 81 }, { 14, 2, 83 }, // A5 B5
        { 16, 1, 74 }, { 17, 1, 78 }, { 18, 1, 81 }, { 19, 1, 86 }, // D5 F#5 A5 D6
        { 20, 1, 76 }, { 21, 1, 80 }, { 22, 1, 83 }, { 23, 1, 88 }, // E5 G#5 B5 E6
        { 24, 3, 90 }, { 27, 1, 88 }, // F#6 E6
        { 28, 4, 93 }, // A6, held into the final chord
    };
    for (const Note& n : lead)
        s.tone(Waveform::Square, n.at * BEAT, n.length * BEAT + 0.05, hz(n.midi), 0.16, -0.35);
    // A sawtooth echo an octave down, a sixteenth late, on the other side.
    for (const Note& n : lead)
        if (n.at < 28)
            s.tone(Waveform::Sawtooth, (n.at + 1) * BEAT, n.length * BEAT, hz(n.midi - 12), 0.07, 0.5);

    // Bass: eighth-note pulses through A, D, E, A.
    const int roots[] = { 45, 45, 45, 45, 50, 50, 52, 52 }; // per two beats
    for (int eighth = 0; eighth < 28; eighth += 2) {
        const int root = roots[std::min(eighth / 4, 7)];
        s.tone(Waveform::Triangle, eighth * BEAT, BEAT * 1.6, hz(root), 0.5, 0.0);
        s.tone(Waveform::Triangle, (eighth + 1) * BEAT, BEAT * 0.9, hz(root + 12), 0.3, 0.0);
    }

    // Drums: kick on the beats, hats between, a roll into the last bar.
    for (int sixteenth = 0; sixteenth < 28; sixteenth += 4)
        s.kick(sixteenth * BEAT);
    for (int sixteenth = 2; sixteenth < 28; sixteenth += 4)
        s.noise(sixteenth * BEAT, 0.06, 0.25, 0.4, 100u + unsigned(sixteenth));
    for (int i = 0; i < 4; ++i)
        s.noise((24 + i) * BEAT, 0.05, 0.18 + 0.05 * i, -0.4, 200u + unsigned(i));

    // The final chord, A major spread wide, fading out by the end of the clip.
    const double end = 28 * BEAT;
    const double tail = LENGTH - end - 0.02;
    s.kick(end);
    s.tone(Waveform::Triangle, end, tail, hz(33), 0.6, 0.0);
    s.tone(Waveform::Sawtooth, end, tail, hz(57), 0.08, -0.6);
    s.tone(Waveform::Sawtooth, end, tail, hz(61), 0.07, 0.6);
    s.tone(Waveform::Square, end, tail, hz(64), 0.06, -0.2);
    s.tone(Waveform::Square, end, tail, hz(69), 0.05, 0.2);
}

// An ID3v2.4 tag holding one frame, TSSE (the encoder and its settings), in UTF-8.
std::string id3v24(const std::string& settings)
{
    auto syncsafe = [](std::size_t n) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[std::size_t(i)] = static_cast<char>((n >> (7 * (3 - i))) & 0x7F);
        return b;
    };
    const std::string body = std::string(1, '\x03') + settings; // 3: UTF-8
    const std::string frame = "TSSE" + syncsafe(body.size()) + std::string(2, '\0') + body;
    return std::string("ID3\x04\x00\x00", 6) + syncsafe(frame.size()) + frame;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_intro OUT.mp3\n");
        return 2;
    }
    const std::string outPath = argv[1];
    const std::string wavPath = outPath + ".wav";
    const std::string rawPath = outPath + ".raw.mp3";

    Stereo stereo;
    compose(stereo);
    const double seconds = double(FRAMES) / 48000.0;
    const RenderedAudio l = renderOffline(stereo.left, seconds);
    const RenderedAudio r = renderOffline(stereo.right, seconds);
    RenderedAudio out;
    out.samples.resize(l.samples.size());
    float peak = 0;
    for (std::size_t f = 0; f < l.frames(); ++f) {
        out.samples[2 * f] = l.left(f);
        out.samples[2 * f + 1] = r.left(f);
        peak = std::max({ peak, std::abs(l.left(f)), std::abs(r.left(f)) });
    }
    // Normalise to -1 dBFS so the encoder has headroom.
    const float scale = peak > 0 ? 0.89f / peak : 1.0f;
    for (float& sample : out.samples)
        sample *= scale;
    std::string error;
    if (!writeWav(wavPath, out, WavEncoding::Pcm16, &error)) {
        std::fprintf(stderr, "make_intro: %s\n", error.c_str());
        return 1;
    }

    // Constant 192 kbit/s keeps every frame 576 bytes; lame's information frame (with the delay and padding a
    // gapless decoder removes) leads the stream; no tag from lame, ours follows.
    const std::string command
        = "lame --quiet " + std::string(LAME_SETTINGS) + " --resample 48 \"" + wavPath + "\" \"" + rawPath + "\"";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "make_intro: lame failed: %s\n", command.c_str());
        return 1;
    }
    std::ifstream raw(rawPath, std::ios::binary);
    const std::string mp3((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    raw.close();
    std::remove(wavPath.c_str());
    std::remove(rawPath.c_str());
    if (mp3.size() != 181 * 576) {
        std::fprintf(stderr, "make_intro: expected 181 frames of 576 bytes, lame wrote %zu bytes\n", mp3.size());
        return 1;
    }
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file << id3v24("LAME 3.100 " + std::string(LAME_SETTINGS)) << mp3;
    if (!file) {
        std::fprintf(stderr, "make_intro: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("make_intro: %s, %d frames rendered (%.3f s), 180 audio frames\n", outPath.c_str(), FRAMES, seconds);
    return 0;
}
