// The headless runner's key script: any file a user names with --input.

#include "fuzz/fuzz_check.h"
#include "runner/input_script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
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
        ZB_FUZZ_CHECK(i == 0 || script->events[i - 1].frame <= script->events[i].frame);
    }
    return 0;
}
