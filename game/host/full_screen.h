#pragma once

#include "platform/surface/keyboard.h"
#include "platform/surface/timer_queue.h"

#include <optional>
#include <string_view>

namespace zb {

class Surface;

// The game's picture size on screen, in display px.
struct DisplaySize
{
    int width = 0; // px
    int height = 0; // px

    bool operator==(const DisplaySize&) const = default;
};

// The largest size of the game's 8 : 7 aspect that fits a viewport, the other side rounded with halves up:
// 1440 x 900 gives 1029 x 900.
DisplaySize fitToViewport(int viewportWidth, int viewportHeight);

// Where the game's picture lies in a view, in display px from the view's top left.
struct GameArea
{
    int x = 0; // px
    int y = 0; // px
    int width = 0; // px
    int height = 0; // px

    bool operator==(const GameArea&) const = default;
};

// The picture at `size`, centred in a view of viewWidth x viewHeight. A view smaller than the picture gives
// negative offsets: the picture stays centred and its edges are cut off, as the page never scrolls.
GameArea placeGameArea(int viewWidth, int viewHeight, DisplaySize size);

// What the page needs of the window it runs in.
class ShellWindow
{
public:
    virtual ~ShellWindow() = default;
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0; // the window reports the change later, through its resize
    virtual DisplaySize viewport() const = 0; // the page's area in display px
};

// The hint shown on entering full screen: at once, fading out after 2.5 s over 0.4 s. Its steps are surface
// timers, so they fire between frames on the surface's clock.
class FullScreenHint
{
public:
    static constexpr std::string_view kText = "Press ESC to leave full screen";
    static constexpr double kShownMs = 2500.0; // ms before the fade begins
    static constexpr double kFadeMs = 400.0; // ms the fade takes

    explicit FullScreenHint(Surface& surface);
    ~FullScreenHint(); // cancels a pending step
    FullScreenHint(const FullScreenHint&) = delete;
    FullScreenHint& operator=(const FullScreenHint&) = delete;

    // Shows the hint afresh; a step still pending from an earlier show is cancelled, so it can never cut this one
    // short.
    void show();
    // Takes the hint away at once, with any pending step.
    void hide();

    bool visible() const { return m_visible; }
    bool fadingOut() const { return m_fadingOut; }
    // 1 while shown, falling linearly to 0 over the fade, 0 once gone.
    double opacity(double nowMs) const;

private:
    void cancelStep();

    Surface& m_surface;
    TimerId m_step = 0; // the pending step, 0 for none
    bool m_visible = false;
    bool m_fadingOut = false;
    double m_fadeStartMs = 0.0; // clock ms
};

// The page following its window into and out of full screen: on every resize it asks the window whether it is full
// screen and, when that changed, fits the picture to the screen (or returns it to its natural size) and shows (or
// hides) the hint. While in full screen, Escape only asks the window to leave it: it reaches neither the game nor
// the title screen.
class FullScreenHandling
{
public:
    // Takes the surface's first-in-line key filter for as long as it lives.
    FullScreenHandling(Surface& surface, ShellWindow& window);
    ~FullScreenHandling();
    FullScreenHandling(const FullScreenHandling&) = delete;
    FullScreenHandling& operator=(const FullScreenHandling&) = delete;

    void windowResized();

    bool isFullScreen() const { return m_fullScreen; }
    // The fitted size while in full screen; none: the natural 768 x 672.
    std::optional<DisplaySize> displaySize() const { return m_displaySize; }
    // The picture's size on screen now.
    DisplaySize pictureSize() const;
    const FullScreenHint& hint() const { return m_hint; }

private:
    bool filterKey(const KeyEvent& event);

    Surface& m_surface;
    ShellWindow& m_window;
    FullScreenHint m_hint;
    bool m_fullScreen = false; // the last state seen
    std::optional<DisplaySize> m_displaySize;
};

} // namespace zb
