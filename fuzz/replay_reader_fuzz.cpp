// The replay reader: any file a player opens or drops, or a damaged one in the folder of kept replays. Inputs whose
// first byte is odd are taken as the compressed body's contents and wrapped in a valid header and Brotli stream
// first, so the fuzzer reaches the frame parser instead of spending itself on Brotli's own checks.

#include "fuzz/fuzz_check.h"
#include "platform/replay/replay_file.h"

#include <brotli/encode.h>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

std::vector<std::uint8_t> wrapBody(std::span<const std::uint8_t> body)
{
    std::vector<std::uint8_t> file(zb::kReplayMagic.begin(), zb::kReplayMagic.end());
    file.insert(file.end(), { static_cast<std::uint8_t>(zb::kReplayFormatVersion), 0, 1, 0, 0, 0 });
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size()) + 16;
    const std::size_t prefix = file.size();
    file.resize(prefix + size);
    if (!BrotliEncoderCompress(
            1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(), body.data(), &size, file.data() + prefix))
        std::abort();
    file.resize(prefix + size);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> input(data, size);
    std::vector<std::uint8_t> wrapped;
    if (size > 0 && (data[0] & 1)) {
        wrapped = wrapBody(input.subspan(1));
        input = wrapped;
    }
    const zb::ReplayReadResult read = zb::decodeReplay(input);
    ZB_FUZZ_CHECK(read.replay.has_value() == read.error.empty());
    if (!read.replay) {
        ZB_FUZZ_CHECK(read.error.size() < 200);
        return 0;
    }
    const zb::Replay& replay = *read.replay;
    ZB_FUZZ_CHECK(replay.header.frameCount == replay.frames.size());
    ZB_FUZZ_CHECK(replay.header.platform.size() <= 64);
    for (std::size_t i = 0; i < replay.checks.size(); ++i) {
        ZB_FUZZ_CHECK(replay.checks[i].frame < replay.header.frameCount);
        ZB_FUZZ_CHECK(i == 0 || replay.checks[i - 1].frame < replay.checks[i].frame);
    }
    // What was read writes back to bytes that read the same again (compared as bytes: a touch target may be NaN).
    const std::vector<std::uint8_t> once = zb::encodeReplay(replay);
    const zb::ReplayReadResult again = zb::decodeReplay(once);
    ZB_FUZZ_CHECK(again.replay.has_value());
    ZB_FUZZ_CHECK(zb::encodeReplay(*again.replay) == once);
    return 0;
}
