// The store a replay's game writes to: its results stay in a scratch layer that goes with the shield, everything
// else reaches the player's store.

#include "game/host/startup.h"
#include "game/play/score_table.h"
#include "game/play/scoring.h"
#include "host/result_shield.h"

#include <gtest/gtest.h>

namespace zb {
namespace {

// Wraps a MemoryKeyValueStore in a ResultShield, turns shielding on, and checks through set, get,
// read and update which writes reach the wrapped store. While shielded, result keys read back the
// new value through the shield, but the wrapped store keeps its old one. Other keys are written
// through. KeyCase pairs a key with whether it is held back.
struct KeyCase
{
    std::string_view key;
    bool result; // kept from the player's store while shielded
};

TEST(ResultShield, OnlyAGamesResultsAreKeptFromThePlayersStore)
{
    const KeyCase cases[] = { { HIGH_SCORE_KEY, true }, { SCORE_TABLE_KEY, true }, { SCORE_TABLE_ASIDE_KEY, true },
        { SOUND_KEY, false }, { "zenoblast-display-mode", false } };
    for (const KeyCase& c : cases) {
        MemoryKeyValueStore player;
        player.set(c.key, "before");
        ResultShield shield(player);
        shield.setShielded(true);
        EXPECT_TRUE(shield.set(c.key, "during"));
        EXPECT_EQ(shield.get(c.key), "during") << c.key;
        EXPECT_EQ(shield.read(c.key).text, "during") << c.key;
        EXPECT_EQ(player.get(c.key), c.result ? "before" : "during") << c.key;
        shield.setShielded(false);
        // With shielding off, a result key reads the wrapped store's "before" again.
        EXPECT_EQ(shield.get(c.key), c.result ? "before" : "during") << c.key;
    }
}

TEST(ResultShield, AnUpdateSeesTheScratchValueAndWritesThere)
{
    MemoryKeyValueStore player;
    player.set(HIGH_SCORE_KEY, "100");
    ResultShield shield(player);
    shield.setShielded(true);
    // The update callback returns the new text only when it is numerically larger; nullopt leaves
    // the value alone.
    const auto raise = [](const std::string& to) {
        return [to](const StoredText& now) -> std::optional<std::string> {
            return std::stoll(now.text) < std::stoll(to) ? std::optional<std::string>(to) : std::nullopt;
        };
    };
    EXPECT_EQ(shield.update(HIGH_SCORE_KEY, raise("500")), KeyValueStore::UpdateResult::Written);
    // 300 is compared with the scratch "500", not the player's "100", which would have been
    // written, so nothing changes.
    EXPECT_EQ(shield.update(HIGH_SCORE_KEY, raise("300")), KeyValueStore::UpdateResult::Unchanged);
    EXPECT_EQ(shield.get(HIGH_SCORE_KEY), "500");
    EXPECT_EQ(player.get(HIGH_SCORE_KEY), "100");
    EXPECT_EQ(shield.keys(), player.keys());
    shield.set(SCORE_TABLE_KEY, "{}");
    // SCORE_TABLE_KEY was written only to scratch, yet the shield lists it.
    EXPECT_EQ(shield.keys(), (std::vector<std::string> { std::string(HIGH_SCORE_KEY), std::string(SCORE_TABLE_KEY) }));
}

} // namespace
} // namespace zb
