/*
 * Holds one enemy's stats, looks and state machine. The constructor fills hit points, colours and
 * scores from per-type tables. update first runs the timers and then advances the current state.
 * The caller passes the enemy's formation slot each frame, so entrances and returns land on the
 * slot where it is now. startEntrance, startDive and startTractorDive are the only ways out of
 * Queued and Holding. Each of them asserts its starting state, and each moving state ends by
 * settling back into Holding.
 */
#include "game/enemies/enemy.h"

#include "game/core/constants.h"
#include "game/core/portable_math.h"
#include "game/core/ship_colors.h"
#include "platform/base/random.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace zb {
namespace {

// Indexed by the enum's value through indexOf, so its order has to follow the order of EnemyType.
constexpr std::array<std::string_view, 9> TYPE_NAMES = {
    "grunt",
    "attacker",
    "commander",
    "spinner",
    "bomber",
    "guardian",
    "phantom",
    "swarm",
    "boss",
};

// Adds to each channel, holding it within 0..255.
bool outsideMargin(const Point3& p)
{
    const auto& k = GameConstants;
    // True when the point lies more than 20 px beyond any edge of the screen.
    return p.y > k.HEIGHT + 20 || p.y < -20 || p.x < -20 || p.x > k.WIDTH + 20;
}

std::size_t indexOf(EnemyType type)
{
    return static_cast<std::size_t>(type);
}

} // namespace

std::string_view typeName(EnemyType type)
{
    return TYPE_NAMES[indexOf(type)];
}

std::optional<EnemyType> enemyTypeFromName(std::string_view name)
{
    // Linear search over all types; an unknown name gives nullopt.
    for (EnemyType type : ALL_ENEMY_TYPES)
        if (typeName(type) == name)
            return type;
    return std::nullopt;
}

Enemy::Enemy(EnemyType enemyType, int formationRow, int formationCol, Random& random)
    : type(enemyType)
    , row(formationRow)
    , col(formationCol)
    , maxHp(HP_TABLE[indexOf(enemyType)])
    , hp(maxHp)
    , phantomTimer(random.next() * 2 * std::numbers::pi)
    , isBoss(enemyType == EnemyType::Boss)
    , m_random(&random)
    , m_baseColor(enemyColor(zb::typeName(enemyType)))
    , m_baseColor2(enemySecondColor(zb::typeName(enemyType)))
{
    const int formationScore = enemyScore(zb::typeName(type), false);
    // A table score of 0 or less falls back to 50 in formation. For diving it falls back to twice
    // the formation score.
    scoreValue = formationScore > 0 ? formationScore : 50;
    const int divingScore = enemyScore(zb::typeName(type), true);
    scoreDiving = divingScore > 0 ? divingScore : 2 * scoreValue;
}

Color Enemy::shade(Color base, bool hitFlash) const
{
    // Order of precedence: the hit flash wins over the boss phase colour, which wins over the
    // damage tint.
    if (hitFlash && hitFlashTimer > 0)
        return HIT_FLASH_COLOR;
    // A wounded boss shows its phase, not its damage.
    if (isBoss && bossPhase == 2)
        return bossPhase2Color(base);
    return damagedColor(base, damageLevel());
}

Color Enemy::color(bool hitFlash) const
{
    return shade(m_baseColor, hitFlash);
}

Color Enemy::color2(bool hitFlash) const
{
    return shade(m_baseColor2, hitFlash);
}

double Enemy::phantomWave() const
{
    return pm::sin(2.5 * phantomTimer);
}

bool Enemy::isTargetable() const
{
    // Targetable whenever the wave is at or above -0.3, which covers every alpha above the 0.15
    // floor.
    return type != EnemyType::Phantom || phantomWave() >= -0.3;
}

double Enemy::phantomAlpha() const
{
    if (type != EnemyType::Phantom)
        return 1;
    const double s = phantomWave();
    if (s >= 0.3)
        return 1;
    if (s <= -0.3)
        return 0.15;
    // Linear between the limits: s = 0 gives 0.15 + 0.5 x 0.85 = 0.575.
    return 0.15 + (s + 0.3) / 0.6 * 0.85;
}

bool Enemy::hit()
{
    hp -= 1;
    // The boss switches phase only when a hit leaves it at exactly 1 hp while still in phase 1.
    if (isBoss && hp == 1 && bossPhase == 1)
        bossPhase = 2;
    if (hp <= 0) {
        kill();
        // Returns false when the hit kills and true when the enemy survives, in which case it
        // flashes for 0.15 s.
        return false;
    }
    hitFlashTimer = 0.15;
    return true;
}

