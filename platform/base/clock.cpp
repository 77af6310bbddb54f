#include "platform/base/clock.h"

#include <cassert>

namespace zb {

void ManualClock::set(double ms)
{
    assert(ms >= m_nowMs);
    m_nowMs = ms;
}

void ManualClock::advance(double ms)
{
    assert(ms >= 0.0);
    m_nowMs += ms;
}

SteadyClock::SteadyClock()
    : m_start(std::chrono::steady_clock::now())
{
}

double SteadyClock::nowMs() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
}

} // namespace zb
