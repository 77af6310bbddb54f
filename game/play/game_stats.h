#pragma once

#include <map>
#include <string>

// What a game counts for the statistics shown at its end.

namespace zb {

struct GameStats
{
    int shotsFired = 0; // +1 per single shot, +2 per dual volley
    int shotsHit = 0; // enemies destroyed (by shot or ram) and saucers destroyed
    std::map<std::string, int, std::less<>> enemiesKilledByType; // enemy type name -> count
    int wavesCleared = 0; // wave transitions, challenge stages included
};

} // namespace zb
