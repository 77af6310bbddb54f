// The real program, run headless: a fighter that holds the left edge and fires once, at the moment its shot will
// meet the bonus saucer overhead, brings it down; the state dump shows the award, the power-up and its HUD line,
// the pictures show the saucer crossing and then the power-up line, and the sound has the saucer's hum exactly while
// it flies.

#include "tests/e2e/run_program.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace zb::test {
namespace {

// Each seed's first saucer comes from the right about 22 to 33 s into wave 1, while the fighter waits at the
// left edge (x 56). A shot takes 53 frames to climb to the saucer's height, so it is fired 53 frames before the
// saucer passes x 56. Found by running each seed with Left held, reading the saucer's spawn from the state
// dump and firing accordingly; a change to how wave 1 plays needs new ones found the same way.
struct SaucerRun
{
    const char* name;
    int seed;
    int fireFrame;
    const char* expectedLine; // the power-up line a second after the shot
    int expectedLives;
    bool expectedShield;
    const char* runningTimer; // the power-up timer that runs afterwards, or null
};

class SaucerShotDown : public testing::TestWithParam<SaucerRun>
{
};

int runGame(
    const ScratchDir& dir, const SaucerRun& r, int frames, const std::string& json, const std::string& picture = {})
{
    writeTextFile(dir / "keys.txt",
        "1 down Left\n" + std::to_string(r.fireFrame) + " down Space\n" + std::to_string(r.fireFrame + 1)
            + " up Space\n");
    std::vector<std::string> args = { "--headless", "--scene", "game", "--seed", std::to_string(r.seed), "--frames",
        std::to_string(frames), "--input", dir / "keys.txt", "--dump-state", dir / json, "--store", dir / "store" };
    if (!picture.empty()) {
        args.push_back("--screenshot");
        args.push_back(dir / picture);
    }
    return runZenoblast(args);
}

TEST_P(SaucerShotDown, OneShotWinsTheAwardAndThePowerUp)
{
    const SaucerRun& r = GetParam();
    ScratchDir dir;
    ASSERT_EQ(runGame(dir, r, r.fireFrame + 60, "after.json"), 0);
    const JsonValue state = readJsonFile(dir / "after.json");
    EXPECT_TRUE(state["ufo"].isNull());
    EXPECT_GE(state["ufoTimer"].number(), 19000);
    EXPECT_EQ(state["stats"]["shotsFired"].number(), 1);
    EXPECT_EQ(state["stats"]["shotsHit"].number(), 1);
    // Far from the centre the risk multiplier stays at 1: the award is the saucer's 300 and nothing else.
    EXPECT_EQ(state["score"].number(), 300);
    EXPECT_EQ(state["player"]["x"].number(), 56);
    EXPECT_EQ(state["lives"].number(), r.expectedLives);
    EXPECT_EQ(state["player"]["shieldActive"].boolean(), r.expectedShield);
    EXPECT_EQ(state["hud"]["powerUpText"].string(), r.expectedLine);
    const JsonValue& powerUps = state["powerUps"];
    for (const char* timer : { "rapidFireTimer", "slowdownTimer", "magnetTimer", "timeFreezeTimer" }) {
        if (r.runningTimer && std::string(timer) == r.runningTimer)
            EXPECT_GT(powerUps[timer].number(), 0) << timer;
        else
            EXPECT_EQ(powerUps[timer].number(), 0) << timer;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SaucerShotDown,
    testing::Values(SaucerRun { "TimeFreeze", 25, 2024, "FREEZE 4s", 2, false, "timeFreezeTimer" },
        SaucerRun { "ExtraShip", 17, 1883, "EXTRA SHIP", 3, false, nullptr }),
    CaseName {});

// The two channels of a 16-bit stereo WAV file at 48 kHz, mixed to one, as numbers in [-1, 1).
std::vector<double> readMonoWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    const std::size_t data = bytes.find("data");
    std::vector<double> samples;
    if (data == std::string::npos)
        return samples;
    for (std::size_t i = data + 8; i + 4 <= bytes.size(); i += 4) {
        std::int16_t left = 0, right = 0;
        std::memcpy(&left, bytes.data() + i, 2);
        std::memcpy(&right, bytes.data() + i + 2, 2);
        samples.push_back((left + right) / 65536.0);
    }
    return samples;
}

// The amplitude of the frequency hz (Goertzel) between the two times in s.
double toneAmplitude(const std::vector<double>& samples, double hz, double from, double to)
{
    constexpr double RATE = 48000;
    const auto first = static_cast<std::size_t>(from * RATE);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * RATE));
    if (last <= first)
        return -1;
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / RATE);
    double s1 = 0, s2 = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(last - first);
}

