/*
 * Tests the offline audio path from the outside: rendering a graph up to absolute game-clock
 * times, writing rendered samples as 16-bit PCM or 32-bit float WAV, and the null output that
 * always refuses to start. The WAV tests read the written file back as raw bytes and check the
 * header fields at fixed little-endian offsets with the helpers below. Each file goes to the test
 * temp directory and is removed at the end.
 */
#include "platform/audio/audio_output.h"
#include "platform/audio/offline_render.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <vector>

namespace zb {
namespace {

// Returns an empty vector if the file cannot be opened, so the size assertions fail cleanly
// instead of reading past the end.
std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Assembles a little-endian value. The top byte is widened first because a byte of 0x80 or more
// shifted 24 places in int would overflow the sign bit.
std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& d, std::size_t at)
{
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

// Each call passes an absolute time rather than a step, so rounding cannot build up. The last
// target is 1.00002 s, and 1.00002 × 48000 = 48000.96, which gives the expected next whole frame.
TEST(RenderOffline, UntilFollowsTheGameClockWithoutDrift)
{
    AudioGraph graph;
    RenderedAudio audio;
    // 60 frames of 16.667 ms: 1.00002 s in all, 48001 frames, whatever the block size.
    for (int frame = 1; frame <= 60; ++frame)
        renderOfflineUntil(graph, frame * 0.016667, audio);
    EXPECT_EQ(audio.frames(), 48001u);
}

TEST(WavWriter, Writes48kHzStereoPcmThatReadsBack)
{
    RenderedAudio audio;
    // Six interleaved floats make three stereo frames, or 12 bytes of 16-bit data. 1.5 and -2.0
    // lie outside [-1, 1] and test clipping.
    audio.samples = { 0.5f, -0.5f, 1.5f, -2.0f, 0.0f, 0.25f };
    const auto path = std::filesystem::path(testing::TempDir()) / "zb_wav_writer_test.wav";
    std::string error;
    ASSERT_TRUE(writeWav(path.string(), audio, WavEncoding::Pcm16, &error)) << error;
    const std::vector<std::uint8_t> d = readAll(path);
    ASSERT_EQ(d.size(), 44u + 12u);
    EXPECT_EQ(std::memcmp(d.data(), "RIFF", 4), 0);
    // The RIFF size counts everything after its own 8 bytes: 56 - 8 = 36 + 12.
    EXPECT_EQ(u32(d, 4), 36u + 12u);
    EXPECT_EQ(std::memcmp(d.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u16(d, 20), 1); // PCM
    EXPECT_EQ(u16(d, 22), 2); // channels
    EXPECT_EQ(u32(d, 24), 48000u);
    // Byte rate: 48000 frames × 2 channels × 2 bytes.
    EXPECT_EQ(u32(d, 28), 48000u * 4);
    EXPECT_EQ(u16(d, 34), 16);
    EXPECT_EQ(u32(d, 40), 12u);
    EXPECT_EQ(static_cast<std::int16_t>(u16(d, 44)), 16384); // 0.5
    EXPECT_EQ(static_cast<std::int16_t>(u16(d, 46)), -16384);
    EXPECT_EQ(static_cast<std::int16_t>(u16(d, 48)), 32767); // clipped
    // -2.0 clips to -32767, not -32768, so both signs share one range.
    EXPECT_EQ(static_cast<std::int16_t>(u16(d, 50)), -32767);
    std::filesystem::remove(path);
}

TEST(WavWriter, FloatKeepsSamplesExactly)
{
    RenderedAudio audio;
    audio.samples = { 0.123456f, -1.5f };
    const auto path = std::filesystem::path(testing::TempDir()) / "zb_wav_writer_float.wav";
    ASSERT_TRUE(writeWav(path.string(), audio, WavEncoding::Float32, nullptr));
    const std::vector<std::uint8_t> d = readAll(path);
    ASSERT_EQ(d.size(), 44u + 8u);
    EXPECT_EQ(u16(d, 20), 3); // IEEE float
    float first = 0;
    std::memcpy(&first, d.data() + 44, 4);
    // Exact equality holds because the float's bits are stored unchanged. memcpy avoids an
    // unaligned read from the byte buffer.
    EXPECT_EQ(first, 0.123456f);
    std::filesystem::remove(path);
}

TEST(WavWriter, AnUnwritablePathIsReported)
{
    RenderedAudio audio;
    std::string error;
    // The directory does not exist, so opening fails. The message is expected to name the path.
    EXPECT_FALSE(writeWav("/nonexistent-dir/x.wav", audio, WavEncoding::Pcm16, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

TEST(NullAudioOutput, NeverStarts)
{
    NullAudioOutput output;
    std::string error;
    EXPECT_FALSE(output.start(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(output.running());
}

} // namespace
} // namespace zb
