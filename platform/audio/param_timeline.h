#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zb {

enum class AutomationKind : std::uint8_t {
    Set, // the value jumps at the event's time
    Linear, // a straight line from the previous event to this one
    Exponential, // a geometric curve from the previous event's value to this one
};

struct AutomationEvent
{
    AutomationKind kind = AutomationKind::Set;
    double time = 0; // s on the audio clock
    double value = 0;
};

// The frame at which an event at time t takes effect: the first frame whose time is not before t. The small
// tolerance keeps times such as t0 + 0.08, computed in seconds, on the frame they were meant for.
inline std::int64_t frameAtOrAfter(double time, double sampleRate)
{
    const double f = time * sampleRate - 1e-6;
    const auto whole = static_cast<std::int64_t>(f);
    return (f > static_cast<double>(whole)) ? whole + 1 : whole;
}

// One automatable value with the automation rules of Web Audio parameters: events sorted by time (an event at an
// existing time goes after the events already there), a ramp runs from the previous event's time and value to its
// own, an exponential ramp between values of opposite sign or from zero holds the previous value until its end,
// and after the last event the value stays where it ended. Before the first event the value is the default.
//
// A fixed number of events and no allocation, so the audio thread can own one per voice.
class ParamTimeline
{
public:
    static constexpr std::size_t CAPACITY = 16;

    ParamTimeline() = default;
    explicit ParamTimeline(double defaultValue) { reset(defaultValue); }

    void reset(double defaultValue)
    {
        m_default = defaultValue;
        m_count = 0;
    }

    // False, leaving the timeline unchanged, when it is full.
    bool insert(const AutomationEvent& event);

    double valueAt(double time) const;

    // The values at frames first .. first + count - 1 (frame f is at time f / sampleRate). Ramps are advanced by one
    // addition or one multiplication a frame rather than evaluated afresh.
    void fill(std::int64_t first, int count, double sampleRate, float* out) const;

    // True when no event precedes or sits at time: a ramp then needs a starting point.
    bool hasEventAtOrBefore(double time) const { return m_count > 0 && m_events[0].time <= time; }

    std::size_t size() const { return m_count; }
    const AutomationEvent& operator[](std::size_t i) const { return m_events[i]; }
    double defaultValue() const { return m_default; }

private:
    double segmentValue(std::size_t next, double time) const;

    std::array<AutomationEvent, CAPACITY> m_events {};
    std::size_t m_count = 0;
    double m_default = 0;
};

} // namespace zb
