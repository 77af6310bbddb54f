#pragma once

#include <cassert>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace zb {

using ListenerId = std::uint64_t; // 0 is never issued

// Listeners called in registration order. A listener may add or remove listeners (itself included) while the list
// is being called: a removed one is not called again, an added one is first called at the next event.
template <typename... Args> class ListenerList
{
public:
    using Listener = std::function<void(Args...)>;

    ListenerId add(Listener listener)
    {
        assert(listener);
        const ListenerId id = m_nextId++;
        m_entries.push_back({ id, std::move(listener), true });
        return id;
    }

    bool remove(ListenerId id)
    {
        for (Entry& entry : m_entries) {
            if (entry.id == id && entry.live) {
                entry.live = false;
                ++m_removed;
                compactIfIdle();
                return true;
            }
        }
        return false;
    }

    void clear()
    {
        for (Entry& entry : m_entries)
            entry.live = false;
        m_removed = m_entries.size();
        compactIfIdle();
    }

    // Calls every listener present when the call began. Arguments are passed as lvalues to each listener in turn.
    void call(Args... args)
    {
        ++m_depth;
        const std::size_t count = m_entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Deque elements keep their address while others are appended, so the entry stays valid even when
            // the listener adds to the list.
            Entry& entry = m_entries[i];
            if (entry.live)
                entry.listener(args...);
        }
        --m_depth;
        compactIfIdle();
    }

    std::size_t size() const { return m_entries.size() - m_removed; }
    bool empty() const { return size() == 0; }

private:
    struct Entry
    {
        ListenerId id;
        Listener listener;
        // Removal only clears this flag: the function itself is destroyed when no call is in progress, because a
        // listener may be the one removing itself.
        bool live;
    };

    void compactIfIdle()
    {
        if (m_depth > 0 || m_removed == 0)
            return;
        std::erase_if(m_entries, [](const Entry& entry) { return !entry.live; });
        m_removed = 0;
    }

    std::deque<Entry> m_entries;
    ListenerId m_nextId = 1;
    std::size_t m_removed = 0; // dead entries still in m_entries
    int m_depth = 0; // nested call() in progress
};

} // namespace zb
