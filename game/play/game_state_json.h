#pragma once

#include "platform/json/json_writer.h"

#include <string>

// The game's state as JSON, for the headless runner's state dump and for tests that pin a run.

namespace zb {

class GameScene;

// The game's fields as one JSON object, as GameScene::writeState writes them into the state dump: score, lives,
// wave, riskMultiplier, gameOver, paused, isChallenge, player {x, y, alive, dualFighter, captured, shieldActive,
// invulnerable}, enemies [{type, state, row, col, x, y, z, hp, alive}], bullets [{x, y, z, vx, vy, isPlayer, alive}],
// capturedShips [{state, x, y, alive}], hud (each HUD line's current text by name), floatingTexts [{text, x, y, timer}]
// and stats.
std::string gameStateJson(const GameScene& scene);

} // namespace zb
