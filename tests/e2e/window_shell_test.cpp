// The real window's menu and full screen on a 1440 x 900 virtual screen with a window manager (openbox), driven with
// real keys (xdotool) and seen through screenshots of the whole screen (xwd).

#include "tests/e2e/run_program.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace zb::test {
namespace {

// Runs script under a fresh 1440 x 900 X server with openbox; zenoblast's path is in $ZB.
int underXWithWindowManager(const std::string& script, const std::string& log)
{
    const std::string command = "ZB='" + std::string(ZB_EXECUTABLE)
        + "' '" ZB_XRUN "' -s 1440x900x24 bash -c 'openbox & OB=$!; sleep 1; " + script
        + "; S=$?; kill $OB; exit $S' > " + log + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A screenshot of the whole screen written by xwd (32-bit pixels, as Xvfb at depth 24 gives them).
Picture readXwd(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string data { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    const auto field = [&](int index) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(data.at(static_cast<std::size_t>(index * 4 + i)));
        return value;
    };
    Picture picture;
    picture.width = static_cast<int>(field(4));
    picture.height = static_cast<int>(field(5));
    const bool lsbFirst = field(7) == 0;
    const std::uint32_t bytesPerLine = field(12);
    const std::size_t start = field(0) + field(19) * 12; // header, then the colour map
    // Pixels are 4 bytes apart at depth 24, whatever bits-per-pixel the header gives (xwd writes 24 or 32).
    const std::uint32_t stride = bytesPerLine / static_cast<std::uint32_t>(picture.width);
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t at = start + y * bytesPerLine + x * stride;
            const auto byte = [&](int i) { return static_cast<std::uint8_t>(data.at(at + (lsbFirst ? i : 3 - i))); };
            std::uint8_t* out = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            out[0] = byte(2);
            out[1] = byte(1);
            out[2] = byte(0);
            out[3] = 255;
        }
    return picture;
}

// Whether any pixel in the box looks like the page's accent blue (0x4488ff), as the hint is drawn.
bool hasAccentBlue(const Picture& picture, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            if (p[2] > 180 && p[0] < 120 && p[1] > 80 && p[1] < 180)
                return true;
        }
    return false;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Shell commands: wait until `condition` holds, checking every 0.1 s for up to `seconds`; fail the script if not.
std::string waitFor(const std::string& condition, int seconds = 30)
{
    return " for i in $(seq " + std::to_string(seconds * 10) + "); do " + condition + " && break; sleep 0.1; done; "
        + condition + " || exit 3;";
}

TEST(WindowShell, MenuKeysSwitchAndStoreTheModeAndFullScreenFitsThePicture)
{
    ScratchDir dir;
    const std::string store = dir / "store";
    const std::string mode = store + "/zenoblast-display-mode";
    const std::string geometry = "xdotool getwindowgeometry $W | grep -q \"Geometry: ";
    // A game at the challenge stage of wave 5 (nothing attacks), so the run does not end by itself; the keys
    // come once the window is on screen, focused and drawing through its display programs. Ctrl+Q ends it.
    const std::string script = "$ZB --wave 5 --seed 1 --store " + store + " --dump-state " + (dir / "s.json") + " > "
        + (dir / "first.txt") + " & P=$!;" + waitFor("grep -q display.ready " + (dir / "first.txt"))
        + waitFor("W=$(xdotool search --onlyvisible --name Zenoblast | head -n 1); [ -n \"$W\" ]")
        + " xdotool windowfocus --sync $W; sleep 0.5;"
          " xdotool key ctrl+2;"
        + waitFor("grep -qx crt " + mode) + " sleep 1; xwd -root -silent > " + (dir / "crt.xwd") + ";"
        + " xdotool key ctrl+1;" + waitFor("grep -qx vector " + mode) + " sleep 1; xwd -root -silent > "
        + (dir / "vector.xwd") + "; xdotool key ctrl+2;" + waitFor("grep -qx crt " + mode) + " xdotool key F11;"
        + waitFor(geometry + "1440x900\"") + " sleep 2; xwd -root -silent > " + (dir / "full.xwd")
        + "; xdotool getwindowgeometry $W > " + (dir / "full-geometry.txt") + ";" + " xdotool key Escape;"
        + waitFor(geometry + "768x\"") + " sleep 2; xwd -root -silent > " + (dir / "back.xwd") + ";"
        + " xdotool key ctrl+q;" + waitFor("! kill -0 $P 2>/dev/null")
        + " wait $P || exit 4;"
        // The next start: the stored mode comes back checked.
        + " $ZB --store " + store + " --frames 30 > " + (dir / "second.txt") + " || exit 5";
    ASSERT_EQ(underXWithWindowManager(script, dir / "x.txt"), 0) << readText(dir / "x.txt");
    // ZB_WINDOW_SHOTS=DIR keeps the screenshots, to look at them.
    if (const char* keep = std::getenv("ZB_WINDOW_SHOTS")) {
        EXPECT_EQ(std::system(("cp " + dir / "*.xwd" + " " + keep).c_str()), 0);
    }

    EXPECT_NE(readText(dir / "first.txt").find("[SHELL] display menu: vector on, crt off"), std::string::npos)
        << "the first start syncs the default vector mode";
    EXPECT_NE(readText(dir / "second.txt").find("[SHELL] display menu: vector off, crt on"), std::string::npos)
        << "the stored CRT choice comes back checked";

    // Full screen: the picture at 1029 x 900 from x = 205, black on both sides, the hint over its top.
    const Picture full = readXwd(dir / "full.xwd");
    ASSERT_EQ(full.width, 1440);
    ASSERT_EQ(full.height, 900);
    EXPECT_EQ(full.peak(0, 0, 200, 900), 0) << "left of the picture";
    EXPECT_EQ(full.peak(1240, 0, 1440, 900), 0) << "right of the picture";
    EXPECT_GT(full.peak(205, 100, 1234, 800), 60) << "the picture itself";
    EXPECT_TRUE(hasAccentBlue(full, 500, 20, 940, 90)) << "the hint";

    // Escape left full screen and reached neither the game's pause nor anything else.
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["scene"].string(), "GameScene");
    EXPECT_EQ(state["hud"]["pauseText"].string(), "");
    EXPECT_EQ(state["store"]["zenoblast-display-mode"].string(), "crt");
    const Picture back = readXwd(dir / "back.xwd");
    EXPECT_FALSE(hasAccentBlue(back, 500, 20, 940, 90)) << "the hint went with full screen";
}

} // namespace
} // namespace zb::test
