#pragma once

#include "game/enemies/path.h"
#include "platform/gfx/color.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// One enemy ship. It decides nothing by itself: the wave director creates it, starts its entrance and its dives and
// calls `update` once per frame with the live position of its formation slot; the collision tests call `hit` and
// `kill`; everything else reads its fields.

namespace zb {

class Random;
struct CapturedShip;

enum class EnemyType { Grunt, Attacker, Commander, Spinner, Bomber, Guardian, Phantom, Swarm, Boss };

inline constexpr std::array<EnemyType, 9> ALL_ENEMY_TYPES = {
    EnemyType::Grunt,
    EnemyType::Attacker,
    EnemyType::Commander,
    EnemyType::Spinner,
    EnemyType::Bomber,
    EnemyType::Guardian,
    EnemyType::Phantom,
    EnemyType::Swarm,
    EnemyType::Boss,
};

// The lower-case key ("grunt", ...) used for score and colour look-ups, statistics and the state dump.
std::string_view typeName(EnemyType type);
std::optional<EnemyType> enemyTypeFromName(std::string_view name);

// Hit points by type, in the order of EnemyType.
inline constexpr std::array<int, 9> HP_TABLE = { 1, 1, 2, 1, 2, 3, 1, 1, 2 };

enum class EnemyState {
    Queued,
    Entering,
    Holding,
    PreDive,
    Diving,
    Returning,
    ReEntering,
    TractorDiving,
    TractorBeaming,
    TractorCapturing,
    TractorReturning,
    Dead,
    Exited,
};

// What each state means to the rest of the game, one row per state in the order of EnemyState, so a new state is
// decided in one place for every rule that asks about it.
struct EnemyStateTraits
{
    EnemyState state;
    std::string_view name; // in the state dump
    bool diving; // a kill here scores the diving value
    bool inFormation; // counts as in place in the formation, which closes up when few are
    bool canRam; // flying free, so it can run into the fighter
    bool tractorRun; // out on a boss's tractor run, from the dive to the return
    bool tractorApproach; // diving at the fighter with the beam, or beaming: one boss at a time does
    bool incoming; // on an entrance or dive path towards the field: drawn banked, worth more to the autopilot
};

// clang-format off
inline constexpr std::array<EnemyStateTraits, 13> ENEMY_STATE_TRAITS = {{
    // state                         name                 diving inForm canRam tractor approach incoming
    { EnemyState::Queued,            "queued",            false, false, false, false,  false,   false },
    { EnemyState::Entering,          "entering",          false, false, false, false,  false,   true  },
    { EnemyState::Holding,           "holding",           false, true,  false, false,  false,   false },
    { EnemyState::PreDive,           "pre_dive",          false, true,  true,  false,  false,   false },
    { EnemyState::Diving,            "diving",            true,  false, true,  false,  false,   true  },
    { EnemyState::Returning,         "returning",         false, true,  true,  false,  false,   false },
    { EnemyState::ReEntering,        "re-entering",       false, true,  true,  false,  false,   false },
    { EnemyState::TractorDiving,     "tractor_diving",    true,  false, true,  true,   true,    false },
    { EnemyState::TractorBeaming,    "tractor_beaming",   true,  false, false, true,   true,    false },
    { EnemyState::TractorCapturing,  "tractor_capturing", true,  false, true,  true,   true,    false },
    { EnemyState::TractorReturning,  "tractor_returning", false, false, true,  true,   false,   false },
    { EnemyState::Dead,              "dead",              false, false, true,  false,  false,   false },
    { EnemyState::Exited,            "exited",            false, false, true,  false,  false,   false },
}};
// clang-format on

constexpr bool enemyStateTraitsInOrder()
{
    for (std::size_t i = 0; i < ENEMY_STATE_TRAITS.size(); ++i)
        if (static_cast<std::size_t>(ENEMY_STATE_TRAITS[i].state) != i)
            return false;
    return true;
}
static_assert(enemyStateTraitsInOrder(), "ENEMY_STATE_TRAITS has one row per EnemyState, in the enum's order");

constexpr const EnemyStateTraits& traitsOf(EnemyState state)
{
    return ENEMY_STATE_TRAITS[static_cast<std::size_t>(state)];
}

constexpr std::string_view stateName(EnemyState state)
{
    return traitsOf(state).name;
}

// The states in which an enemy counts as diving: a kill in one of them scores the diving value.
constexpr bool isDivingState(EnemyState state)
{
    return traitsOf(state).diving;
}

struct Enemy
{
    // Draws the phantom's fade phase from random; later draws (dive wind-up jitter, re-entry drift) use it too, so it
    // must outlive the enemy.
    Enemy(EnemyType type, int row, int col, Random& random);

