#pragma once

#include "game/enemies/captured_ship.h"
#include "game/enemies/dive_schedule.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_fire_patterns.h"
#include "game/enemies/formation.h"
#include "game/enemies/path.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The wave director: builds each wave, releases its enemies onto their entrance paths on a fixed timetable, moves
// every enemy each frame with the live position of its formation slot, tells the formation how many are in place,
// sends enemies out of the formation on sorties and lets them fire while diving, carries the captured fighter, runs
// the fly-by challenge stages, notices the end of a wave and times the pause before the next.
//
// Driving it from the game scene:
//   - Own one WaveSystem and one Formation for the whole game; give the WaveSystem the game's Random (it must outlive
//     the WaveSystem: every enemy draws from it).
//   - Assign the callback slots once. Empty slots are skipped. onChallengeResult is the only one with arguments.
//     onCapture and onRescue fire inside capturePlayer and releaseCapturedShip; onChallengeStart inside startWave;
//     the others inside update.
//   - Call startWave(formation) once at the start, then again whenever waveComplete is true and waveTransitionTimer is
//     0 or less. Unless isChallenge is then true, show "WAVE " + waveNumber.
//   - Each frame, while the game is not over: formation.update(dt * s); copy performanceProfile and riskMultiplier in;
//     then update(dt * s, formation, fighter x, fighter y, bulletManager, dualFighter, lives), where s is the time
//     scale (0 while time is frozen, SLOWDOWN_MULT during a slow-down, otherwise 1).
//   - Read `enemies` (drawing, collisions, state dump) and `capturedShips`. References into `enemies` stay valid until
//     the next startWave and no longer; dead enemies stay in the list until then.
//   - The bullet manager implements EnemyFirePatterns; enemy shots come through it.
//   - capturePlayer when a beam catches the fighter; releaseCapturedShip when a boss that holds a ship is killed
//     (after its kill, so its killedInState decides). A ship in state "rescued" is the scene's to collect: it sets
//     the ship's alive to false and makes the fighter dual (or awards the rescue bonus); the next update drops it.
//   - In a challenge stage add 1 to challengeHits for every enemy killed; the result is reported once the last
//     flyer is gone, and waveTransitionTimer stays above 0 while the result is shown.

namespace zb {

class Random;

struct EntranceQueueEntry
{
    std::size_t enemy; // index into enemies
    Path path; // the entrance it will fly
    double speed; // entrance path progress per s
    double delay; // ms after the start of the wave
};

struct WaveSystem
{
    explicit WaveSystem(Random& random);

    int waveNumber = 0; // the current wave; the first startWave makes wave 1; challenge stages count too
    std::vector<Enemy> enemies; // the current wave in creation order, dead ones included
    std::vector<EntranceQueueEntry> entranceQueue; // enemies still waiting to fly in
    double entranceTimer = 0; // ms since the wave started (scaled time)
    double entranceDelay = 600; // ms between consecutive groups of four
    double diveTimer = 0; // ms since the last sortie
    double diveInterval = 4000; // ms between sorties, set per wave
    bool waveComplete = false;
    double waveTransitionTimer = 0; // ms of pause left before the next wave
    double speedMultiplier = 1; // factor of the current cycle through the wave table

    std::function<void()> onDive;
    std::function<void()> onEnemyFire;
    std::function<void()> onTractorBeam;
    std::function<void()> onCapture;
    std::function<void()> onRescue;
    std::function<void()> onChallengeStart;
    std::function<void(int hits, int total, bool perfect)> onChallengeResult;
    std::function<void()> onChallengePerfect;

    std::vector<std::unique_ptr<CapturedShip>> capturedShips; // held apart so bosses can point at them
    bool isChallenge = false;
    int challengeHits = 0; // kills in a challenge stage, counted by the game scene
    int challengeTotal = 0; // enemies sent in a challenge stage
    double challengeResultTimer = 0; // ms the challenge result is shown
    double _prevPlayerX = GameConstants.CENTER_X; // px
    double _playerVX = 0; // px/s, for shots that lead the fighter
    PerformanceProfile performanceProfile; // written by the game scene before every update
    double riskMultiplier = 1; // written by the game scene before every update
    std::vector<FormationSlot> _aliveSlots; // reused every frame; the formation keeps a view of it
    std::vector<Enemy*> _candidates; // reused by every sortie, so launching one never allocates

    void startWave(Formation& formation);

    // dt in seconds, already scaled by the game's time scale.
    void update(double dt, Formation& formation, double playerX, double playerY, EnemyFirePatterns& bulletManager,
        bool dualFighter = false, int lives = 3);

    // Every enemy killed or gone, and nobody left to fly in.
    bool allEnemiesDead() const;

    // A new list of the live enemies in "holding", in list order.
    std::vector<Enemy*> holdingEnemies();

    // The beam has caught the fighter at (playerX, playerY): the boss hovers with it for 3.5 s.
    void capturePlayer(Enemy& boss, double playerX, double playerY);

    // boss has just been killed: a boss shot down on a dive frees its ship, any other takes it along.
    void releaseCapturedShip(Enemy& boss);

    // One sortie now, as the dive timer launches it: paceFactor as the timer last measured it.
    void launchSortie(double playerX, bool dualFighter, double paceFactor, int lives);

    // Whether this boss, chosen as a diver, opens a tractor-beam attack instead of a dive. May draw one random number
    // (a boss of behaviour 2 turns half its chances down), and only when every other condition holds.
    bool startsTractorDive(const Enemy& boss, bool dualFighter, int lives);

private:
    void startNormalWave(Formation& formation);
    void startChallengeStage();
    bool tryGroupDive(double playerX);
    Enemy& takeCandidate(std::size_t index);
    Enemy& takeRandomCandidate();
    void sendEscort(const Enemy& leader, double playerX);
    void sendOnDive(Enemy& diver, const Path& path, double speed);
    void releaseDueEntrances();
    void reportAliveSlots(Formation& formation);
    void updateFormationEnemies(
        double dt, const Formation& formation, double playerX, double playerY, EnemyFirePatterns& bulletManager);
    void updateChallengeEnemies(double dt);
    void fireDuringDive(Enemy& enemy, double playerX, double playerY, EnemyFirePatterns& bulletManager);
    void updateCapturedShips(double dt, double playerX, double playerY);
    void forgetCapturedShip(const CapturedShip& ship);
    void updateSorties(double ms, double playerX, bool dualFighter, int lives);
    void updateWaveEnd(double ms);
    void updateChallengeEnd(double ms);

    Random* m_random;
};

// The same director under the name the game flow uses for it.
using WaveDirector = WaveSystem;

} // namespace zb
