#pragma once

#include "game/core/constants.h"

// The player's fighter: position, lives and the small state machine of alive, destroyed (waiting to respawn),
// captured, invulnerable after a respawn, dual fighter and shielded. The game scene steers it and the collision
// tests and the tractor-beam handler decide when it is hit or taken.

namespace zb {

struct Player
{
    double x = GameConstants.CENTER_X; // px, centre of the fighter (of the pair, for a dual fighter)
    double y = GameConstants.PLAYER_Y; // px; never changes
    double z = 0; // depth; never changes, so the fighter is always drawn at scale 1
    bool alive = true; // in play; false while destroyed or captured
    double respawnTimer = 0; // ms until the respawn while not alive
    int lives = GameConstants.START_LIVES; // ships left, counting the one in play or waiting to respawn
    bool invulnerable = false; // protection after a respawn
    double invulnerableTimer = 0; // ms of protection left
    double flickerPhase = 0; // rad; never reset, so it carries over from one respawn to the next
    bool dualFighter = false; // a rescued second ship flies beside the fighter
    bool captured = false; // taken by a tractor beam and not yet released
    bool shieldActive = false; // the next hit or capture attempt is absorbed

    // Invisible while not alive; blinks while invulnerable.
    bool isVisible() const;
    bool isGameOver() const { return !alive && lives <= 0; }

    // Distance kept from the field's side edges: the pair of a dual fighter is wider.
    double movementMargin() const;

    // One frame of respawn countdown, invulnerability and movement; dt in s, dir in {-1, 0, +1}.
    void update(double dt, int dir);

    // A hit by an enemy shot or a rammer. True when it cost a life or the second ship.
    bool kill();
    // Taken by a tractor beam. True when the capture happened.
    bool capture();

    void enterDualFighter() { dualFighter = true; }
    void loseDualShip() { dualFighter = false; }

private:
    void takeLife();
};

} // namespace zb
