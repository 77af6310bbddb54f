// The command line: arguments separated by NUL bytes, as the kernel hands them over.

#include "fuzz/fuzz_check.h"
#include "runner/command_line.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Splits the fuzz input at NUL bytes into argument views, parses them, and checks the result: a
// rejection must carry an error message, and an accepted command line must keep every option in
// range.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    // Using `<=` makes an empty input one empty argument and keeps a trailing empty argument:
    // "a\0" gives "a" then "" (end is clamped to 2, start becomes 3).
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const zb::ParsedCommandLine parsed = zb::parseCommandLine(args);
    if (!parsed.options) {
        ZB_FUZZ_CHECK(!parsed.error.empty());
        return 0;
    }
    const zb::CommandLine& options = *parsed.options;
    ZB_FUZZ_CHECK(options.wave >= 1 && options.wave <= zb::kMaxStartWave);
    ZB_FUZZ_CHECK(std::isfinite(options.dtMs) && options.dtMs > 0 && options.dtMs <= 10000);
    ZB_FUZZ_CHECK(!options.frames || *options.frames >= 0);
    // A headless run must have a frame count.
    ZB_FUZZ_CHECK(!options.headless || options.frames);
    ZB_FUZZ_CHECK(!(options.headless && options.fullscreen));
    ZB_FUZZ_CHECK(
        options.scene == "title" || options.scene == "game" || options.scene == "demo" || options.scene == "ships");
    // An input file or audio output is accepted only with headless.
    ZB_FUZZ_CHECK(options.headless || (options.inputFile.empty() && options.audioOut.empty()));
    return 0;
}