    EnemyType type; // fixed at creation
    int row; // formation row 0..4, 0 at the top; 0 in challenge stages
    int col; // formation column 0..9; running number in challenge stages
    EnemyState state = EnemyState::Queued;
    bool alive = true;
    int entranceGroup = -1; // group of four it enters with; -1 in challenge stages
    int maxHp; // hit points
    int hp; // hit points
    double hitFlashTimer = 0; // s of white flash left after a survived hit
    double x = 0; // px
    double y = 0; // px
    double z = 0; // depth
    Path entrancePath;
    double entranceT = 0; // progress along entrancePath
    double entranceSpeed = 1; // progress per s
    Path divePath;
    double diveT = 0; // progress along divePath
    double diveSpeed = 1; // progress per s
    int diveShots = 0; // shots fired in the current dive
    double spinAngle = 0; // rad; spinners only
    double phantomTimer; // s; phantoms only, starts anywhere in [0, 2 pi)
    bool isBoss;
    CapturedShip* capturedShip = nullptr; // the fighter this boss holds
    double beamTimer = 0; // ms of beam left in the tractor states
    bool beamActive = false; // the tractor beam is drawn and live
    Path tractorPath;
    double tractorT = 0; // progress along tractorPath
    double returnStartX = 0; // px
    double returnStartY = 0; // px
    double returnStartZ = 0; // depth
    double returnT = 0; // progress of a return to the slot
    int bossPhase = 1; // 2 once a boss has been hit
    int behaviorType = 0; // boss behaviour 0..3, set per wave
    int scoreValue; // points when killed while not diving
    int scoreDiving; // points when killed while diving
    EnemyState killedInState = EnemyState::Queued; // meaningful once killed
    double preDiveTimer = 0; // ms into the wind-up
    double preDiveDuration = 0; // ms the wind-up lasts
    double _preDiveStartZ = 0; // depth when the wind-up began
    bool isChallengeEnemy = false;

    int damageLevel() const { return maxHp - hp; }
    // Main and accent line colours, recomputed on each read; without the hit flash, a survived hit does not turn the
    // ship white for a moment (for players who asked for less flashing).
    Color color(bool hitFlash = true) const;
    Color color2(bool hitFlash = true) const;
    bool isPreDive() const { return state == EnemyState::PreDive; }
    bool isDiving() const { return isDivingState(state); }
    const EnemyStateTraits& traits() const { return traitsOf(state); }
    bool isBeaming() const { return state == EnemyState::TractorBeaming; }
    bool isTargetable() const;
    double phantomAlpha() const; // opacity 0..1
    std::string_view stateName() const { return zb::stateName(state); }
    std::string_view typeName() const { return zb::typeName(type); }

    // Takes one hit point; true if the enemy survives.
    bool hit();
    // Kills at once whatever the hit points are (ramming).
    void kill();

    void startEntrance(const Path& path, double speed);
    // Starts the wind-up of 300 to 450 ms that precedes a dive along path.
    void startDive(const Path& path, double speed);
    void startTractorDive(const Path& path);

    // Advances by dt seconds; (slotX, slotY, slotZ) is where the enemy's formation slot is this frame.
    void update(double dt, double slotX, double slotY, double slotZ);

private:
    Color shade(Color base, bool hitFlash) const;
    double phantomWave() const;
    void runTimers(double dt);
    void setPosition(const Point3& p);
    void settle(double slotX, double slotY, double slotZ);
    void beginReturn(EnemyState returnState);
    void updateEntering(double dt, double slotX, double slotY, double slotZ);
    void updatePreDive(double dt, double slotX, double slotY, double slotZ);
    void updateDiving(double dt, double slotX);
    void updateStraightReturn(double dt, double rate, double slotX, double slotY, double slotZ);
    void updateReEntering(double dt, double slotX, double slotY, double slotZ);
    void updateTractorDiving(double dt);
    void updateTractorBeaming(double dt);
    void updateTractorCapturing(double dt);

    Random* m_random;
    Color m_baseColor;
    Color m_baseColor2;
};

} // namespace zb
