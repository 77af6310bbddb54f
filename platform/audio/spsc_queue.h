#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <new>
#include <vector>

namespace zb {

// A bounded single-producer single-consumer ring without locks. The producer stages items privately and makes them
// visible together with publish(), so the consumer never sees half of a batch; discard() drops what was staged.
// The storage is allocated once, at construction.
template <typename T> class SpscQueue
{
public:
    // capacity is rounded up to a power of two.
    explicit SpscQueue(std::size_t capacity)
    {
        std::size_t size = 1;
        while (size < capacity)
            size <<= 1;
        m_items.resize(size);
        m_mask = size - 1;
    }

    // Producer side.
    bool stage(const T& item)
    {
        const std::size_t head = m_head.load(std::memory_order_acquire);
        if (m_staged - head > m_mask)
            return false;
        m_items[m_staged & m_mask] = item;
        ++m_staged;
        return true;
    }
    void publish() { m_tail.store(m_staged, std::memory_order_release); }
    void discard() { m_staged = m_tail.load(std::memory_order_relaxed); }
    bool push(const T& item)
    {
        if (!stage(item))
            return false;
        publish();
        return true;
    }

    // Consumer side.
    bool pop(T& item)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return false;
        item = m_items[head & m_mask];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    std::size_t capacity() const { return m_mask + 1; }

private:
    std::vector<T> m_items;
    std::size_t m_mask = 0;
    alignas(64) std::atomic<std::size_t> m_head { 0 }; // next item the consumer reads
    alignas(64) std::atomic<std::size_t> m_tail { 0 }; // end of what the producer has published
    alignas(64) std::size_t m_staged = 0; // producer only: end of what it has written
};

} // namespace zb
