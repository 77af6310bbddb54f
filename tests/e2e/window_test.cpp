// The real desktop window under a virtual X server (xrun.sh), driven with real key events (xdotool). Each run
// closes itself after a number of refreshes (--frames) and writes what it showed and its final state.

#include "tests/e2e/run_program.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace zb::test {
namespace {

// Runs script under a fresh X server with zenoblast's path in $ZB; answers the script's status.
int underX(const std::string& script)
{
    const std::string command = "ZB='" + std::string(ZB_EXECUTABLE) + "' '" ZB_XRUN "' -s 1024x768x24 bash -c '"
        + script + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Shell commands that wait until the window is on screen with its display programs built (on a busy machine
// their compilation stalls the first frames, and keys pressed and released during a stall would count as
// never held), then give it the keyboard.
std::string waitUntilShowing(const std::string& log)
{
    // The display programs can be ready a moment before the window system has mapped the window.
    return "for i in $(seq 600); do grep -q display.ready " + log
        + " && break; sleep 0.1; done; for i in $(seq 100); do"
          " W=$(xdotool search --onlyvisible --name Zenoblast | head -n 1); [ -n \"$W\" ] && break; sleep 0.1;"
          " done; xdotool windowfocus --sync $W; sleep 0.5;";
}

TEST(Window, ShowsTheShipViewerGrid)
{
    ScratchDir dir;
    ASSERT_EQ(underX("$ZB --ships --frames 40 --store " + (dir / "store") + " --screenshot " + (dir / "w.png")
                  + " --dump-state " + (dir / "s.json")),
        0);
    EXPECT_EQ(readJsonFile(dir / "s.json")["scene"].string(), "ShipViewerScene");
    const Picture picture = readPng(dir / "w.png");
    ASSERT_EQ(picture.width, 768);
    ASSERT_EQ(picture.height, 672);
    EXPECT_GT(picture.peak(125, 53, 165, 81), 120); // the grunt, normal
    EXPECT_GT(picture.peak(230, 593, 270, 621), 120); // the saucer, hit
    EXPECT_LT(picture.peak(440, 53, 480, 81), 25); // no damaged grunt
    EXPECT_EQ(picture.peak(0, 0, 4, 4), 0); // outside the tube
}

// The viewer asked for on the command line is not a trap: Escape leaves it for the title, as on every host.
TEST(Window, EscapeLeavesTheShipViewerForTheTitle)
{
    ScratchDir dir;
    const std::string script = "$ZB --ships --frames 600 --store " + (dir / "store") + " --dump-state "
        + (dir / "s.json") + " > " + (dir / "log.txt") + " & " + waitUntilShowing(dir / "log.txt")
        + " xdotool keydown Escape; sleep 0.3; xdotool keyup Escape; wait";
    ASSERT_EQ(underX(script), 0);
    // The frames are display refreshes: on a slow machine they hold more than the title's idle time, and the
    // attract mode's demo may have begun by the last one. Either way the viewer was left for the title.
    const JsonValue state = readJsonFile(dir / "s.json");
    if (state["scene"].string() == "GameScene") {
        EXPECT_TRUE(state["demo"].boolean()) << "a game, not the demo, after Escape in the viewer";
    } else {
        EXPECT_EQ(state["scene"].string(), "TitleScene");
    }
}

TEST(Window, ArrowsSteerSpaceFiresEscapePausesAndResumes)
{
    ScratchDir dir;
    // Keys are held for a while: a press released before the game looks at it does not count, as in a browser.
    // The game starts at wave 5, a challenge stage, whose enemies fly past without attacking, so the fighter is
    // still there at the end. Steer right to the edge; pause and hold Left (nothing may move); resume and hold
    // Left briefly. The window closes itself at its 600th refresh.
    const std::string script = "$ZB --wave 5 --seed 1 --frames 600 --store " + (dir / "store") + " --dump-state "
        + (dir / "s.json") + " > " + (dir / "log.txt") + " & " + waitUntilShowing(dir / "log.txt")
        + " xdotool keydown Right; sleep 1.5; xdotool keyup Right;"
          " xdotool keydown space; sleep 0.6; xdotool keyup space; sleep 0.2;"
          " xdotool keydown Escape; sleep 0.3; xdotool keyup Escape; sleep 0.3; xdotool keydown Left; sleep 1.5; "
          "xdotool keyup Left;"
          " xdotool keydown Escape; sleep 0.3; xdotool keyup Escape; sleep 0.3; xdotool keydown Left; sleep 0.6; "
          "xdotool keyup Left;"
          " wait";
    ASSERT_EQ(underX(script), 0);
    const JsonValue state = readJsonFile(dir / "s.json");
    ASSERT_EQ(state["scene"].string(), "GameScene");
    const double x = state["player"]["x"].number();
    // Right took it to its limit near 700; the paused Left did nothing (else it would be near 70); the resumed Left
    // brought it back some way (else it would still be at the limit; unmoved it would be at 384).
    EXPECT_GT(x, 420) << "the arrows did nothing, or paused input moved the fighter";
    EXPECT_LT(x, 670) << "the fighter did not move after resuming";
    EXPECT_GE(state["stats"]["shotsFired"].number(), 1);
}

} // namespace
} // namespace zb::test
