/*
 * Implements the manual and steady clocks and formats the local date.
 */
#include "platform/base/clock.h"

#include <cassert>
#include <ctime>

namespace zb {

void ManualClock::set(double ms)
{
    // assert checks vanish under NDEBUG.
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

std::string localDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // An empty string when the local time cannot be worked out; text holds the 10 characters and
    // the terminator.
    if (!localtime_r(&now, &local))
        return {};
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace zb
