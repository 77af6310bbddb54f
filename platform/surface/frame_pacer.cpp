/*
 * Keeps frames on a fixed grid of due times and counts swaps that waited.
 */
#include "platform/surface/frame_pacer.h"

#include <algorithm>

namespace zb {

void FramePacer::frameStarted(double nowMs)
{
    // With a 16.7 ms interval and a due time of 1033.3, a start at 1100 is over an interval late,
    // so the next frame is due at 1116.7.
    if (!m_next || nowMs - *m_next > m_interval)
        m_next = nowMs;
    *m_next += m_interval;
}

double FramePacer::delayMs(double nowMs) const
{
    return m_next ? std::max(0.0, *m_next - nowMs) : 0.0;
}

void FramePacer::swapTook(double swapMs)
{
    m_waitingSwaps = swapMs >= 0.5 * m_interval ? m_waitingSwaps + 1 : 0;
}

} // namespace zb
