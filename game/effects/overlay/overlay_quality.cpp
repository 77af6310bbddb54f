#include "game/effects/overlay/overlay_quality.h"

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
    m_count += static_cast<int>(slow) - static_cast<int>(m_slow[m_next]);
    m_slow[m_next] = slow;
    m_next = (m_next + 1) % kWindow;
    m_run = stepSec > kFarTooSlowStep ? m_run + 1 : 0;
    return m_count >= kSlowNeeded || m_run >= kFarTooSlowRun;
}

} // namespace zb
