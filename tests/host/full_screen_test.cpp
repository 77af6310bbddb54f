// Full screen as the page follows it: the fitting rule, where the picture lies, the hint's timeline and Escape.

#include "game/host/full_screen.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <vector>

namespace zb {
namespace {

struct FitCase
{
    const char* name;
    int viewportWidth;
    int viewportHeight;
    DisplaySize expected;
};

class FitToViewport : public testing::TestWithParam<FitCase>
{
};

// The 768 x 672 picture (height 7/8 of width) is scaled to fit: 1440 x 900 is height-bound, so the
// width is 900 x 8 / 7 = 1028.57, rounded to 1029; 1024 x 1366 is width-bound, so the height is
// 1024 x 7 / 8 = 896.
TEST_P(FitToViewport, KeepsTheAspectAndRoundsHalvesUp)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(fitToViewport(c.viewportWidth, c.viewportHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, FitToViewport,
    testing::Values(FitCase { "Laptop1440x900", 1440, 900, { 1029, 900 } },
        FitCase { "FullHd1920x1080", 1920, 1080, { 1234, 1080 } },
        FitCase { "PortraitTablet1024x1366", 1024, 1366, { 1024, 896 } },
        FitCase { "NaturalSize", 768, 672, { 768, 672 } },
        FitCase { "ExactlyTheAspectTwice", 1536, 1344, { 1536, 1344 } },
        // 12 x 7 / 8 = 10.5: the half goes up.
        FitCase { "HalfRoundsUp", 12, 100, { 12, 11 } }, FitCase { "Empty", 0, 0, { 0, 0 } }),
    test::CaseName());

struct PlaceCase
{
    const char* name;
    int viewWidth;
    int viewHeight;
    DisplaySize picture;
    GameArea expected;
};

class PlaceGameArea : public testing::TestWithParam<PlaceCase>
{
};

// Offsets are half of view minus picture, rounded down: (1440 - 1029) / 2 = 205.5 gives 205, and
// 767 - 768 = -1 gives -1 while 769 - 768 = 1 gives 0.
TEST_P(PlaceGameArea, CentresThePicture)
{
    const PlaceCase& c = GetParam();
    EXPECT_EQ(placeGameArea(c.viewWidth, c.viewHeight, c.picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Views, PlaceGameArea,
    testing::Values(PlaceCase { "Window", 768, 672, { 768, 672 }, { 0, 0, 768, 672 } },
        PlaceCase { "FullScreen1440x900", 1440, 900, { 1029, 900 }, { 205, 0, 1029, 900 } },
        PlaceCase { "Maximised", 1000, 800, { 768, 672 }, { 116, 64, 768, 672 } },
        PlaceCase { "SmallerWindowCutsBothSides", 600, 500, { 768, 672 }, { -84, -86, 768, 672 } },
        PlaceCase { "OddPixelLargerView", 769, 673, { 768, 672 }, { 0, 0, 768, 672 } },
        PlaceCase { "OddPixelSmallerView", 767, 671, { 768, 672 }, { -1, -1, 768, 672 } }),
    test::CaseName());

// Requests are recorded rather than carried out; the fixture sets fullScreen and size itself to
// play the page's part.
class FakeWindow final : public ShellWindow
{
public:
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override { requests.push_back(on); }
    DisplaySize viewport() const override { return size; }

    bool fullScreen = false;
    DisplaySize size { 768, 672 };
    std::vector<bool> requests; // what the page asked for, in order
};

class FullScreenFixture : public testing::Test
{
protected:
    FullScreenFixture()
        : m_surface(768, 672, m_clock, m_random, m_store)
    {
    }

    // Moves the clock to `ms` and runs a refresh, which fires the timers due by then.
    void at(double ms)
    {
        // The time is set, not advanced, so steps use absolute times; a zero-length refresh only
        // fires the timers due by then.
        m_clock.set(ms);
        m_surface.refresh(0.0);
    }

    // Window state changes first, then windowResized, which is how the handling learns of the
    // change.
    void enter(FullScreenHandling& handling, DisplaySize screen = { 1440, 900 })
    {
        m_window.fullScreen = true;
        m_window.size = screen;
        handling.windowResized();
    }

    void leave(FullScreenHandling& handling)
    {
        m_window.fullScreen = false;
        m_window.size = { 768, 672 };
        handling.windowResized();
    }

    ManualClock m_clock;
    SeededRandom m_random { 1 };
    MemoryKeyValueStore m_store;
    Surface m_surface;
    FakeWindow m_window;
};

// The hint's state at one moment of a timeline.
struct HintCheck
{
    // Absolute clock time of the check, in ms.
    double atMs;
    bool visible;
    bool fadingOut;
};

struct HintStep
{
    double atMs;
    // Enter and Leave change full screen; Look runs the checks for that time.
    enum { Enter, Leave, Look } action;
};

struct HintCase
{
    const char* name;
    std::vector<HintStep> steps; // in time order; Look only checks
    std::vector<HintCheck> checks;
};

class HintTimeline : public FullScreenFixture, public testing::WithParamInterface<HintCase>
{
};

TEST_P(HintTimeline, FollowsEnteringAndLeaving)
{
    const HintCase& c = GetParam();
    FullScreenHandling handling(m_surface, m_window);
    std::vector<HintStep> timeline = c.steps;
    for (const HintCheck& check : c.checks)
        timeline.push_back({ check.atMs, HintStep::Look });
    // Steps were put in before the checks, so stable_sort keeps a step ahead of a Look at the same
    // time: the check at 1000 ms sees the leave made at 1000 ms.
    std::stable_sort(
        timeline.begin(), timeline.end(), [](const HintStep& a, const HintStep& b) { return a.atMs < b.atMs; });
    for (const HintStep& step : timeline) {
        at(step.atMs);
        if (step.action == HintStep::Enter)
            enter(handling);
        else if (step.action == HintStep::Leave)
            leave(handling);
        else
            for (const HintCheck& check : c.checks)
                if (check.atMs == step.atMs) {
                    EXPECT_EQ(handling.hint().visible(), check.visible) << "at " << step.atMs << " ms";
                    EXPECT_EQ(handling.hint().fadingOut(), check.fadingOut) << "at " << step.atMs << " ms";
                }
    }
}

// Entering shows the hint fully for 2500 ms, fades it over the next 400 and hides it at 2900.
// Leaving hides it at once, and entering again restarts the whole timeline from that moment: 2800
// + 2500 = 5300 and 2800 + 2900 = 5700.
INSTANTIATE_TEST_SUITE_P(Timelines, HintTimeline,
    testing::Values(HintCase { "EnterAlone", { { 0, HintStep::Enter } },
                        { { 1, true, false }, { 2499, true, false }, { 2500, true, true }, { 2899, true, true },
                            { 2900, false, false } } },
        HintCase { "LeavingHidesAtOnce", { { 0, HintStep::Enter }, { 1000, HintStep::Leave } },
            { { 999, true, false }, { 1000, false, false }, { 2600, false, false } } },
        // The first show's last step would fall at 2900 ms; it must not take away the hint shown at 2800 ms.
        HintCase { "EnterLeaveAt2700EnterAt2800",
            { { 0, HintStep::Enter }, { 2700, HintStep::Leave }, { 2800, HintStep::Enter } },
            { { 2600, true, true }, { 2700, false, false }, { 2800, true, false }, { 2900, true, false },
                { 5299, true, false }, { 5300, true, true }, { 5699, true, true }, { 5700, false, false } } }),
    test::CaseName());

// Opacity falls linearly from 1 at 2500 ms to 0 at 2900, so the midpoint 2700 gives 0.5.
TEST_F(FullScreenFixture, HintFadesLinearlyOverItsLastSteps)
{
    FullScreenHandling handling(m_surface, m_window);
    enter(handling);
    EXPECT_DOUBLE_EQ(handling.hint().opacity(m_clock.nowMs()), 1.0);
    at(2500);
    EXPECT_DOUBLE_EQ(handling.hint().opacity(2500), 1.0);
    EXPECT_DOUBLE_EQ(handling.hint().opacity(2700), 0.5);
    at(2900);
    EXPECT_DOUBLE_EQ(handling.hint().opacity(2900), 0.0);
}

// A resize in a window is ignored and the fit is computed only on entering; leaving restores the
// natural size and hides the hint, and nothing asks the window to switch because it left on its
// own.
TEST_F(FullScreenFixture, FitsOnEnteringOnlyAndReturnsToTheNaturalSize)
{
    FullScreenHandling handling(m_surface, m_window);
    handling.windowResized(); // a plain resize in a window changes nothing
    EXPECT_FALSE(handling.isFullScreen());
    EXPECT_EQ(handling.pictureSize(), (DisplaySize { 768, 672 }));

    enter(handling);
    EXPECT_TRUE(handling.isFullScreen());
    EXPECT_EQ(handling.displaySize(), (DisplaySize { 1029, 900 }));

    m_window.size = { 1920, 1080 }; // resizes while in full screen keep the fit made on entering
    handling.windowResized();
    EXPECT_EQ(handling.pictureSize(), (DisplaySize { 1029, 900 }));

    leave(handling); // by the window's own control, not Escape
    EXPECT_FALSE(handling.displaySize().has_value());
    EXPECT_EQ(handling.pictureSize(), (DisplaySize { 768, 672 }));
    EXPECT_FALSE(handling.hint().visible());
    EXPECT_TRUE(m_window.requests.empty());
}

struct EscapeCase
{
    const char* name;
    bool fullScreen;
    int code;
    bool reachesTheGame;
    std::vector<bool> requests;
};

class EscapeRule : public FullScreenFixture, public testing::WithParamInterface<EscapeCase>
{
};

// In full screen Escape is swallowed: the game's keyboard never sees it down, page listeners are
// not called, and exactly one request to leave is made, repeats included. In a window Escape
// passes through, as Space does in full screen.
TEST_P(EscapeRule, InFullScreenOnlyLeavesIt)
{
    const EscapeCase& c = GetParam();
    FullScreenHandling handling(m_surface, m_window);
    if (c.fullScreen)
        enter(handling);
    int heard = 0;
    m_surface.addPageKeyListener([&](const KeyEvent& event) { heard += event.code == c.code ? 1 : 0; });
    m_surface.keyDown(c.code);
    // The key's down state in the surface's keyboard shows whether the press reached the game.
    EXPECT_EQ(m_surface.keyboard().addKey(c.code).isDown(), c.reachesTheGame);
    EXPECT_EQ(heard, c.reachesTheGame ? 1 : 0);
    // The repeat must not add a second request to leave.
    m_surface.keyDown(c.code, true); // auto-repeat while held
    m_surface.keyUp(c.code);
    EXPECT_EQ(m_window.requests, c.requests);
}

INSTANTIATE_TEST_SUITE_P(Keys, EscapeRule,
    testing::Values(EscapeCase { "EscapeInFullScreen", true, KeyCode::Escape, false, { false } },
        EscapeCase { "EscapeInAWindow", false, KeyCode::Escape, true, {} },
        EscapeCase { "SpaceInFullScreen", true, KeyCode::Space, true, {} }),
    test::CaseName());

} // namespace
} // namespace zb
