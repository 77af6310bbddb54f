#pragma once

#include <chrono>
#include <string>

namespace zb {

// A monotonic time source in milliseconds. Everything below the host reads time through one of these, so a test or
// the headless runner can step time by hand and get the same run twice.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0; // ms, never decreasing
};

// A clock that only moves when told to.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(double startMs = 0.0)
        : m_nowMs(startMs)
    {
    }

    double nowMs() const override { return m_nowMs; }
    void set(double ms); // asserts ms is not earlier than now: a monotonic clock never runs backwards
    void advance(double ms); // asserts ms >= 0

private:
    double m_nowMs; // ms
};

// Wall time from std::chrono::steady_clock, counted from the clock's construction.
class SteadyClock final : public Clock
{
public:
    SteadyClock();
    double nowMs() const override;

private:
    std::chrono::steady_clock::time_point m_start;
};

// Today's date on this machine's calendar as YYYY-MM-DD: what a player reads beside a score.
std::string localDate();

} // namespace zb
