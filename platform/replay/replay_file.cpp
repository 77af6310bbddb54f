/*
 * Serialises a replay to bytes and back: a 14-byte uncompressed prefix (magic, 16-bit format
 * version, 32-bit simulation version, all little-endian) followed by a Brotli-compressed body.
 * encodeBody() writes the header, then the frames as change-flagged deltas against the previous
 * frame, then the state hashes as gaps between frame numbers. decodeReplay() checks the prefix,
 * inflate() decompresses under a size cap, and decodeBody() reads the same layout back through
 * Reader. Every count is bounded against the bytes left, so damaged input fails with a message
 * rather than a large allocation. readReplayFile() loads a file under the file-size cap.
 */
#include "platform/replay/replay_file.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <cstring>
#include <fstream>

namespace zb {
namespace {

// std::bit_cast's work, for the browser build's standard library, which does not have it yet.
template <typename To, typename From> To sameBits(const From& from)
{
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// Per-frame flags: what follows the flags byte.
constexpr std::uint8_t kTimeChanged = 1; // a varint: the new frame time in microseconds
constexpr std::uint8_t kHasEvents = 2; // a varint count, then one varint per event
constexpr std::uint8_t kTouchChanged = 4; // a byte (0 none, 1 a double follows), then 8 bytes
constexpr std::uint8_t kCrt = 8; // the display mode was CRT
constexpr std::uint8_t kKnownFlags = kTimeChanged | kHasEvents | kTouchChanged | kCrt;

// decodeReplay() reads the versions at offsets 8 to 13, so the magic must fill exactly the first 8
// bytes.
constexpr std::size_t kPrefixBytes = 8 + 2 + 4; // magic, format version, simulation version
constexpr std::size_t kMaxPlatformBytes = 64;
constexpr std::uint32_t kMaxEventsPerFrame = 4096;
constexpr int kBrotliQuality = 9;

class Writer
{
public:
    void byte(std::uint8_t value) { m_bytes.push_back(value); }
    // Least significant byte first: 0x0102 is written as 02 01 followed by six zero bytes.
    void fixed64(std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Writes seven bits per byte, low group first, with the high bit set on every byte but the
    // last: 300 becomes 0xAC 0x02.
    void varint(std::uint64_t value)
    {
        while (value >= 0x80) {
            byte(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        byte(static_cast<std::uint8_t>(value));
    }
    // Zigzag mapping keeps small negatives short: 0, −1, 1 and −2 become 0, 1, 2 and 3, because
    // value >> 63 is all ones for a negative.
    void signedVarint(std::int64_t value)
    {
        varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void text(std::string_view value)
    {
        varint(value.size());
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads with every step checked; the first failure sticks, so a run of reads is checked once at the end.
class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    std::size_t left() const { return m_bytes.size() - m_at; }

    // Past the end, or after an earlier failure, it yields 0, so callers can read on and test ok()
    // once.
    std::uint8_t byte()
    {
        if (!m_ok || m_at >= m_bytes.size())
            return fail(), 0;
        return m_bytes[m_at++];
    }
    std::uint64_t fixed64()
    {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return value;
    }
    // Reads at most ten bytes (shifts 0 to 63); a tenth byte with its continuation bit still set
    // fails.
    std::uint64_t varint()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
        return fail(), 0;
    }
    std::int64_t signedVarint()
    {
        const std::uint64_t raw = varint();
        // Undoes the zigzag: ~(raw & 1) + 1 is all ones when the low bit is set, so raw 3 gives 1
        // ^ ~0 = −2 and raw 2 gives 1.
        return static_cast<std::int64_t>((raw >> 1) ^ (~(raw & 1) + 1));
    }
    // A varint that must lie in [0, limit].
    std::uint64_t bounded(std::uint64_t limit)
    {
        const std::uint64_t value = varint();
        if (value > limit)
            return fail(), 0;
        return value;
    }
    std::string text(std::size_t limit)
    {
        // Checks the length against both the limit and the bytes left before any string is built.
        const auto size = static_cast<std::size_t>(bounded(limit));
        if (!m_ok || size > left())
            return fail(), std::string();
        std::string value(reinterpret_cast<const char*>(m_bytes.data() + m_at), size);
        m_at += size;
        return value;
    }
    void fail() { m_ok = false; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

void writeEvent(Writer& out, const ReplayEvent& event)
{
    // Packs an event into one varint: the code above bit 3, then kind, down and repeat in bits 2,
    // 1 and 0. A key event with code 65, pressed and not repeated, gives 522, written as 0x8A
    // 0x04.
    const std::uint64_t kind = event.kind == ReplayEvent::Kind::FocusPause ? 1 : 0;
    out.varint((static_cast<std::uint64_t>(event.code) << 3) | (kind << 2) | (event.down ? 2u : 0u)
        | (event.repeat ? 1u : 0u));
}

std::vector<std::uint8_t> encodeBody(const Replay& replay)
{
    const ReplayHeader& h = replay.header;
    Writer out;
    out.fixed64(h.seed);
    for (const std::uint64_t word : h.randomState)
        out.fixed64(word);
    out.varint(static_cast<std::uint64_t>(h.startWave));
    out.signedVarint(h.date);
    out.signedVarint(h.finalScore);
    out.varint(static_cast<std::uint64_t>(h.finalWave));
    out.varint(replay.frames.size());
    out.fixed64(h.finalHash);
    // Cuts longer platform strings to kMaxPlatformBytes so that decodeBody()'s limit accepts them.
    out.text(h.platform.substr(0, kMaxPlatformBytes));
    out.varint(h.heldKeys.size());
    for (const int code : h.heldKeys)
        out.varint(static_cast<std::uint64_t>(code));

    // dtUs and touchX carry the previous frame's values, starting at 0 and none, so a field is
    // written only on the frames where it changes.
    std::uint32_t dtUs = 0;
    std::optional<double> touchX;
    for (const ReplayFrame& frame : replay.frames) {
        std::uint8_t flags = frame.crt ? kCrt : 0;
        if (frame.dtUs != dtUs)
            flags |= kTimeChanged;
        if (!frame.events.empty())
            flags |= kHasEvents;
        if (frame.touchX != touchX)
            flags |= kTouchChanged;
        out.byte(flags);
        if (flags & kTimeChanged)
            out.varint(frame.dtUs);
        if (flags & kHasEvents) {
            out.varint(frame.events.size());
            for (const ReplayEvent& event : frame.events)
                writeEvent(out, event);
        }
        if (flags & kTouchChanged) {
            out.byte(frame.touchX ? 1 : 0);
            // Stores the double as its raw bit pattern, so it reads back exactly.
            if (frame.touchX)
                out.fixed64(sameBits<std::uint64_t>(*frame.touchX));
        }
        dtUs = frame.dtUs;
        touchX = frame.touchX;
    }
    out.varint(replay.checks.size());
    std::uint32_t previous = 0;
    for (const ReplayCheck& check : replay.checks) {
        // Writes hash frames as gaps from the previous one, the first gap counted from frame 0.
        // decodeBody() rejects a zero gap after the first, so frames must ascend strictly.
        out.varint(check.frame - previous);
        out.fixed64(check.hash);
        previous = check.frame;
    }
    return std::move(out.bytes());
}

bool inflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, std::string* error)
{
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) {
        *error = "out of memory";
        return false;
    }
    std::size_t availableIn = in.size();
    const std::uint8_t* nextIn = in.data();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::uint8_t chunk[16384];
    // Loops while the decoder fills whole 16 KiB chunks. The size check comes before each copy, so
    // a small file that inflates to a huge body stops at kMaxReplayBodyBytes.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t availableOut = sizeof chunk;
        std::uint8_t* nextOut = chunk;
        result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        const std::size_t produced = sizeof chunk - availableOut;
        if (out.size() + produced > kMaxReplayBodyBytes) {
            BrotliDecoderDestroyInstance(state);
            *error = "damaged: its contents inflate past " + std::to_string(kMaxReplayBodyBytes >> 20) + " MiB";
            return false;
        }
        out.insert(out.end(), chunk, chunk + produced);
    }
    BrotliDecoderDestroyInstance(state);
    // Success also requires every input byte to be consumed; input left after the stream's end
    // counts as damage.
    if (result == BROTLI_DECODER_RESULT_SUCCESS && availableIn == 0)
        return true;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
        *error = "truncated: the file ends inside its compressed contents";
    else if (result == BROTLI_DECODER_RESULT_SUCCESS)
        *error = "damaged: bytes follow the end of its contents";
    else
        *error = "damaged: its compressed contents do not decode";
    return false;
}

bool decodeBody(std::span<const std::uint8_t> body, Replay& replay, std::string* error)
{
    ReplayHeader& h = replay.header;
    Reader in(body);
    h.seed = in.fixed64();
    for (std::uint64_t& word : h.randomState)
        word = in.fixed64();
    h.startWave = static_cast<int>(in.bounded(1000000));
    h.date = in.signedVarint();
    h.finalScore = in.signedVarint();
    h.finalWave = static_cast<int>(in.bounded(0x7FFFFFFF));
    // Each frame takes at least its flags byte, so a count beyond the bytes left is a lie, caught before reserving.
    h.frameCount = static_cast<std::uint32_t>(in.bounded(in.left()));
    h.finalHash = in.fixed64();
    h.platform = in.text(kMaxPlatformBytes);
    // Caps the held-key count at 1024 and at the bytes left, since each key takes at least one
    // byte.
    const auto held = static_cast<std::size_t>(in.bounded(std::min<std::size_t>(in.left(), 1024)));
    for (std::size_t i = 0; i < held && in.ok(); ++i)
        h.heldKeys.push_back(static_cast<int>(in.bounded(0xFFFF)));
    if (!in.ok()) {
        *error = "truncated or damaged: its header does not read";
        return false;
    }

    replay.frames.reserve(h.frameCount);
    // The frame is reused across iterations, so dtUs and touchX keep the previous frame's values
    // when their flags are clear, mirroring encodeBody(); only events are cleared.
    ReplayFrame frame;
    for (std::uint32_t i = 0; i < h.frameCount; ++i) {
        const std::uint8_t flags = in.byte();
        // Unknown flag bits fail the frame rather than being ignored.
        if (flags & ~kKnownFlags)
            in.fail();
        frame.events.clear();
        frame.crt = flags & kCrt;
        if (flags & kTimeChanged)
            frame.dtUs = static_cast<std::uint32_t>(in.bounded(0xFFFFFFFF));
        if (flags & kHasEvents) {
            const auto count = in.bounded(kMaxEventsPerFrame);
            for (std::uint64_t e = 0; e < count && in.ok(); ++e) {
                // Accepts any code up to 0xFFFF together with the three low flag bits.
                const std::uint64_t raw = in.bounded(0xFFFFull << 3 | 7);
                const bool focus = raw & 4;
                frame.events.push_back({ focus ? ReplayEvent::Kind::FocusPause : ReplayEvent::Kind::Key,
                    static_cast<int>(raw >> 3), (raw & 2) != 0, (raw & 1) != 0 });
            }
        }
        if (flags & kTouchChanged) {
            const std::uint8_t present = in.byte();
            // The presence byte must be 0 or 1; with 1, the next 8 bytes are the double's bits.
            if (present > 1)
                in.fail();
            frame.touchX = present ? std::optional<double>(sameBits<double>(in.fixed64())) : std::nullopt;
        }
        if (!in.ok()) {
            *error = "truncated or damaged at frame " + std::to_string(i) + " of " + std::to_string(h.frameCount);
            return false;
        }
        replay.frames.push_back(frame);
    }
    // There can be no more hashes than frames, since each hash names a distinct frame below
    // frameCount.
    const auto checks = static_cast<std::size_t>(in.bounded(h.frameCount));
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < checks && in.ok(); ++i) {
        const std::uint64_t step = in.varint();
        at += step;
        // Frames must rise strictly and stay below frameCount: with frameCount 10, gaps 0, 4 and 3
        // give frames 0, 4 and 7, while a further gap of 3 would reach 10 and fail.
        if ((i > 0 && step == 0) || at >= h.frameCount)
            in.fail();
        replay.checks.push_back({ static_cast<std::uint32_t>(at), in.fixed64() });
    }
    if (!in.ok()) {
        *error = "truncated or damaged in its state hashes";
        return false;
    }
    if (!in.atEnd()) {
        *error = "damaged: bytes follow its state hashes";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> encodeReplay(const Replay& replay)
{
    Writer out;
    for (const char c : kReplayMagic)
        out.byte(static_cast<std::uint8_t>(c));
    // Writes the format version in two bytes, then the simulation version's four bytes, low byte
    // first each time; decodeReplay() reads them from offsets 8 to 13.
    out.byte(static_cast<std::uint8_t>(kReplayFormatVersion & 0xFF));
    out.byte(static_cast<std::uint8_t>(kReplayFormatVersion >> 8));
    for (int i = 0; i < 4; ++i)
        out.byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(replay.header.simulationVersion) >> (8 * i)));

    const std::vector<std::uint8_t> body = encodeBody(replay);
    // Grows the buffer by Brotli's worst-case bound after the prefix, compresses in place, then
    // shrinks it to the size the encoder reports.
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
    std::vector<std::uint8_t>& bytes = out.bytes();
    const std::size_t prefix = bytes.size();
    bytes.resize(prefix + size);
    // Quality 9, not the best (11): measured on a 7.6-minute game, 11 saved 7 % of the bytes for twelve times the
    // time (166 ms against 14 ms of one core), and the file is far inside its budget either way.
    if (!BrotliEncoderCompress(
            kBrotliQuality, 22, BROTLI_MODE_GENERIC, body.size(), body.data(), &size, bytes.data() + prefix))
        return {};
    bytes.resize(prefix + size);
    return std::move(bytes);
}

ReplayReadResult decodeReplay(std::span<const std::uint8_t> bytes)
{
    ReplayReadResult result;
    if (bytes.empty())
        return { std::nullopt, "not a replay file: it is empty" };
    if (bytes.size() < kReplayMagic.size()
        || std::memcmp(bytes.data(), kReplayMagic.data(), kReplayMagic.size()) != 0) {
        // A shorter input that matches the start of the magic is reported as truncated; anything
        // else that does not begin with the magic is not a replay.
        if (bytes.size() < kReplayMagic.size() && std::memcmp(bytes.data(), kReplayMagic.data(), bytes.size()) == 0)
            return { std::nullopt, "truncated: the file ends inside its header" };
        return { std::nullopt, "not a replay file: it does not start with " + std::string(kReplayMagic) };
    }
    // The size cap is checked only after the magic, so an unrelated large file gets the
    // not-a-replay message.
    if (bytes.size() > kMaxReplayFileBytes)
        return { std::nullopt, "too large for a replay (" + std::to_string(bytes.size()) + " bytes)" };
    if (bytes.size() < kPrefixBytes)
        return { std::nullopt, "truncated: the file ends inside its header" };
    Replay replay;
    replay.header.formatVersion = bytes[8] | bytes[9] << 8;
    replay.header.simulationVersion
        = static_cast<int>(static_cast<std::uint32_t>(bytes[10]) | static_cast<std::uint32_t>(bytes[11]) << 8
            | static_cast<std::uint32_t>(bytes[12]) << 16 | static_cast<std::uint32_t>(bytes[13]) << 24);
    // Only the format version must match here; the simulation version is kept in the header
    // unchecked.
    if (replay.header.formatVersion != kReplayFormatVersion)
        return { std::nullopt,
            "a replay of format version " + std::to_string(replay.header.formatVersion)
                + "; this program reads version " + std::to_string(kReplayFormatVersion) };
    std::vector<std::uint8_t> body;
    // Either step leaves its message in result.error, and result.replay stays empty.
    if (!inflate(bytes.subspan(kPrefixBytes), body, &result.error) || !decodeBody(body, replay, &result.error))
        return result;
    result.replay = std::move(replay);
    return result;
}

bool readReplayFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot open it";
        return false;
    }
    bytes.clear();
    char chunk[65536];
    // Read in chunks rather than trusting a size: a device or pipe has none, and an endless one must stop.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        // read() reports failure on the last partial chunk, so gcount() still collects its bytes.
        // The cap is checked after each chunk, so at most one chunk past it is read.
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        if (bytes.size() > kMaxReplayFileBytes) {
            *error = "too large for a replay (over " + std::to_string(kMaxReplayFileBytes >> 20) + " MiB)";
            return false;
        }
    }
    // bad() separates a real read error from the end of file that ended the loop.
    if (file.bad()) {
        *error = "cannot read it";
        return false;
    }
    return true;
}

} // namespace zb
