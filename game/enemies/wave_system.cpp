#include "game/enemies/wave_system.h"

#include "game/enemies/challenge_stages.h"
#include "game/enemies/entrance_paths.h"
#include "game/enemies/wave_table.h"
#include "platform/base/random.h"

#include <algorithm>
#include <cstddef>

// The wave director's waves: building them, releasing the entrances, moving every enemy with its slot, the captured
// fighter, and the ends of waves and challenge stages. Its sorties are wave_sorties.cpp.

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
