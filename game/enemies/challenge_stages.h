#pragma once

#include "game/enemies/enemy.h"
#include "game/enemies/path.h"

#include <array>
#include <cstddef>

// Challenge stages (waves 5, 10, 15, ...): enemies of one type, one hit point each, fly fixed fly-by passes in groups
// and leave again, with no formation, no dives and no fire. A pass is a complete crossing of the screen for member i
// of its group; the passes are linear blends only, never eased, and take no target.

namespace zb {

Path sweepRight(int i); // left to right, sagging 200 px in the middle; members 36 px apart in height
Path sweepLeft(int i); // the same from right to left
Path plungeLoop(int i); // down from the top centre, a bulge outwards, back out of the top; members alternate sides
Path waveAcross(int i); // left to right with two full up-and-down waves
Path weaveDown(int i); // straight down, weaving twice; ends inside the field
Path humpAcross(int i, bool fromRight); // a crossing that rises 280 px in the middle
Path vDescend(int i); // a V of up to five descending with one sway; ends inside the field
Path orbitPass(int i, bool clockwise); // in from a side, one full turn round an ellipse, out the other side

enum class ChallengePass { SweepRight, SweepLeft, PlungeLoop, WaveAcross, WeaveDown, HumpAcross, VDescend, OrbitPass };

struct ChallengeGroup
{
    ChallengePass pass;
    int members; // flying members 0 .. members - 1
    bool flag = false; // fromRight for HumpAcross, clockwise for OrbitPass; unused otherwise
};

inline constexpr std::size_t MAX_CHALLENGE_GROUPS = 8;

struct ChallengeLayout
{
    std::array<ChallengeGroup, MAX_CHALLENGE_GROUPS> groups;
    std::size_t groupCount;
    double speed; // path progress per s, for every pass of the layout

    constexpr int enemyCount() const
    {
        int total = 0;
        for (std::size_t g = 0; g < groupCount; ++g)
            total += groups[g].members;
        return total;
    }
};

// The path of member `member` of a group.
Path challengePath(const ChallengeGroup& group, int member);

namespace challenge_detail {

using P = ChallengePass;

inline constexpr ChallengeGroup SR4 { P::SweepRight, 4 };
inline constexpr ChallengeGroup SL4 { P::SweepLeft, 4 };
inline constexpr ChallengeGroup PL5 { P::PlungeLoop, 5 };
inline constexpr ChallengeGroup PL4 { P::PlungeLoop, 4 };
inline constexpr ChallengeGroup WA3 { P::WaveAcross, 3 };
inline constexpr ChallengeGroup WD4 { P::WeaveDown, 4 };
inline constexpr ChallengeGroup VD4 { P::VDescend, 4 };
inline constexpr ChallengeGroup HUMP_FROM_LEFT { P::HumpAcross, 3, false };
inline constexpr ChallengeGroup HUMP_FROM_RIGHT { P::HumpAcross, 3, true };
inline constexpr ChallengeGroup ORBIT_CW { P::OrbitPass, 3, true };
inline constexpr ChallengeGroup ORBIT_CCW { P::OrbitPass, 3, false };

} // namespace challenge_detail

// Stage k (1 for wave 5) flies layout (k - 1) mod 5; groups leave 2400 ms apart, their members 180 ms apart.
inline constexpr std::array<ChallengeLayout, 5> CHALLENGE_LAYOUTS = { {
    { { challenge_detail::SR4, challenge_detail::SL4, challenge_detail::SR4, challenge_detail::SL4,
          challenge_detail::PL5, challenge_detail::SR4, challenge_detail::SL4, challenge_detail::PL5 },
        8, 0.14 },
    { { challenge_detail::PL4, challenge_detail::WA3, challenge_detail::PL4, challenge_detail::WA3,
          challenge_detail::WD4, challenge_detail::WA3, challenge_detail::PL4 },
        7, 0.11 },
    { { challenge_detail::VD4, challenge_detail::HUMP_FROM_LEFT, challenge_detail::HUMP_FROM_RIGHT,
          challenge_detail::VD4, challenge_detail::ORBIT_CW, challenge_detail::HUMP_FROM_LEFT,
          challenge_detail::ORBIT_CCW },
        7, 0.10 },
    { { challenge_detail::WD4, challenge_detail::ORBIT_CW, challenge_detail::WD4, challenge_detail::ORBIT_CCW,
          challenge_detail::SR4, challenge_detail::SL4, challenge_detail::WD4, challenge_detail::PL4 },
        8, 0.09 },
    { { challenge_detail::WA3, challenge_detail::VD4, challenge_detail::ORBIT_CW, challenge_detail::SR4,
          challenge_detail::HUMP_FROM_RIGHT, challenge_detail::PL4, challenge_detail::ORBIT_CCW,
          challenge_detail::WD4 },
        8, 0.09 },
} };

// Stage k flies CHALLENGE_TYPES[(k - 1) mod 7], so the pairing of layout and type repeats every 35 stages.
inline constexpr std::array<EnemyType, 7> CHALLENGE_TYPES = {
    EnemyType::Grunt,
    EnemyType::Attacker,
    EnemyType::Spinner,
    EnemyType::Phantom,
    EnemyType::Swarm,
    EnemyType::Bomber,
    EnemyType::Guardian,
};

inline constexpr double CHALLENGE_GROUP_DELAY = 2400; // ms between the groups of a stage
inline constexpr double CHALLENGE_MEMBER_DELAY = 180; // ms between the members of a group

struct ChallengeStage
{
    const ChallengeLayout* layout;
    EnemyType type;
};

// For a challenge wave (5, 10, ...).
ChallengeStage challengeStage(int waveNumber);

} // namespace zb
