#include "game/enemies/wave_system.h"

#include "game/enemies/challenge_stages.h"
#include "game/enemies/dive_paths.h"
#include "game/enemies/entrance_paths.h"
#include "game/enemies/wave_table.h"
#include "platform/surface/random.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <span>

namespace zb {
namespace {

void fire(const std::function<void()>& slot)
{
    if (slot)
        slot();
}

constexpr double NORMAL_WAVE_PAUSE = 2500; // ms from the last kill to the next wave
constexpr double CHALLENGE_RESULT_TIME = 4000; // ms the result of a challenge stage is shown
constexpr double MEMBER_ENTRANCE_DELAY = 130; // ms between the members of one entrance group
constexpr double CAPTURE_HOVER_TIME = 3500; // ms a boss hovers with a caught fighter
constexpr double FULL_SORTIE_CHANCE = 0.3; // a sortie sends its full number of divers this often
constexpr double COMMANDER_SPREAD = 0.4; // rad covered by a commander's three shots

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

WaveSystem::WaveSystem(Random& random)
    : m_random(&random)
{
}

void WaveSystem::startWave(Formation& formation)
{
    waveNumber += 1;
    waveComplete = false;
    enemies.clear();
    entranceQueue.clear();
    capturedShips.clear();
    challengeResultTimer = 0;
    if (isChallengeWave(waveNumber))
        startChallengeStage();
    else
        startNormalWave(formation);
}

void WaveSystem::startNormalWave(Formation& formation)
{
    isChallenge = false;
    const WaveParameters wave = waveParameters(waveNumber);
    const WaveLayout& layout = *WAVE_TABLE[static_cast<std::size_t>(wave.tablePosition - 1)];
    speedMultiplier = wave.speedMultiplier;
    diveInterval = wave.diveInterval;

    // Reserved up front: captured ships refer into this list, which must not move during the wave.
    enemies.reserve(WAVE_SIZE);
    entranceQueue.reserve(WAVE_SIZE);
    _aliveSlots.reserve(WAVE_SIZE);
    _candidates.reserve(WAVE_SIZE);
    for (std::size_t i = 0; i < layout.enemies.size(); ++i) {
        const WaveEntry& entry = layout.enemies[i];
        Enemy& enemy = enemies.emplace_back(entry.type, entry.row, entry.col, *m_random);
        if (enemy.isBoss)
            enemy.behaviorType = wave.bossBehavior;
        const int group = static_cast<int>(i / 4);
        const int member = static_cast<int>(i % 4);
        enemy.entranceGroup = group;
        const Point3 slot = formation.getSlotPosition(entry.row, entry.col);
        const EntrancePathBuilder builder = ENTRANCE_PATHS[static_cast<std::size_t>((group + waveNumber) % 9)];
        entranceQueue.push_back({ i, builder(slot.x, slot.y, 0.5 * group + 0.12 * member), wave.entranceSpeed,
            group * entranceDelay + member * MEMBER_ENTRANCE_DELAY });
    }
    entranceTimer = 0;
    diveTimer = 0;
}

void WaveSystem::startChallengeStage()
{
    isChallenge = true;
    challengeHits = 0;
    const ChallengeStage stage = challengeStage(waveNumber);
    const ChallengeLayout& layout = *stage.layout;
    // Reserved up front, as for a normal wave: nothing may move the list while the stage runs.
    enemies.reserve(WAVE_SIZE);
    entranceQueue.reserve(WAVE_SIZE);
    int running = 0;
    for (std::size_t c = 0; c < layout.groupCount; ++c) {
        const ChallengeGroup& group = layout.groups[c];
        for (int n = 0; n < group.members; ++n) {
            Enemy& enemy = enemies.emplace_back(stage.type, 0, running++, *m_random);
            enemy.isChallengeEnemy = true;
            // One hit for everybody: a perfect stage must be possible with guardians and bombers too.
            enemy.hp = 1;
            enemy.maxHp = 1;
            entranceQueue.push_back({ enemies.size() - 1, challengePath(group, n), layout.speed,
                static_cast<double>(c) * CHALLENGE_GROUP_DELAY + n * CHALLENGE_MEMBER_DELAY });
        }
    }
    challengeTotal = static_cast<int>(enemies.size());
    entranceTimer = 0;
    diveTimer = 0;
    fire(onChallengeStart);
}

void WaveSystem::update(double dt, Formation& formation, double playerX, double playerY,
    EnemyFirePatterns& bulletManager, bool dualFighter, int lives)
{
    const double ms = dt * 1000;
    _playerVX = dt > 0 ? (playerX - _prevPlayerX) / dt : 0;
    _prevPlayerX = playerX;
    entranceTimer += ms;
    releaseDueEntrances();
    if (isChallenge) {
        updateChallengeEnemies(dt);
        updateCapturedShips(dt, playerX, playerY);
        updateChallengeEnd(ms);
        return;
    }
    reportAliveSlots(formation);
    updateFormationEnemies(dt, formation, playerX, playerY, bulletManager);
    updateCapturedShips(dt, playerX, playerY);
    updateSorties(ms, playerX, dualFighter, lives);
    updateWaveEnd(ms);
}

void WaveSystem::releaseDueEntrances()
{
    // Compacts the queue in place, keeping the order of the entries still waiting.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entranceQueue.size(); ++i) {
        EntranceQueueEntry& entry = entranceQueue[i];
        if (entry.delay > entranceTimer)
            entranceQueue[kept++] = entry;
        else if (enemies[entry.enemy].alive) // one killed before its turn has nothing left to fly
            enemies[entry.enemy].startEntrance(entry.path, entry.speed);
    }
    entranceQueue.resize(kept);
}

void WaveSystem::reportAliveSlots(Formation& formation)
{
    _aliveSlots.clear(); // keeps its capacity, so no frame after the first allocates
    for (const Enemy& enemy : enemies)
        if (enemy.alive && enemy.traits().inFormation)
            _aliveSlots.push_back({ enemy.row, enemy.col });
    formation.setAliveSlots(_aliveSlots, enemies.size());
}

void WaveSystem::updateFormationEnemies(
    double dt, const Formation& formation, double playerX, double playerY, EnemyFirePatterns& bulletManager)
{
    for (Enemy& enemy : enemies) {
        if (!enemy.alive)
            continue;
        const Point3 slot = formation.getSlotPosition(enemy.row, enemy.col);
        enemy.update(dt, slot.x, slot.y, slot.z);
        if (enemy.state == EnemyState::Diving)
            fireDuringDive(enemy, playerX, playerY, bulletManager);
    }
}

void WaveSystem::updateChallengeEnemies(double dt)
{
    for (Enemy& enemy : enemies) {
        if (!enemy.alive)
            continue;
        // No slot to fly to: the path's last stretch bends towards the origin, and reaching it means leaving.
        enemy.update(dt, 0, 0, 0);
        if (enemy.state == EnemyState::Holding) {
            enemy.alive = false;
            enemy.state = EnemyState::Exited;
        }
    }
}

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

void WaveSystem::updateCapturedShips(double dt, double playerX, double playerY)
{
    for (const auto& ship : capturedShips)
        ship->update(dt, playerX, playerY);
    std::erase_if(capturedShips, [this](const std::unique_ptr<CapturedShip>& ship) {
        if (ship->alive)
            return false;
        forgetCapturedShip(*ship);
        return true;
    });
}

void WaveSystem::forgetCapturedShip(const CapturedShip& ship)
{
    // A boss, even a dead one, must never point at a ship that no longer exists.
    for (Enemy& enemy : enemies)
        if (enemy.capturedShip == &ship)
            enemy.capturedShip = nullptr;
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

void WaveSystem::updateWaveEnd(double ms)
{
    if (!waveComplete && allEnemiesDead()) {
        waveComplete = true;
        waveTransitionTimer = NORMAL_WAVE_PAUSE;
    }
    if (waveComplete)
        waveTransitionTimer -= ms;
}

void WaveSystem::updateChallengeEnd(double ms)
{
    if (!waveComplete && allEnemiesDead()) {
        waveComplete = true;
        challengeResultTimer = CHALLENGE_RESULT_TIME;
        const bool perfect = challengeHits >= challengeTotal;
        if (onChallengeResult)
            onChallengeResult(challengeHits, challengeTotal, perfect);
        if (perfect)
            fire(onChallengePerfect);
    }
    if (waveComplete) {
        challengeResultTimer -= ms;
        waveTransitionTimer = challengeResultTimer <= 0 ? 0 : 1;
    }
}

bool WaveSystem::allEnemiesDead() const
{
    return entranceQueue.empty()
        && std::none_of(enemies.begin(), enemies.end(), [](const Enemy& enemy) { return enemy.alive; });
}

std::vector<Enemy*> WaveSystem::holdingEnemies()
{
    std::vector<Enemy*> holding;
    for (Enemy& enemy : enemies)
        if (enemy.alive && enemy.state == EnemyState::Holding)
            holding.push_back(&enemy);
    return holding;
}

void WaveSystem::capturePlayer(Enemy& boss, double playerX, double playerY)
{
    auto& ship = capturedShips.emplace_back(std::make_unique<CapturedShip>(playerX, playerY, boss));
    boss.capturedShip = ship.get();
    boss.state = EnemyState::TractorCapturing;
    boss.beamTimer = CAPTURE_HOVER_TIME;
    fire(onCapture);
}

void WaveSystem::releaseCapturedShip(Enemy& boss)
{
    if (!boss.capturedShip)
        return;
    switch (boss.killedInState) {
    case EnemyState::Diving:
    case EnemyState::Returning:
    case EnemyState::ReEntering:
        boss.capturedShip->release();
        fire(onRescue);
        return;
    case EnemyState::Queued:
    case EnemyState::Entering:
    case EnemyState::Holding:
    case EnemyState::PreDive:
    case EnemyState::TractorDiving:
    case EnemyState::TractorBeaming:
    case EnemyState::TractorCapturing:
    case EnemyState::TractorReturning:
    case EnemyState::Dead:
    case EnemyState::Exited:
        break;
    }
    boss.capturedShip->kill();
    boss.capturedShip = nullptr;
}

} // namespace zb
