#pragma once

#include "game/enemies/enemy.h"
#include "platform/store/key_value_store.h"

#include <optional>
#include <string_view>

// The rules the score is made of, apart from the scene that applies them: rounding an award by the risk multiplier,
// the points for a kill, the multiplier's build-up and breaks, and the best score kept in the persistent store.

namespace zb {

inline constexpr std::string_view HIGH_SCORE_KEY = "zenoblast-highscore";

// points × multiplier, rounded to the nearest whole point with halves up.
long long awardedPoints(long long points, double multiplier);

// True when the state the enemy was destroyed in counts as diving for its score.
bool killedWhileDiving(const Enemy& enemy);

// The enemy's diving or formation score, by the state it was destroyed in.
int killScore(const Enemy& enemy);

// The risk multiplier and its three timers, as the game scene keeps them.
struct RiskState
{
    double multiplier = 1; // 1.0 to 3.0 in tenths
    double buildTimer = 0; // ms towards the next +0.1
    double retreatTimer = 0; // ms spent far from the centre
    double noDiveTimer = 0; // ms without a diving enemy
};

// One frame of the multiplier's rules: it builds while the fighter is within the centre zone and something dives,
// and breaks after a long retreat to the sides or a long spell without divers. distance: px of the fighter from
// the centre line; diving: some alive enemy is in the "diving" state; frameMs: the frame time in ms.
RiskState stepRisk(RiskState risk, double distance, bool diving, double frameMs);

// The leading decimal integer of a stored best score (leading blanks and a sign allowed); none when there is none
// or it does not fit.
std::optional<long long> parseHighScore(std::string_view text);

// At the end of a game: writes score as the best when it beats the stored one. A value that cannot be read or
// parsed is left as it is, so a hand-edited or damaged entry is never replaced by guesswork; a missing or empty one
// counts as 0. True when the new best was written.
bool storeHighScore(KeyValueStore& store, long long score);

} // namespace zb
