#include "platform/surface/timer_queue.h"

#include <algorithm>
#include <cassert>

namespace zb {

TimerId TimerQueue::add(double dueMs, Owner owner, std::function<void()> callback)
{
    assert(callback);
    const TimerId id = m_nextId++;
    m_timers.push_back({ dueMs, id, owner, std::move(callback) });
    return id;
}

bool TimerQueue::cancel(TimerId id)
{
    const auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

bool TimerQueue::pending(TimerId id) const
{
    return std::any_of(m_timers.begin(), m_timers.end(), [id](const Timer& t) { return t.id == id; });
}

void TimerQueue::fireDue(double nowMs)
{
    const TimerId firstLater = m_nextId;
    for (;;) {
        // Pick the earliest due timer each time round: a callback may have cancelled or added timers.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->id >= firstLater || it->dueMs > nowMs)
                continue;
            if (next == m_timers.end() || it->dueMs < next->dueMs || (it->dueMs == next->dueMs && it->id < next->id))
                next = it;
        }
        if (next == m_timers.end())
            return;
        // Out of the queue before it runs, so the callback can neither cancel nor see itself.
        std::function<void()> callback = std::move(next->callback);
        m_timers.erase(next);
        callback();
    }
}

void TimerQueue::dropOwnedBy(Owner owner)
{
    std::erase_if(m_timers, [owner](const Timer& t) { return t.owner == owner; });
}

} // namespace zb
