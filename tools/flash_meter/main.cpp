// flash_meter: counts general flashes in a run of PNG frames (see flash_meter.h for the measure).
//
//   flash_meter [--fps N] [--field WxH] [--step PX] [--max N] FRAME.png...
//
// Prints the most flashes in any one second; with --max, exits 1 when that is more than N.

#include "tools/flash_meter/flash_meter.h"

#define STB_IMAGE_IMPLEMENTATION
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stb_image.h>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: flash_meter [--fps N] [--field WxH] [--step PX] [--max N] FRAME.png...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    zb::FlashMeterOptions options;
    std::optional<int> most;
    std::vector<std::string> files;
    // An option takes the next argument only when one exists; as the last argument it falls
    // through to the dash test and prints usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--fps" && hasValue) {
            // atof and atoi give 0 for text that is not a number, which the check below rejects
            // for the rate and step; a non-numeric --max becomes 0.
            options.framesPerSecond = std::atof(argv[++i]);
        } else if (arg == "--field" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.fieldWidth, &options.fieldHeight) != 2)
                return usage();
        } else if (arg == "--step" && hasValue) {
            options.step = std::atoi(argv[++i]);
        } else if (arg == "--max" && hasValue) {
            most = std::atoi(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty() || options.framesPerSecond <= 0 || options.step <= 0 || options.fieldWidth <= 0
        || options.fieldHeight <= 0)
        return usage();

    std::unique_ptr<zb::FlashMeter> meter;
    int width = 0;
    int height = 0;
    for (const std::string& file : files) {
        int w = 0;
        int h = 0;
        int channels = 0;
        // Asking stbi_load for 4 components decodes every file as RGBA whatever it stores, and the
        // deleter frees each frame's pixels on every path, the early returns included.
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load(file.c_str(), &w, &h, &channels, 4), stbi_image_free);
        if (!pixels) {
            std::fprintf(stderr, "flash_meter: cannot read %s: %s\n", file.c_str(), stbi_failure_reason());
            return 1;
        }
        // The meter is built from the first decoded frame because the picture size is only known
        // then; every later frame must match it.
        if (!meter) {
            width = w;
            height = h;
            meter = std::make_unique<zb::FlashMeter>(w, h, options);
        } else if (w != width || h != height) {
            std::fprintf(
                stderr, "flash_meter: %s is %d x %d, the first frame %d x %d\n", file.c_str(), w, h, width, height);
            return 1;
        }
        meter->addFrame({ pixels.get(), static_cast<std::size_t>(w) * h * 4 }, 4);
    }
    const int flashes = meter->maxFlashesPerSecond();
    std::printf("%d frames, at most %d general flashes in one second\n", meter->frames(), flashes);
    // Without --max the count is only printed and the exit status is 0.
    return most && flashes > *most ? 1 : 0;
}
