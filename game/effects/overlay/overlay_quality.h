#pragma once

#include <array>
#include <string_view>

namespace zb {

// How much the vector display may cost. The full level draws every term as designed; the light level, for machines
// that cannot keep up, works at half the output's size on each axis with a five-tap defocus whose radial taps also
// make the colour fringes. Automatic starts full and turns light for good once frames keep coming late.
enum class OverlayQuality {
    Automatic,
    Full,
    Light,
};

// "auto", "full" or "light"; nothing for any other text.
bool parseOverlayQuality(std::string_view text, OverlayQuality* quality);

// Notices frames that keep coming late: a step from the previous frame longer than kSlowStep (one and a half
// 60 Hz refreshes) is slow, and kSlowNeeded slow steps among the last kWindow mean the display cannot keep up.
// A stall (a dragged window, the first frame's set-up) is one slow step among many and changes nothing. Where every
// frame is far too slow (longer than kFarTooSlowStep: under 33 frames a second) the display turns light within about
// a second: after kFarTooSlowRun such steps in a row, or sooner by the clock where frames are so slow that fifteen
// of them take longer than that (a software rasteriser at a few frames a second), once at least kFarTooSlowTimeRun
// in a row have covered kFarTooSlowTime. That clock only counts after kSettleTime from the first frame, so a slow
// start that then keeps up (programs built, caches warmed) never turns the display light for good.
class SlowFrameWatch
{
public:
    static constexpr double kSlowStep = 0.025; // s
    static constexpr int kWindow = 60; // frames
    static constexpr int kSlowNeeded = 40; // frames
    static constexpr double kFarTooSlowStep = 0.03; // s
    static constexpr int kFarTooSlowRun = 15; // frames
    static constexpr double kFarTooSlowTime = 1.0; // s
    static constexpr int kFarTooSlowTimeRun = 3; // frames: one long stall alone is not a slow machine
    static constexpr double kSettleTime = 1.5; // s

    // Counts one frame stepSec after the previous one. True when the display cannot keep up, as above.
    bool add(double stepSec);

    void reset() { *this = {}; }

private:
    std::array<bool, kWindow> m_slow {}; // ring of the last kWindow frames
    int m_next = 0; // where the next frame goes in the ring
    int m_count = 0; // slow frames in the ring
    int m_run = 0; // far too slow frames in a row, up to the last
    double m_runTime = 0.0; // s of that run after the settling time
    double m_elapsed = 0.0; // s since the first frame
};

} // namespace zb
