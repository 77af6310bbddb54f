/*
 * Keeps a small time-sorted list of automation events and answers a parameter's value from it, at
 * one time or for a block of frames. insert keeps the array ordered, so valueAt and fill find the
 * current segment by a forward scan, and both take the value at a point from segmentValue. fill
 * then extends ramps frame by frame from that starting value, placing events on frames with
 * frameAtOrAfter rather than comparing seconds.
 */
#include "platform/audio/param_timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zb {

namespace {

// True when no geometric curve joins the two values: a zero end or a sign change would need a
// zero, infinite or negative ratio, so the ramp holds from instead.
bool exponentialHolds(double from, double to)
{
    return from == 0 || (from < 0) != (to < 0) || to == 0;
}

} // namespace

bool ParamTimeline::insert(const AutomationEvent& event)
{
    if (m_count == CAPACITY)
        return false;
    std::size_t at = m_count;
    // Shifts later events up one slot; the strict > puts an event at an existing time after the
    // events already there.
    while (at > 0 && m_events[at - 1].time > event.time) {
        m_events[at] = m_events[at - 1];
        --at;
    }
    m_events[at] = event;
    ++m_count;
    return true;
}

// The value at time inside the segment that ends with event `next` (m_count when past the last event).
double ParamTimeline::segmentValue(std::size_t next, double time) const
{
    // Before the first event.
    if (next == 0)
        return m_default;
    const AutomationEvent& prev = m_events[next - 1];
    if (next == m_count)
        return prev.value;
    const AutomationEvent& end = m_events[next];
    const double span = end.time - prev.time;
    // Events sharing a time make an empty segment, and the later one's value wins.
    if (span <= 0)
        return end.value;
    // x runs from 0 at prev to 1 at end: prev (1 s, 0) and a linear end (3 s, 10) at time 2 s give
    // x 0.5 and value 5.
    const double x = (time - prev.time) / span;
    switch (end.kind) {
    // A Set event holds the previous value until its own time.
    case AutomationKind::Set:
        return prev.value;
    case AutomationKind::Linear:
        return prev.value + (end.value - prev.value) * x;
    case AutomationKind::Exponential:
        if (exponentialHolds(prev.value, end.value))
            return prev.value;
        return prev.value * std::pow(end.value / prev.value, x);
    }
    return prev.value;
}

double ParamTimeline::valueAt(double time) const
{
    std::size_t next = 0;
    // An event exactly at time counts as passed, so a Set at t already shows its value at t.
    while (next < m_count && m_events[next].time <= time)
        ++next;
    return segmentValue(next, time);
}

void ParamTimeline::fill(std::int64_t first, int count, double sampleRate, float* out) const
{
    int k = 0;
    // Each pass fills the frames before the next event's frame from one segment; that frame lies
    // past frame, so end > k and the loop always advances. At 48000 Hz an event at 0.5 s takes
    // effect at frame 24000, so first 23990 and count 20 split into out[0..9] and out[10..19].
    while (k < count) {
        const std::int64_t frame = first + k;
        std::size_t next = 0;
        while (next < m_count && frameAtOrAfter(m_events[next].time, sampleRate) <= frame)
            ++next;
        const std::int64_t segmentEnd = next < m_count ? frameAtOrAfter(m_events[next].time, sampleRate)
                                                       : std::numeric_limits<std::int64_t>::max();
        const int end = static_cast<int>(std::min<std::int64_t>(count, segmentEnd - first));
        const double time = static_cast<double>(frame) / sampleRate;
        // The run starts from the exact value at its first frame; the loops below only extend it.
        double value = segmentValue(next, time);

        const bool ramp = next > 0 && next < m_count && m_events[next].kind != AutomationKind::Set;
        if (!ramp) {
            std::fill(out + k, out + end, static_cast<float>(value));
        } else {
            const AutomationEvent& prev = m_events[next - 1];
            const AutomationEvent& target = m_events[next];
            // Step and ratio come from the ramp's whole length in frames, not from this run's
            // length.
            const double framesInRamp = (target.time - prev.time) * sampleRate;
            if (target.kind == AutomationKind::Linear) {
                const double step = (target.value - prev.value) / framesInRamp;
                for (int i = k; i < end; ++i)
                    out[i] = static_cast<float>(value + step * (i - k));
            } else if (exponentialHolds(prev.value, target.value)) {
                std::fill(out + k, out + end, static_cast<float>(prev.value));
            } else {
                // LANES independent products instead of one chain of multiplications, so the loop is bound by
                // throughput rather than by the latency of each multiplication.
                constexpr int LANES = 8;
                const double ratio = std::pow(target.value / prev.value, 1.0 / framesInRamp);
                double lane[LANES];
                lane[0] = value;
                for (int j = 1; j < LANES; ++j)
                    lane[j] = lane[j - 1] * ratio;
                // lane[j] starts at value * ratio^j and each pass multiplies it by the stride
                // ratio^8, so out[k + n] is value * ratio^n.
                const double stride = lane[LANES - 1] * ratio / value;
                int i = k;
                for (; i + LANES <= end; i += LANES) {
                    for (int j = 0; j < LANES; ++j) {
                        out[i + j] = static_cast<float>(lane[j]);
                        lane[j] *= stride;
                    }
                }
                // The frames after the last whole group of eight: lane[j] already holds the value
                // for frame i.
                for (int j = 0; i < end; ++i, ++j)
                    out[i] = static_cast<float>(lane[j]);
            }
        }
        k = end;
    }
}

} // namespace zb
