#include "game/play/scoring.h"

#include "game/core/constants.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zb {

long long awardedPoints(long long points, double multiplier)
{
    return static_cast<long long>(std::floor(static_cast<double>(points) * multiplier + 0.5));
}

bool killedWhileDiving(const Enemy& enemy)
{
    // The same states in which a live enemy counts as diving.
    return isDivingState(enemy.killedInState);
}

int killScore(const Enemy& enemy)
{
    return killedWhileDiving(enemy) ? enemy.scoreDiving : enemy.scoreValue;
}

RiskState stepRisk(RiskState risk, double distance, bool diving, double frameMs)
{
    const auto& k = GameConstants.RISK;
    if (distance <= k.CENTER_ZONE && diving) {
        risk.buildTimer += frameMs;
        risk.retreatTimer = risk.noDiveTimer = 0;
        if (risk.buildTimer >= k.BUILD_INTERVAL) {
            // Held in tenths, so every award stays a whole number.
            risk.multiplier = std::min(k.MAX_MULTIPLIER, std::round(risk.multiplier * 10 + 1) / 10);
            risk.buildTimer -= k.BUILD_INTERVAL;
        }
        return risk;
    }
    risk.buildTimer = 0;
    if (distance > k.EDGE_BREAK_ZONE) {
        risk.retreatTimer += frameMs;
        if (risk.retreatTimer >= k.RETREAT_BREAK_TIME) {
            risk.multiplier = 1;
            risk.retreatTimer = 0;
        }
    } else {
        risk.retreatTimer = 0;
    }
    if (diving) {
        risk.noDiveTimer = 0;
    } else {
        risk.noDiveTimer += frameMs;
        if (risk.noDiveTimer >= k.NO_DIVE_BREAK_TIME) {
            risk.multiplier = 1;
            risk.noDiveTimer = 0;
        }
    }
    return risk;
}

std::optional<long long> parseHighScore(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits only from here: from_chars would take a second sign.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

bool storeHighScore(KeyValueStore& store, long long score)
{
    // Compared and written under the store's lock: another game ending at the same moment sees this score, not
    // the best both games started from.
    const auto result = store.update(HIGH_SCORE_KEY, [score](const StoredText& stored) -> std::optional<std::string> {
        // Absent reads as 0; present but unreadable must not be overwritten with a score that may be lower.
        if (stored.state == StoredText::State::Unreadable) {
            std::fprintf(stderr, "[GAME] stored high score cannot be read; left as it is\n");
            return std::nullopt;
        }
        std::optional<long long> best = 0;
        if (stored.state == StoredText::State::Present && !stored.text.empty())
            best = parseHighScore(stored.text);
        if (!best) {
            std::fprintf(stderr, "[GAME] stored high score is not a number; left as it is\n");
            return std::nullopt;
        }
        if (score <= *best)
            return std::nullopt;
        return std::to_string(score);
    });
    if (result == KeyValueStore::UpdateResult::Failed)
        std::fprintf(stderr, "[GAME] could not store the high score %lld\n", score);
    return result == KeyValueStore::UpdateResult::Written;
}

} // namespace zb
