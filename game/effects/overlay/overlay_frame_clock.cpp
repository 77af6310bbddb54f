/*
 * Turns frame times into bounded steps, and a step into the share of the picture that survives it.
 */
#include "game/effects/overlay/overlay_frame_clock.h"

#include <algorithm>
#include <cmath>

namespace zb {
namespace {

constexpr double kDecayPerRefresh = 0.68; // kept per 1/60 s
constexpr double kRefreshRate = 60.0; // Hz

} // namespace

double OverlayFrameClock::tick(double nowSec)
{
    const double step = m_last ? std::min(nowSec - *m_last, kMaxStep) : kFirstStep;
    m_last = nowSec;
    return std::max(step, 0.0);
}

double phosphorDecay(double dtSec)
{
    // The exponent counts 60 Hz refreshes: a 1/30 s step gives 0.68 squared, about 0.46.
    return std::pow(kDecayPerRefresh, dtSec * kRefreshRate);
}

} // namespace zb
