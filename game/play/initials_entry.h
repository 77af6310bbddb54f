#pragma once

#include "game/play/score_table.h"

#include <array>
#include <string>

namespace zb {

// The three initials a player enters for a game that made the score table: each place starts at "A" with the
// cursor on the first; Up and Down step the letter under the cursor through INITIALS_ALPHABET (and round), Left and
// Right move the cursor, a typed character sets its place and moves on, and a confirmation takes all three. Left
// alone for TIMEOUT_S, the letters shown are taken.
class InitialsEntry
{
public:
    static constexpr double TIMEOUT_S = 30; // s

    explicit InitialsEntry(int rank)
        : m_rank(rank)
    {
    }

    int rank() const { return m_rank; } // 0 = best
    int cursor() const { return m_cursor; } // 0 to INITIALS_LENGTH - 1
    std::string letters() const;
    bool done() const { return m_done; }
    double elapsed() const { return m_elapsed; } // s since the entry opened

    void up() { step(1); }
    void down() { step(-1); }
    void left();
    void right();
    // A character of the alphabet (letters in either case) sets the place under the cursor and moves on; anything
    // else is ignored. False when it was ignored.
    bool type(char c);
    void confirm();
    // The timeout; nothing moves once done.
    void advance(double dt);

private:
    void step(int by);

    int m_rank;
    std::array<int, INITIALS_LENGTH> m_index {}; // each place's position in INITIALS_ALPHABET
    int m_cursor = 0;
    double m_elapsed = 0;
    bool m_done = false;
};

} // namespace zb
