// The headless runner's key script: any file a user names with --input.

#include "fuzz/fuzz_check.h"
#include "runner/input_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The same bytes read back from a file under a cap near their length: refused exactly when they are longer.
void checkSizeCap(std::string_view text)
{
    static const std::string path = [] {
        std::string pattern = "/tmp/zb-fuzz-script-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        std::atexit([] { std::remove(path.c_str()); });
        return pattern;
    }();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    const std::size_t cap = text.empty() ? 0 : text.size() - 1 + static_cast<unsigned char>(text[0]) % 3;
    std::string error;
    const std::optional<std::string> read = zb::readInputScriptFile(path, cap, &error);
    ZB_FUZZ_CHECK(read.has_value() == (text.size() <= cap));
    ZB_FUZZ_CHECK(!read || *read == text);
    ZB_FUZZ_CHECK(read || error.find("longer than") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkSizeCap(text);
    std::string error;
    const std::optional<zb::InputScript> script = zb::parseInputScript(text, &error);
    if (!script) {
        // The message names the line and quotes only its start, whatever the file holds.
        ZB_FUZZ_CHECK(error.rfind("line ", 0) == 0);
        ZB_FUZZ_CHECK(error.size() < 200);
        return 0;
    }
    for (std::size_t i = 0; i < script->events.size(); ++i) {
        ZB_FUZZ_CHECK(script->events[i].frame >= 0);
        const zb::ScriptedEvent& event = script->events[i];
        ZB_FUZZ_CHECK(event.action != zb::ScriptedAction::Key || event.code != 0);
        ZB_FUZZ_CHECK(event.pad >= 1 && event.pad <= 8);
        ZB_FUZZ_CHECK(event.x >= -1 && event.x <= 1 && event.y >= -1 && event.y <= 1);
        // A frame time the run can add up and give the game: never zero, negative, endless or not a number.
        ZB_FUZZ_CHECK(
            event.action != zb::ScriptedAction::Stall || (event.stallMs > 0 && event.stallMs <= zb::kMaxStallMs));
        ZB_FUZZ_CHECK(i == 0 || script->events[i - 1].frame <= script->events[i].frame);
    }
    return 0;
}
