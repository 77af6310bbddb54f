#pragma once

#include "tests/support/json_value.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb::test {

// A scratch directory for one test, removed afterwards.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Runs the zenoblast executable with these arguments (shell-quoted here) and answers its exit status.
int runZenoblast(const std::vector<std::string>& args, std::string* output = nullptr);
// The same, after a shell prefix (limits, a change of user) that ends by running the program.
int runZenoblastWith(const std::string& shellPrefix, const std::vector<std::string>& args, std::string* output);

// Runs the script with bash under a fresh X server of the given screen size, zenoblast's path in $ZB and the
// scratch directory in $D, after the environment's assignments; answers the script's status. The script's output
// goes to run.txt.
int runUnderX(const ScratchDir& dir, const std::string& script, const std::string& screen = "1024x768x24",
    const std::string& environment = "");

// For a script of runUnderX: waits until the window is on screen with its display programs built (their
// compilation stalls the first frames, and a key pressed and released during a stall counts as never held), then
// gives it the keyboard; the window's id is left in $W.
inline constexpr const char* kWaitUntilShowing
    = "for i in $(seq 600); do grep -q display.ready $D/log.txt && break; sleep 0.1; done\n"
      "W=$(xdotool search --sync --onlyvisible --name Zenoblast | head -n 1)\n"
      "xdotool windowfocus --sync $W; sleep 0.5\n";

JsonValue readJsonFile(const std::string& path);
void writeTextFile(const std::string& path, const std::string& text);

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The brightest channel of the brightest pixel in the box, 0..255.
    int peak(int x0, int y0, int x1, int y1) const;
};

Picture readPng(const std::string& path);

} // namespace zb::test