void Enemy::kill()
{
    // The state at death is kept before it is overwritten with Dead.
    killedInState = state;
    alive = false;
    state = EnemyState::Dead;
}

void Enemy::startEntrance(const Path& path, double speed)
{
    assert(state == EnemyState::Queued && "an enemy enters only once, from the queue");
    entrancePath = path;
    entranceT = 0;
    entranceSpeed = speed;
    state = EnemyState::Entering;
    // Places the enemy on the path's start at once, so the first frame does not draw it at its old
    // position.
    setPosition(path(0));
}

void Enemy::startDive(const Path& path, double speed)
{
    assert(state == EnemyState::Holding && "only an enemy in formation leaves on a dive");
    divePath = path;
    diveT = 0;
    diveSpeed = speed;
    diveShots = 0;
    state = EnemyState::PreDive;
    preDiveTimer = 0;
    // Duration in ms, 300 plus up to 150 scaled by the random value. The starting z is stored for
    // the rise in updatePreDive.
    preDiveDuration = 300 + m_random->next() * 150;
    _preDiveStartZ = z;
}

void Enemy::startTractorDive(const Path& path)
{
    assert(isBoss && state == EnemyState::Holding && "only a boss in formation starts a tractor dive");
    tractorPath = path;
    tractorT = 0;
    state = EnemyState::TractorDiving;
    beamActive = false;
    // beamTimer counts down in ms from the full duration. updateTractorBeaming measures progress
    // against that same full duration.
    beamTimer = GameConstants.BEAM_DURATION;
}

void Enemy::runTimers(double dt)
{
    if (hitFlashTimer > 0)
        hitFlashTimer = std::max(0.0, hitFlashTimer - dt);
    if (type == EnemyType::Spinner)
        spinAngle -= 3 * dt;
    if (type == EnemyType::Phantom)
        phantomTimer += dt;
}

void Enemy::update(double dt, double slotX, double slotY, double slotZ)
{
    // Dead enemies do nothing, not even their timers.
    if (!alive)
        return;
    runTimers(dt);
    switch (state) {
    case EnemyState::Queued:
        break;
    case EnemyState::Entering:
        updateEntering(dt, slotX, slotY, slotZ);
        break;
    case EnemyState::Holding:
        settle(slotX, slotY, slotZ);
        break;
    case EnemyState::PreDive:
        updatePreDive(dt, slotX, slotY, slotZ);
        break;
    case EnemyState::Diving:
        updateDiving(dt, slotX);
        break;
    case EnemyState::Returning:
        updateStraightReturn(dt, 1.2, slotX, slotY, slotZ);
        break;
    case EnemyState::ReEntering:
        updateReEntering(dt, slotX, slotY, slotZ);
        break;
    case EnemyState::TractorDiving:
        updateTractorDiving(dt);
        break;
    case EnemyState::TractorBeaming:
        updateTractorBeaming(dt);
        break;
    case EnemyState::TractorCapturing:
        updateTractorCapturing(dt);
        break;
    case EnemyState::TractorReturning:
        updateStraightReturn(dt, 0.5, slotX, slotY, slotZ);
        break;
    case EnemyState::Dead:
    case EnemyState::Exited:
        break;
    }
}

void Enemy::setPosition(const Point3& p)
{
    x = p.x;
    y = p.y;
    z = p.z;
}

void Enemy::settle(double slotX, double slotY, double slotZ)
{
    state = EnemyState::Holding;
    setPosition({ slotX, slotY, slotZ });
}

void Enemy::beginReturn(EnemyState returnState)
{
    state = returnState;
    returnStartX = x;
    returnStartY = y;
    returnStartZ = z;
    returnT = 0;
}

void Enemy::updateEntering(double dt, double slotX, double slotY, double slotZ)
{
    entranceT += dt * entranceSpeed;
    if (entranceT >= 1) {
        settle(slotX, slotY, slotZ);
        return;
    }
    Point3 p = entrancePath(entranceT);
    // The path aims at where the slot was when the wave began; the slot has swayed since, so the last stretch
    // steers onto where it is now.
    if (entranceT > 0.85) {
        // The blend weight goes from 0 at 0.85 to 1 at progress 1. This matches settle's exact
        // slot position when the entrance ends.
        const double b = smoothstep((entranceT - 0.85) / 0.15);
        p = { p.x + (slotX - p.x) * b, p.y + (slotY - p.y) * b, p.z + (slotZ - p.z) * b };
    }
    setPosition(p);
}

