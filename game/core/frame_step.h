#pragma once

#include <optional>

namespace zb {

// How far a scene steps for the time since the last frame. One long frame alone (a suspend, a hidden tab coming
// back, a hitch while a file loads) is dropped whole, so the game never jumps ahead past what the player saw. Long
// frames that keep coming mean a machine too slow for the display: dropping them all would freeze the game for
// good, so from the second one in a row each steps at most MAX_STEP_S, and the game plays slowed instead.
class FrameStep
{
public:
    static constexpr double MAX_STEP_S = 0.1;

    // Seconds to step, or nullopt for a frame dropped whole.
    std::optional<double> next(double elapsedS)
    {
        if (elapsedS <= MAX_STEP_S) {
            m_longInARow = false;
            return elapsedS;
        }
        if (!m_longInARow) {
            m_longInARow = true;
            return std::nullopt;
        }
        return MAX_STEP_S;
    }

    void reset() { m_longInARow = false; }

private:
    bool m_longInARow = false; // the last frame was long
};

} // namespace zb
