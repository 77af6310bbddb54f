/*
 * Finds enemy scores and colours by type name in the key arrays of GameConstants, matching each
 * key against the upper-cased type between a prefix and a suffix. A name with no key gets a fixed
 * score or white.
 */
#include "game/core/constants.h"

#include <cctype>
#include <optional>

namespace zb {
namespace {

char upper(char c)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 0x7F.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// True when key == prefix + upper(type) + suffix.
bool keyMatches(std::string_view key, std::string_view prefix, std::string_view type, std::string_view suffix)
{
    // The length test keeps "SCORE_GRUNT_DIVING" (18) from matching type "grunt" with no suffix (6
    // + 5 + 0 = 11), and it keeps both substr calls in range.
    if (key.size() != prefix.size() + type.size() + suffix.size())
        return false;
    if (key.substr(0, prefix.size()) != prefix || key.substr(key.size() - suffix.size()) != suffix)
        return false;
    for (std::size_t i = 0; i < type.size(); ++i)
        if (key[prefix.size() + i] != upper(type[i]))
            return false;
    return true;
}

template <typename Table> std::optional<Color> findColor(const Table& table, std::string_view type)
{
    for (const auto& entry : table.byName)
        if (keyMatches(entry.name, "", type, ""))
            return entry.color;
    return std::nullopt;
}

} // namespace

int enemyScore(std::string_view type, bool diving)
{
    const std::string_view suffix = diving ? "_DIVING" : "";
    // The first key that matches wins: enemyScore("grunt", true) stops at "SCORE_GRUNT_DIVING" and
    // gives 100.
    for (const auto& entry : GameConstants.scoreByName)
        if (keyMatches(entry.name, "SCORE_", type, suffix))
            return entry.points;
    return diving ? 100 : 50;
}

Color enemyColor(std::string_view type)
{
    return findColor(GameConstants.COLORS, type).value_or(0xFFFFFF);
}

Color enemySecondColor(std::string_view type)
{
    // value_or works out enemyColor even when a second colour is found; "player" has no key in
    // COLORS_2 and so gets its first colour, white.
    return findColor(GameConstants.COLORS_2, type).value_or(enemyColor(type));
}

} // namespace zb
