#include "game/enemies/dive_paths.h"
#include "game/enemies/wave_system.h"
#include "platform/base/random.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <span>

// The wave director's sorties: when the dive timer sends enemies out of the formation, who goes (a group dive of a
// row, a boss first, escorts for swarms and commanders, a tractor run instead of a dive), on which paths, and the
// shots divers fire on the way. The rules of the numbers (how many, how often, how fast) are dive_schedule.h's.

namespace zb {
namespace {

constexpr double FULL_SORTIE_CHANCE = 0.3; // a sortie sends its full number of divers this often
constexpr double COMMANDER_SPREAD = 0.4; // rad covered by a commander's three shots

void fire(const std::function<void()>& slot)
{
    if (slot)
        slot();
}

bool eligibleForGroupDive(const Enemy& enemy)
{
    return enemy.alive && enemy.state == EnemyState::Holding && enemy.type != EnemyType::Boss
        && enemy.type != EnemyType::Commander && enemy.type != EnemyType::Guardian;
}

std::size_t randomIndex(Random& random, std::size_t count)
{
    return static_cast<std::size_t>(random.next() * static_cast<double>(count));
}

} // namespace

void WaveSystem::fireDuringDive(Enemy& enemy, double playerX, double playerY, EnemyFirePatterns& bulletManager)
{
    const int budget = shotBudget(enemy.type, waveNumber);
    if (budget <= 0 || enemy.diveShots >= budget)
        return;
    // The budget is spread evenly over the middle of the dive, from 0.2 to 0.8 of the path, one shot a frame at most.
    const double threshold = 0.2 + static_cast<double>(enemy.diveShots) / budget * 0.6;
    if (enemy.diveT < threshold)
        return;
    const double x = enemy.x;
    const double y = enemy.y;
    const double z = enemy.z;
    switch (enemy.type) {
    case EnemyType::Attacker:
        bulletManager.fireEnemyAimed(x, y, z, playerX, playerY);
        break;
    case EnemyType::Boss:
        if (enemy.bossPhase == 2 || enemy.behaviorType == 3)
            bulletManager.fireEnemyAimedPredictive(x, y, z, playerX, playerY, _playerVX);
        else
            bulletManager.fireEnemyAimed(x, y, z, playerX, playerY);
        break;
    case EnemyType::Bomber:
        bulletManager.fireEnemyBomb(x, y, z);
        break;
    case EnemyType::Commander:
        bulletManager.fireEnemySpread(x, y, z, 3, COMMANDER_SPREAD);
        break;
    case EnemyType::Grunt:
    case EnemyType::Swarm:
    case EnemyType::Spinner:
    case EnemyType::Phantom:
    case EnemyType::Guardian:
        bulletManager.fireEnemy(x, y, z);
        break;
    }
    enemy.diveShots += 1;
    fire(onEnemyFire);
}

void WaveSystem::updateSorties(double ms, double playerX, bool dualFighter, int lives)
{
    diveTimer += ms;
    const double pace = paceFactor(performanceProfile);
    const double due = diveInterval * pace;
    // The timer runs on with nobody in formation, so a sortie that finds nobody to send is simply lost.
    if (diveTimer < due)
        return;
    diveTimer -= due;
    launchSortie(playerX, dualFighter, pace, lives);
}

void WaveSystem::launchSortie(double playerX, bool dualFighter, double pace, int lives)
{
    _candidates.clear();
    for (Enemy& enemy : enemies)
        if (enemy.alive && enemy.state == EnemyState::Holding)
            _candidates.push_back(&enemy);
    if (_candidates.empty())
        return;

    if (!dualFighter) {
        const double q = groupDiveChance(waveNumber, pace);
        if (q > 0 && m_random->next() < q && tryGroupDive(playerX))
            return;
    } else {
        // No boss leaves the formation while the fighter is dual, so no beam can take its second ship by surprise.
        std::erase_if(_candidates, [](const Enemy* enemy) { return enemy->isBoss; });
        if (_candidates.empty())
            return;
    }

    bool bossFirst = false;
    if (!dualFighter) {
        const auto boss = std::find_if(_candidates.begin(), _candidates.end(),
            [](const Enemy* enemy) { return enemy->isBoss && !enemy->capturedShip; });
        if (boss != _candidates.end() && m_random->next() < bossPreferenceChance((*boss)->behaviorType)) {
            std::rotate(_candidates.begin(), boss, boss + 1);
            bossFirst = true;
        }
    }

    const int p = diversPerSortie(waveNumber);
    const int divers = m_random->next() < FULL_SORTIE_CHANCE ? p : std::max(1, p - 1);
    for (int i = 0; i < divers && !_candidates.empty(); ++i) {
        Enemy& diver = (i == 0 && bossFirst) ? takeCandidate(0) : takeRandomCandidate();
        if (diver.isBoss && startsTractorDive(diver, dualFighter, lives)) {
            diver.startTractorDive(tractorApproach(diver.x, diver.y, playerX));
            if (diver.behaviorType == 1)
                diver.beamTimer = shortenedBeamDuration();
            fire(onTractorBeam);
            continue;
        }
        if (diver.type == EnemyType::Swarm || diver.type == EnemyType::Commander)
            sendEscort(diver, playerX);
        const DivePlan plan = ordinaryDive(diver, waveNumber, speedMultiplier, riskMultiplier, playerX);
        sendOnDive(diver, plan.path, plan.speed);
    }
}

bool WaveSystem::startsTractorDive(const Enemy& boss, bool dualFighter, int lives)
{
    if (!boss.isBoss || boss.capturedShip || dualFighter || lives <= 1 || !capturedShips.empty())
        return false;
    // One beam at a time; a boss already flying home from its beam no longer counts.
    if (std::any_of(enemies.begin(), enemies.end(),
            [](const Enemy& enemy) { return enemy.alive && enemy.traits().tractorApproach; }))
        return false;
    return !(boss.behaviorType == 2 && m_random->next() < 0.5);
}

bool WaveSystem::tryGroupDive(double playerX)
{
    // Counted per row without a list: the row with the most eligible enemies wins, the upper one on a tie.
    std::array<int, 5> perRow {};
    int eligible = 0;
    for (const Enemy& enemy : enemies) {
        if (!eligibleForGroupDive(enemy))
            continue;
        assert(enemy.row >= 0 && enemy.row < 5);
        perRow[static_cast<std::size_t>(enemy.row)] += 1;
        ++eligible;
    }
    if (eligible < 3)
        return false;
    const auto best = std::max_element(perRow.begin(), perRow.end()); // the first of equals: the lower row number
    const int row = static_cast<int>(best - perRow.begin());
    const int count = *best;
    if (count < 3)
        return false;

    // The row's eligible enemies in column order; each column holds at most one enemy of a row.
    std::array<Enemy*, 10> byColumn {};
    for (Enemy& enemy : enemies)
        if (eligibleForGroupDive(enemy) && enemy.row == row)
            byColumn[static_cast<std::size_t>(enemy.col)] = &enemy;
    std::array<Enemy*, 10> rowMembers {};
    std::size_t found = 0;
    for (Enemy* enemy : byColumn)
        if (enemy)
            rowMembers[found++] = enemy;
    assert(found == static_cast<std::size_t>(count));

    const int size = std::min(count, 3 + static_cast<int>(m_random->next() * 3));
    const int start = count > size ? static_cast<int>(m_random->next() * (count - size + 1)) : 0;
    const GroupShape shape = ALL_GROUP_SHAPES[randomIndex(*m_random, ALL_GROUP_SHAPES.size())];

    std::array<Point3, MAX_GROUP_SIZE> positions {};
    for (int i = 0; i < size; ++i) {
        const Enemy& member = *rowMembers[static_cast<std::size_t>(start + i)];
        positions[static_cast<std::size_t>(i)] = { member.x, member.y, member.z };
    }
    const GroupDivePaths group
        = groupDive(std::span<const Point3>(positions.data(), static_cast<std::size_t>(size)), playerX, shape);
    for (int i = 0; i < size; ++i)
        sendOnDive(*rowMembers[static_cast<std::size_t>(start + i)], group.paths[static_cast<std::size_t>(i)],
            groupDiveSpeed(speedMultiplier));
    return true;
}

Enemy& WaveSystem::takeCandidate(std::size_t index)
{
    Enemy& enemy = *_candidates[index];
    _candidates.erase(_candidates.begin() + static_cast<std::ptrdiff_t>(index));
    return enemy;
}

Enemy& WaveSystem::takeRandomCandidate()
{
    return takeCandidate(randomIndex(*m_random, _candidates.size()));
}

void WaveSystem::sendEscort(const Enemy& leader, double playerX)
{
    if (_candidates.empty())
        return;
    Enemy& escort = takeRandomCandidate();
    const double speed
        = (leader.type == EnemyType::Swarm ? SWARM_ESCORT_SPEED : COMMANDER_ESCORT_SPEED) * speedMultiplier;
    sendOnDive(escort, directDive(escort.x, escort.y, playerX), speed);
}

void WaveSystem::sendOnDive(Enemy& diver, const Path& path, double speed)
{
    diver.startDive(path, speed);
    fire(onDive);
}

} // namespace zb