// Seed 25's first saucer enters at 28.9 s and is shot at 34.6 s; the second enters 28.8 s after that (wave 1 is
// still being fought, so all of it is counted time), crosses the field untouched and leaves 6.5 s later. The hum
// is two sines at 300 and 306 Hz of 0.06 each before the engine's 0.4 master volume: 0.024 at the output.
TEST(Saucer, ItsHumPlaysWhileItFliesAndTheNextComesAfter20To30CountedSeconds)
{
    ScratchDir dir;
    writeTextFile(dir / "keys.txt", "1 down Left\n2024 down Space\n2025 up Space\n");
    ASSERT_EQ(runZenoblast({ "--headless", "--scene", "game", "--seed", "25", "--frames", "4320", "--input",
                  dir / "keys.txt", "--audio-out", dir / "sound.wav", "--store", dir / "store" }),
        0);
    const std::vector<double> sound = readMonoWav(dir / "sound.wav");
    struct Stretch
    {
        double from, to; // s
        bool hum;
    };
    for (const Stretch& s : { Stretch { 26.0, 28.5, false }, Stretch { 30.0, 34.0, true },
             Stretch { 35.0, 63.0, false }, Stretch { 64.0, 69.5, true }, Stretch { 70.2, 71.8, false } })
        for (const double hz : { 300.0, 306.0 }) {
            const double amplitude = toneAmplitude(sound, hz, s.from, s.to);
            if (s.hum)
                EXPECT_NEAR(amplitude, 0.024, 0.002) << hz << " Hz from " << s.from << " s";
            else
                EXPECT_LT(amplitude, 0.002) << hz << " Hz from " << s.from << " s";
        }
}

// The saucer half a second before the shot meets it, and then the burst where it was with the line below the
// score.
TEST(Saucer, CrossingAndThePowerUpLineAreDrawn)
{
    const SaucerRun r { "TimeFreeze", 25, 2024, "", 0, false, nullptr };
    ScratchDir dir;
    ASSERT_EQ(runGame(dir, r, r.fireFrame + 26, "crossing.json", "crossing.png"), 0);
    ASSERT_EQ(runGame(dir, r, r.fireFrame + 60, "line.json", "line.png"), 0);
    const JsonValue crossing = readJsonFile(dir / "crossing.json");
    ASSERT_TRUE(crossing["ufo"].has("x"));
    EXPECT_EQ(crossing["hud"]["powerUpText"].string(), "");
    EXPECT_EQ(readJsonFile(dir / "line.json")["hud"]["powerUpText"].string(), "FREEZE 4s");

    // Drawn a little larger than at the fighter's depth, about 1.2 % further from the centre.
    const int x = static_cast<int>(384 + (crossing["ufo"]["x"].number() - 384) * 1.012);
    const Picture before = readPng(dir / "crossing.png");
    const Picture after = readPng(dir / "line.png");
    EXPECT_GT(before.peak(x - 20, 40, x + 20, 64), 150) << "saucer at x " << x;
    EXPECT_LT(before.peak(330, 56, 440, 78), 60) << "no power-up line yet";
    EXPECT_GT(after.peak(330, 56, 440, 78), 90) << "power-up line";
}

} // namespace
} // namespace zb::test
