/*
 * Parses the quality setting's text and watches frame steps for a display that cannot keep up.
 * SlowFrameWatch::add takes one step per frame and judges from a ring of recent slow flags, a run
 * of far too slow steps and the time that run covers past settling.
 */
#include "game/effects/overlay/overlay_quality.h"

#include <algorithm>

namespace zb {

bool parseOverlayQuality(std::string_view text, OverlayQuality* quality)
{
    if (text == "auto")
        *quality = OverlayQuality::Automatic;
    else if (text == "full")
        *quality = OverlayQuality::Full;
    else if (text == "light")
        *quality = OverlayQuality::Light;
    else
        return false;
    return true;
}

bool SlowFrameWatch::add(double stepSec)
{
    const bool slow = stepSec > kSlowStep;
    // Adds the new frame and drops the one it overwrites, so m_count stays the number of slow
    // entries in the ring.
    m_count += static_cast<int>(slow) - static_cast<int>(m_slow[m_next]);
    m_slow[m_next] = slow;
    m_next = (m_next + 1) % kWindow;
    const double settledBefore = std::max(0.0, m_elapsed - kSettleTime);
    m_elapsed += stepSec;
    // Only the part of this step past kSettleTime counts: elapsed going from 1.4 to 1.6 s adds 0.1
    // s to the run.
    const double settled = std::max(0.0, m_elapsed - kSettleTime) - settledBefore;
    if (stepSec > kFarTooSlowStep) {
        ++m_run;
        m_runTime += settled;
    } else {
        m_run = 0;
        m_runTime = 0.0;
    }
    return m_count >= kSlowNeeded || m_run >= kFarTooSlowRun
        || (m_run >= kFarTooSlowTimeRun && m_runTime >= kFarTooSlowTime);
}

} // namespace zb
