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
// frame is far too slow (kFarTooSlowRun steps in a row longer than kFarTooSlowStep: under 33 frames a second) the
// display turns light at once, rather than after a second or two of a juddering picture.
class SlowFrameWatch
{
public:
    static constexpr double kSlowStep = 0.025; // s
    static constexpr int kWindow = 60; // frames
    static constexpr int kSlowNeeded = 40; // frames
    static constexpr double kFarTooSlowStep = 0.03; // s
    static constexpr int kFarTooSlowRun = 15; // frames

    // Counts one frame stepSec after the previous one. True when the last kWindow frames hold kSlowNeeded slow ones,
    // or the last kFarTooSlowRun were all far too slow.
    bool add(double stepSec);

    void reset() { *this = {}; }

private:
    std::array<bool, kWindow> m_slow {}; // ring of the last kWindow frames
    int m_next = 0; // where the next frame goes in the ring
    int m_count = 0; // slow frames in the ring
    int m_run = 0; // far too slow frames in a row, up to the last
};

} // namespace zb
