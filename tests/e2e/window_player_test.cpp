// The real window as a player meets it, under a virtual X server with a window manager (openbox) and real keys
// and mouse clicks (xdotool): the keys stay with the game around the menu bar, a menu pauses the game, P pauses in
// full screen, the picture fits a window of any size, every fire key starts a game, any key holds off the demo,
// --wave 1 starts a game, and the sound server knows the program by its name. Each test runs a script written into
// its scratch directory.

#include "tests/e2e/run_program.h"
#include "tests/support/case_name.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace zb::test {
namespace {

// Runs the script under a fresh 1440 x 900 X server with the openbox window manager (runUnderX), which menus,
// full screen and resizing need.
int runWithOpenbox(const ScratchDir& dir, const std::string& script)
{
    return runUnderX(dir, "openbox & OB=$!\nsleep 1\n" + script + "\nS=$?\nkill $OB\nexit $S\n", "1440x900x24");
}

// Ctrl+Q closes the window, which writes --dump-state; the script fails if the program does not end well.
const char* const kQuit = "xdotool key ctrl+q\nwait $Z || exit 4\n";

void press(std::string& script, const std::string& key, double seconds = 0.3)
{
    script += "xdotool keydown " + key + "; sleep " + std::to_string(seconds) + "; xdotool keyup " + key + "\n";
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// ---- The keys stay with the game ----

struct MenuKeysCase
{
    const char* name;
    std::string action; // what the player does to the menu bar
    bool pausesTheGame; // the action opened a menu
};

class MenuKeys : public testing::TestWithParam<MenuKeysCase>
{
};

// After the action the arrows steer and Escape pauses. A menu pauses the game while it is open, so there the first
// Escape resumes it: had the menu not paused it, that Escape would pause it and the arrow would steer nothing.
TEST_P(MenuKeys, ArrowsSteerAndEscapePausesAfterwards)
{
    const MenuKeysCase& c = GetParam();
    ScratchDir dir;
    // A challenge stage (wave 5) keeps the fighter alive.
    std::string script = "$ZB --wave 5 --seed 1 --store $D/store --dump-state $D/s.json > $D/log.txt 2>&1 & Z=$!\n";
    script += kWaitUntilShowing;
    script += c.action + "\nsleep 0.5\n";
    if (c.pausesTheGame)
        press(script, "Escape", 0.1);
    press(script, "Right", 1.0);
    press(script, "Escape", 0.1);
    script += "sleep 0.3\n";
    script += kQuit;
    ASSERT_EQ(runWithOpenbox(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    const JsonValue state = readJsonFile(dir / "s.json");
    ASSERT_EQ(state["scene"].string(), "GameScene");
    EXPECT_GT(state["player"]["x"].number(), 384 + 100) << "the arrow did not steer";
    EXPECT_TRUE(state["paused"].boolean()) << "the last Escape did not pause";
}

INSTANTIATE_TEST_SUITE_P(WindowPlayer, MenuKeys,
    testing::Values(
        // The application menu's title sits at the left of the menu bar, at the top of the window.
        MenuKeysCase { "MenuOpenedByMouseClosedByEscape",
            "xdotool mousemove --window $W 30 10 click 1; sleep 0.7; xdotool key Escape", true },
        MenuKeysCase { "LoneAlt", "xdotool key alt", false }),
    test::CaseName {});

// P pauses in full screen, where Escape leaves full screen, and the window stays full screen.
TEST(WindowPlayer, PPausesAndResumesInFullScreenAndQLeavesForTheTitle)
{
    ScratchDir dir;
    std::string script
        = "$ZB --fullscreen --wave 5 --seed 1 --store $D/store --dump-state $D/s.json > $D/log.txt 2>&1 & Z=$!\n";
    script += kWaitUntilShowing;
    press(script, "p", 0.1);
    script += "sleep 0.5; xwd -id $W -silent > $D/paused.xwd\n"
              "xdotool getwindowgeometry $W > $D/paused-geometry.txt\n";
    press(script, "p", 0.1);
    press(script, "Right", 1.0);
    press(script, "p", 0.1);
    press(script, "q", 0.1);
    script += "sleep 0.5\nxdotool getwindowgeometry $W > $D/geometry.txt\n";
    script += kQuit;
    ASSERT_EQ(runWithOpenbox(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    if (const char* keep = std::getenv("ZB_WINDOW_SHOTS")) {
        EXPECT_EQ(std::system(("cp " + dir / "paused.xwd" + " " + keep).c_str()), 0);
    }
    EXPECT_NE(readText(dir / "paused-geometry.txt").find("1440x900"), std::string::npos) << "P left full screen";
    EXPECT_NE(readText(dir / "geometry.txt").find("1440x900"), std::string::npos) << "P left full screen";
    EXPECT_NE(readText(dir / "log.txt").find("left from the pause"), std::string::npos) << "Q did not leave";
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["scene"].string(), "TitleScene") << "Q in the pause leaves for the title";
}

// ---- The picture fits the window ----

struct FitCase
{
    const char* name;
    int width; // the size asked of the window manager, px
    int height;
    int expectedViewWidth; // the game area's width it ends at: the window keeps a minimum size
};

class PictureFit : public testing::TestWithParam<FitCase>
{
};

// The game area's last frame (--screenshot) holds the whole 8 : 7 picture, centred: nothing lit outside it, and the
// HUD's score (top left), ships (top right) and the fighter (bottom) all inside it near its edges.
TEST_P(PictureFit, TheWholePictureIsVisibleAndCentred)
{
    const FitCase& c = GetParam();
    ScratchDir dir;
    std::string script = "$ZB --wave 5 --seed 1 --frames 700 --store $D/store --screenshot $D/w.png"
                         " > $D/log.txt 2>&1 & Z=$!\n";
    script += kWaitUntilShowing;
    script += "xdotool windowsize --sync $W " + std::to_string(c.width) + " " + std::to_string(c.height)
        + " || true\nsleep 1\nxwd -root -silent > $D/resized.xwd\nwait $Z || exit 4\n";
    ASSERT_EQ(runWithOpenbox(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    if (const char* keep = std::getenv("ZB_WINDOW_SHOTS")) {
        EXPECT_EQ(std::system(("cp " + dir / "w.png" + " " + keep + "/" + c.name + ".png").c_str()), 0);
    }
    const Picture view = readPng(dir / "w.png");
    EXPECT_EQ(view.width, c.expectedViewWidth);
    ASSERT_GT(view.height, 0);
    // The fitted picture: as large as fits at 8 : 7, centred.
    const int pictureWidth = std::min(view.width, static_cast<int>(std::lround(view.height * 8.0 / 7.0)));
    const int pictureHeight = std::min(view.height, static_cast<int>(std::lround(view.width * 7.0 / 8.0)));
    const int x0 = (view.width - pictureWidth) / 2, y0 = (view.height - pictureHeight) / 2;
    const int x1 = x0 + pictureWidth, y1 = y0 + pictureHeight;
    EXPECT_EQ(view.peak(0, 0, std::max(x0 - 1, 0), view.height), 0) << "lit left of the picture";
    EXPECT_EQ(view.peak(std::min(x1 + 1, view.width), 0, view.width, view.height), 0) << "lit right of the picture";
    EXPECT_EQ(view.peak(0, 0, view.width, std::max(y0 - 1, 0)), 0) << "lit above the picture";
    EXPECT_EQ(view.peak(0, std::min(y1 + 1, view.height), view.width, view.height), 0) << "lit below the picture";
    const auto at = [&](double fx, double fy) {
        return std::pair { x0 + static_cast<int>(fx * pictureWidth), y0 + static_cast<int>(fy * pictureHeight) };
    };
    const auto [scoreX0, scoreY0] = at(0.0, 0.0);
    const auto [scoreX1, scoreY1] = at(0.25, 0.08);
    EXPECT_GT(view.peak(scoreX0, scoreY0, scoreX1, scoreY1), 80) << "the score is not at the picture's top left";
    const auto [shipsX0, shipsY0] = at(0.75, 0.0);
    const auto [shipsX1, shipsY1] = at(1.0, 0.08);
    EXPECT_GT(view.peak(shipsX0, shipsY0, shipsX1, shipsY1), 80) << "the ships are not at the picture's top right";
    const auto [fighterX0, fighterY0] = at(0.4, 0.84);
    const auto [fighterX1, fighterY1] = at(0.6, 1.0);
    EXPECT_GT(view.peak(fighterX0, fighterY0, fighterX1, fighterY1), 80) << "the fighter is not at the bottom";
}

INSTANTIATE_TEST_SUITE_P(WindowPlayer, PictureFit,
    testing::Values(FitCase { "Wide", 1200, 900, 1200 }, FitCase { "Small", 400, 350, 400 },
        FitCase { "BelowTheMinimum", 100, 80, 320 }),
    test::CaseName {});

// ---- Starting and the demo ----

struct StartCase
{
    const char* name;
    std::string before; // shell commands before the key; on the title, past its start cooldown even when the
                        // first frames are slow (a loaded machine)
    std::string key;
};

class StartKey : public testing::TestWithParam<StartCase>
{
};

TEST_P(StartKey, StartsARealGame)
{
    const StartCase& c = GetParam();
    ScratchDir dir;
    std::string script = "$ZB --seed 1 --store $D/store --dump-state $D/s.json > $D/log.txt 2>&1 & Z=$!\n";
    script += kWaitUntilShowing;
    script += c.before + "\n";
    press(script, c.key, 0.1);
    script += "sleep 0.5\n";
    script += kQuit;
    ASSERT_EQ(runWithOpenbox(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["scene"].string(), "GameScene");
    EXPECT_FALSE(state["demo"].boolean());
}

INSTANTIATE_TEST_SUITE_P(WindowPlayer, StartKey,
    testing::Values(StartCase { "ZOnTheTitle", "sleep 3", "z" },
        StartCase { "ReturnInTheDemo",
            "for i in $(seq 300); do grep -q 'LAUNCHING ATTRACT' $D/log.txt && break; sleep 0.1; done; sleep 1",
            "Return" },
        StartCase { "ZInTheDemo",
            "for i in $(seq 300); do grep -q 'LAUNCHING ATTRACT' $D/log.txt && break; sleep 0.1; done; sleep 1", "z" }),
    test::CaseName {});

// Keys the game has no use for hold off the demo on the title too: left alone, it starts 11.5 s after the title
// appeared; a key at 6 s and another at 12 s push it past 20 s.
TEST(WindowPlayer, AnyKeyHoldsOffTheDemo)
{
    ScratchDir dir;
    std::string script = "$ZB --seed 1 --store $D/store --dump-state $D/s.json > $D/log.txt 2>&1 & Z=$!\n";
    script += kWaitUntilShowing;
    script += "sleep 5\n";
    press(script, "a", 0.1);
    script += "sleep 6\n";
    press(script, "F5", 0.1);
    script += "sleep 4\n";
    script += kQuit;
    ASSERT_EQ(runWithOpenbox(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    EXPECT_EQ(readText(dir / "log.txt").find("LAUNCHING ATTRACT"), std::string::npos);
    EXPECT_EQ(readJsonFile(dir / "s.json")["scene"].string(), "TitleScene");
}

TEST(WindowPlayer, WaveOneStartsAGame)
{
    ScratchDir dir;
    const std::string script
        = "$ZB --wave 1 --seed 1 --frames 30 --store $D/store --dump-state $D/s.json > $D/log.txt 2>&1\n";
    ASSERT_EQ(runWithOpenbox(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    const JsonValue state = readJsonFile(dir / "s.json");
    EXPECT_EQ(state["scene"].string(), "GameScene");
    EXPECT_EQ(state["wave"].number(), 1);
    EXPECT_FALSE(state["demo"].boolean());
}

// The desktop's volume mixer lists the game's sound by the sound server's client name and icon.
TEST(WindowPlayer, TheSoundServerKnowsTheGameByItsNameAndIcon)
{
    ScratchDir dir;
    std::string script = "set -e\nP=$D/pulse; mkdir -p $P\n"
                         "export XDG_RUNTIME_DIR=$P HOME=$P PULSE_SERVER=unix:$P/native\n"
                         "pulseaudio -D -n --exit-idle-time=-1 --use-pid-file=yes"
                         " -L 'module-null-sink sink_name=zbnull rate=48000'"
                         " -L \"module-native-protocol-unix auth-anonymous=1 socket=$P/native\"\n"
                         "$ZB --store $D/store > $D/log.txt 2>&1 & Z=$!\n";
    script += kWaitUntilShowing;
    press(script, "Return", 0.1);
    script += "sleep 1.5\npactl list sink-inputs > $D/inputs.txt\npactl list clients > $D/clients.txt\n";
    script += kQuit;
    script += "kill $(cat $P/pulse/pid) || true\n";
    ASSERT_EQ(runWithOpenbox(dir, script), 0) << readText(dir / "run.txt") << readText(dir / "log.txt");
    const std::string inputs = readText(dir / "inputs.txt");
    EXPECT_NE(inputs.find("application.name = \"Zenoblast\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("application.icon_name = \"org.zenoblast.zenoblast\""), std::string::npos) << inputs;
    EXPECT_EQ(readText(dir / "clients.txt").find("QtPulseAudio"), std::string::npos);
}

} // namespace
} // namespace zb::test
