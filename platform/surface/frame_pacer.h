#pragma once

#include <optional>

namespace zb {

// Paces a host's frames at the display's refresh rate where nothing else does: under a virtual X server or a driver
// whose buffer swap does not wait for the display, a loop that starts each frame when the last one is shown spins.
//
// Each frame is due one refresh interval after the previous one was due, not after it ran, so a timer of whole
// milliseconds still gives exactly the refresh rate on average (16 and 17 ms steps for 60 Hz). A frame that starts
// more than an interval behind its time starts the count again from itself, rather than rushing to catch up.
//
// Where the swap does wait for the display (a swap interval of 1 with vsync), the display paces the loop better
// than any timer: after kPacedSwaps swaps in a row that each waited at least half an interval, displayPaces() says
// so, and the host may start each frame as soon as the last one is shown.
class FramePacer
{
public:
    static constexpr int kPacedSwaps = 30;

    explicit FramePacer(double intervalMs)
        : m_interval(intervalMs)
    {
    }

    // A frame starts at nowMs (a monotonic clock).
    void frameStarted(double nowMs);

    // Milliseconds from nowMs until the next frame is due; 0 when it is due already.
    double delayMs(double nowMs) const;

    // The last frame's buffer swap took swapMs.
    void swapTook(double swapMs);

    bool displayPaces() const { return m_waitingSwaps >= kPacedSwaps; }
    double intervalMs() const { return m_interval; }

private:
    double m_interval; // ms
    std::optional<double> m_next; // ms, when the next frame is due
    int m_waitingSwaps = 0; // swaps in a row that waited for the display
};

} // namespace zb