void Enemy::updatePreDive(double dt, double slotX, double slotY, double slotZ)
{
    preDiveTimer += dt * 1000;
    // z rises from where it started towards 9 and holds there once the timer reaches the duration.
    z = _preDiveStartZ + (9 - _preDiveStartZ) * std::min(1.0, preDiveTimer / preDiveDuration);
    // Jitters x by up to 3 px either side of the slot.
    x = slotX + (m_random->next() - 0.5) * 6;
    y = slotY;
    if (preDiveTimer >= preDiveDuration) {
        state = EnemyState::Diving;
        // z snaps back to the slot, and the first dive frame then takes its position from
        // divePath.
        z = slotZ;
    }
}

void Enemy::updateDiving(double dt, double slotX)
{
    diveT += dt * diveSpeed;
    if (diveT < 1) {
        setPosition(divePath(diveT));
        return;
    }
    // Where the path was meant to end decides, not where the last frame happened to leave the enemy.
    if (outsideMargin(divePath(1))) {
        state = EnemyState::ReEntering;
        // Reappears 50 px above the top, within 60 px either side of the slot's x, and curves down
        // into the slot.
        returnStartX = slotX + (m_random->next() - 0.5) * 120;
        returnStartY = -50;
        returnStartZ = 30;
        returnT = 0;
        setPosition({ returnStartX, returnStartY, returnStartZ });
    } else {
        beginReturn(EnemyState::Returning);
    }
}

void Enemy::updateStraightReturn(double dt, double rate, double slotX, double slotY, double slotZ)
{
    // Rate 1.2 takes about 0.83 s for a dive return. The tractor return uses 0.5 and takes 2 s.
    returnT += dt * rate;
    if (returnT >= 1) {
        settle(slotX, slotY, slotZ);
        return;
    }
    const double e = smoothstep(returnT);
    setPosition({ returnStartX + (slotX - returnStartX) * e, returnStartY + (slotY - returnStartY) * e,
        returnStartZ + (slotZ - returnStartZ) * e });
}

void Enemy::updateReEntering(double dt, double slotX, double slotY, double slotZ)
{
    // About 1.43 s.
    returnT += dt * 0.7;
    if (returnT >= 1) {
        settle(slotX, slotY, slotZ);
        return;
    }
    const double p = smoothstep(returnT);
    // A quadratic curve whose control point is midway in x and at FIELD_TOP + 30 in y. The enemy
    // bends in from above the slot.
    setPosition({ quadBezier(returnStartX, (returnStartX + slotX) / 2, slotX, p),
        quadBezier(returnStartY, GameConstants.FIELD_TOP + 30, slotY, p), returnStartZ + (slotZ - returnStartZ) * p });
}

void Enemy::updateTractorDiving(double dt)
{
    // At 0.18 per s the approach reaches 0.3 after about 1.67 s.
    tractorT += dt * 0.18;
    if (tractorT >= 0.3) {
        // However long the frame, the approach stops exactly at the hover point.
        tractorT = 0.3;
        state = EnemyState::TractorBeaming;
        beamActive = true;
    }
    setPosition(tractorPath(tractorT));
}

void Enemy::updateTractorBeaming(double dt)
{
    const double duration = GameConstants.BEAM_DURATION;
    beamTimer -= dt * 1000;
    // Progress is measured against the full duration, so a shortened beam starts part-way along the hover.
    const double progress = (duration - beamTimer) / duration;
    // The beam maps onto the path's hover segment from 0.3 to 0.8. A beam started at 80 % of the
    // duration begins at progress 0.2, which is path t 0.4.
    setPosition(tractorPath(0.3 + progress * 0.5));
    if (beamTimer <= 0) {
        beamActive = false;
        beginReturn(EnemyState::TractorReturning);
    }
}

void Enemy::updateTractorCapturing(double dt)
{
    // Only counts down. The position is not updated in this state.
    beamTimer -= dt * 1000;
    if (beamTimer <= 0) {
        beamActive = false;
        beginReturn(EnemyState::TractorReturning);
    }
}

} // namespace zb
