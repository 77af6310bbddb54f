#pragma once

#include "platform/store/key_value_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace zb {

// The player's store as the game page sees it. While shielded (a replay plays), what a game writes about how it
// ended (the best score, the score table) lands in a scratch layer over the store and is forgotten when the shield
// goes: watching somebody's game never makes it the player's record. Everything else (the sound, the settings, the
// display mode) passes through, so what the player changes while watching stays changed.
class ResultShield final : public KeyValueStore
{
public:
    explicit ResultShield(KeyValueStore& store);

    // Off: the scratch layer is forgotten.
    void setShielded(bool on);
    bool shielded() const { return m_shielded; }

    std::optional<std::string> get(std::string_view key) const override;
    StoredText read(std::string_view key) const override;
    bool set(std::string_view key, std::string_view value) override;
    std::vector<std::string> keys() const override;
    UpdateResult update(std::string_view key, const Change& change) override;

    static bool isResultKey(std::string_view key);

private:
    bool scratched(std::string_view key) const { return m_shielded && isResultKey(key); }

    KeyValueStore& m_store;
    MemoryKeyValueStore m_scratch;
    bool m_shielded = false;
};

} // namespace zb
