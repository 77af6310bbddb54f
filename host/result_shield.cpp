/*
 * Sends the three result keys to an in-memory scratch store while shielded. Every other key, and
 * every key while unshielded, passes through to the wrapped store.
 */
#include "host/result_shield.h"

#include "game/play/score_table.h"
#include "game/play/scoring.h"

#include <algorithm>

namespace zb {

ResultShield::ResultShield(KeyValueStore& store)
    : m_store(store)
{
}

bool ResultShield::isResultKey(std::string_view key)
{
    return key == HIGH_SCORE_KEY || key == SCORE_TABLE_KEY || key == SCORE_TABLE_ASIDE_KEY;
}

void ResultShield::setShielded(bool on)
{
    m_shielded = on;
    // Dropping the shield replaces the scratch layer, so no result written under it reaches the
    // store or survives into the next shielded spell.
    if (!on)
        m_scratch = MemoryKeyValueStore();
}

std::optional<std::string> ResultShield::get(std::string_view key) const
{
    // A result key not yet written while shielded reads through to the store, so the game sees the
    // player's stored value until it writes its own.
    if (scratched(key))
        if (std::optional<std::string> value = m_scratch.get(key))
            return value;
    return m_store.get(key);
}

StoredText ResultShield::read(std::string_view key) const
{
    if (scratched(key))
        if (std::optional<std::string> value = m_scratch.get(key))
            return { StoredText::State::Present, std::move(*value) };
    return m_store.read(key);
}

bool ResultShield::set(std::string_view key, std::string_view value)
{
    return scratched(key) ? m_scratch.set(key, value) : m_store.set(key, value);
}

std::vector<std::string> ResultShield::keys() const
{
    std::vector<std::string> all = m_store.keys();
    // Merges the scratch keys into the store's list. binary_search and upper_bound need that list
    // sorted, and each insert keeps it sorted and free of duplicates.
    for (std::string& key : m_scratch.keys())
        if (!std::binary_search(all.begin(), all.end(), key))
            all.insert(std::upper_bound(all.begin(), all.end(), key), std::move(key));
    return all;
}

KeyValueStore::UpdateResult ResultShield::update(std::string_view key, const Change& change)
{
    if (!scratched(key))
        return m_store.update(key, change);
    // Goes through read, so the change sees the scratch value if there is one and the store's
    // value otherwise; the result is written to the scratch layer only.
    std::optional<std::string> next = change(read(key));
    if (!next)
        return UpdateResult::Unchanged;
    return m_scratch.set(key, *next) ? UpdateResult::Written : UpdateResult::Failed;
}

} // namespace zb
