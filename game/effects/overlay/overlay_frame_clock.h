#pragma once

#include <optional>

namespace zb {

// The time step of the overlay's frames, which sets how far the phosphor trails fade. The first frame has no
// predecessor and counts as one 60 Hz refresh; a stall (a dragged window, a debugger) counts as at most 0.1 s, so
// the trails fade at once instead of the picture jumping.
class OverlayFrameClock
{
public:
    static constexpr double kFirstStep = 1.0 / 60.0; // s
    static constexpr double kMaxStep = 0.1; // s

    // The step from the previous frame to this one at nowSec (monotonic seconds), which becomes the previous frame.
    double tick(double nowSec);

    std::optional<double> lastFrameTime() const { return m_last; } // s

private:
    std::optional<double> m_last; // s
};

// The share of the previous picture a vector frame keeps after dtSec: 0.68 per 1/60 s at any frame rate.
double phosphorDecay(double dtSec);

} // namespace zb
