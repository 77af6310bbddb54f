#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zb {

using TimerId = std::uint64_t; // 0 is never issued

// One-shot timers on a caller-supplied time line (ms). Due timers fire in order of due time, and timers due at the
// same time in the order they were made. Each timer has an owner, so all timers of a scene can be dropped at once
// when it shuts down.
class TimerQueue
{
public:
    enum class Owner {
        Surface, // lives as long as the surface
        Scene, // dropped when the running scene shuts down
    };

    TimerId add(double dueMs, Owner owner, std::function<void()> callback);

    // False when the timer has already fired, was cancelled, or never existed.
    bool cancel(TimerId id);

    // Fires every timer due at or before nowMs that existed when the call began. A callback may add and cancel
    // timers; one it adds fires at a later call at the earliest, so a zero-delay timer that re-arms itself cannot
    // hang the frame.
    void fireDue(double nowMs);

    void dropOwnedBy(Owner owner);

    std::size_t size() const { return m_timers.size(); }
    bool pending(TimerId id) const;

private:
    struct Timer
    {
        double dueMs; // ms
        TimerId id; // also the creation order
        Owner owner;
        std::function<void()> callback;
    };

    std::vector<Timer> m_timers; // unordered; the queue is short (a handful of timers per scene)
    TimerId m_nextId = 1;
};

} // namespace zb
