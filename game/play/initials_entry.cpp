/*
 * Carries out the initials entry's moves on three alphabet positions and a cursor. step wraps the
 * letter under the cursor, and type sets that letter and then moves the cursor right. Every move
 * is ignored once confirm, or the timeout in advance, has set m_done.
 */
#include "game/play/initials_entry.h"

namespace zb {

std::string InitialsEntry::letters() const
{
    std::string text;
    for (const int index : m_index)
        text += INITIALS_ALPHABET[static_cast<std::size_t>(index)];
    return text;
}

void InitialsEntry::step(int by)
{
    if (m_done)
        return;
    const int size = static_cast<int>(INITIALS_ALPHABET.size());
    int& index = m_index[static_cast<std::size_t>(m_cursor)];
    // Adding size before the second modulo keeps a negative step in range: at index 0, down gives
    // ((-1) % size + size) % size = size - 1, the last letter.
    index = ((index + by) % size + size) % size;
}

void InitialsEntry::left()
{
    if (!m_done && m_cursor > 0)
        --m_cursor;
}

void InitialsEntry::right()
{
    if (!m_done && m_cursor < INITIALS_LENGTH - 1)
        ++m_cursor;
}

bool InitialsEntry::type(char c)
{
    if (m_done)
        return false;
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    const std::size_t index = INITIALS_ALPHABET.find(c);
    if (index == std::string_view::npos)
        return false;
    // On the last place, right() leaves the cursor where it is, so typing again overwrites that
    // letter.
    m_index[static_cast<std::size_t>(m_cursor)] = static_cast<int>(index);
    right();
    return true;
}

void InitialsEntry::confirm()
{
    m_done = true;
}

void InitialsEntry::advance(double dt)
{
    if (m_done)
        return;
    m_elapsed += dt;
    if (m_elapsed >= TIMEOUT_S)
        m_done = true;
}

} // namespace zb
