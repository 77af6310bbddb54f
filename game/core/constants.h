#pragma once

#include "platform/gfx/color.h"

#include <array>
#include <string_view>

// The one table of playfield geometry, speeds, timings, scores and colours. Every other part of the game reads
// these values by name; nothing writes them. Units are in the trailing comments: px are logical surface pixels
// (768 x 672, origin top left, y down), depth is the z of the perspective projection, ms is game time.

namespace zb {

struct NamedColor
{
    std::string_view name; // upper-case key, as an enemy type name upper-cased
    Color color;
};

struct NamedScore
{
    std::string_view name; // "SCORE_GRUNT", "SCORE_GRUNT_DIVING", ...
    int points;
};

struct RiskConstants
{
    double CENTER_ZONE = 80; // px from CENTER_X within which the multiplier builds
    double EDGE_BREAK_ZONE = 180; // px from CENTER_X beyond which the retreat timer runs
    double BUILD_INTERVAL = 400; // ms of building per +0.1
    double MAX_MULTIPLIER = 3; // factor
    double RETREAT_BREAK_TIME = 1500; // ms beyond the edge zone that resets the multiplier
    double NO_DIVE_BREAK_TIME = 2500; // ms without a diving enemy that resets the multiplier
};

// First colour of each thing. HUD alone is a text colour, because only text objects take it.
struct ColorTable
{
    Color BG = 0x000000;
    Color PLAYER = 0xFFFFFF;
    Color PLAYER_WHITE = 0xFFFFFF;
    Color PLAYER_BLUE = 0x44AAFF;
    Color PLAYER_RED = 0xFF4444;
    Color PLAYER_THRUST = 0x44AAFF;
    Color GRUNT = 0x44FF66;
    Color ATTACKER = 0xFF6644;
    Color COMMANDER = 0xFFDD44;
    Color SPINNER = 0xFF44FF;
    Color BOMBER = 0xFF8822;
    Color GUARDIAN = 0x44FFFF;
    Color PHANTOM = 0x8866FF;
    Color SWARM = 0xAAFF44;
    Color BULLET_PLAYER = 0xAADDFF;
    Color BULLET_ENEMY = 0xFF4466;
    std::string_view HUD = "#88ddff";
    Color BOSS = 0xFF4488;
    Color CAPTURED_SHIP = 0x225588;
    Color TRACTOR_BEAM = 0x44DDFF;
    Color UFO = 0xFF66FF;

    // The integer colours again by key, built from the fields so the two cannot drift apart.
    std::array<NamedColor, 20> byName = { {
        { "BG", BG },
        { "PLAYER", PLAYER },
        { "PLAYER_WHITE", PLAYER_WHITE },
        { "PLAYER_BLUE", PLAYER_BLUE },
        { "PLAYER_RED", PLAYER_RED },
        { "PLAYER_THRUST", PLAYER_THRUST },
        { "GRUNT", GRUNT },
        { "ATTACKER", ATTACKER },
        { "COMMANDER", COMMANDER },
        { "SPINNER", SPINNER },
        { "BOMBER", BOMBER },
        { "GUARDIAN", GUARDIAN },
        { "PHANTOM", PHANTOM },
        { "SWARM", SWARM },
        { "BULLET_PLAYER", BULLET_PLAYER },
        { "BULLET_ENEMY", BULLET_ENEMY },
        { "BOSS", BOSS },
        { "CAPTURED_SHIP", CAPTURED_SHIP },
        { "TRACTOR_BEAM", TRACTOR_BEAM },
        { "UFO", UFO },
    } };
};

// Second colour: model edges whose colour flag is set.
struct SecondColorTable
{
    Color GRUNT = 0xFFFF44;
    Color ATTACKER = 0x44AAFF;
    Color COMMANDER = 0xFF44AA;
    Color SPINNER = 0x44FFDD;
    Color BOMBER = 0xFFEE44;
    Color GUARDIAN = 0xFFAA22;
    Color PHANTOM = 0x44FFAA;
    Color SWARM = 0xFF66AA;
    Color BOSS = 0x44DDFF;
    Color UFO = 0x66FFFF;

    // The same colours by key, built from the fields.
    std::array<NamedColor, 10> byName = { {
        { "GRUNT", GRUNT },
        { "ATTACKER", ATTACKER },
        { "COMMANDER", COMMANDER },
        { "SPINNER", SPINNER },
        { "BOMBER", BOMBER },
        { "GUARDIAN", GUARDIAN },
        { "PHANTOM", PHANTOM },
        { "SWARM", SWARM },
        { "BOSS", BOSS },
        { "UFO", UFO },
    } };
};

struct GameConstantsTable
{
    // Geometry
    double WIDTH = 768; // px
    double HEIGHT = 672; // px
    double CENTER_X = 384; // px; x of the vanishing point
    double CENTER_Y = 336; // px; y of the vanishing point
    double FIELD_LEFT = 40; // px
    double FIELD_RIGHT = 728; // px
    double FIELD_TOP = 30; // px
    double FIELD_BOTTOM = 640; // px
    double PERSPECTIVE = 0.006; // 1/depth: scale = 1 / (1 + z * PERSPECTIVE)

    // Player
    double PLAYER_Y = 600; // px; also the floor of the tractor beam
    double PLAYER_SPEED = 320; // px/s
    double PLAYER_SIZE = 14; // px; base radius of the fighter's occluding disc
    double RESPAWN_DELAY_MS = 2000; // ms
    int START_LIVES = 3; // lives; extra lives only while below this
    double PLAYER_BULLET_SPEED = 600; // px/s, upwards
    double ENEMY_BULLET_SPEED = 180; // px/s

    // Formation
    int FORMATION_COLS = 10; // slots
    int FORMATION_ROWS = 5; // slots
    double FORMATION_COL_SPACING = 54; // px
    double FORMATION_ROW_SPACING = 50; // px
    double FORMATION_BASE_Y = 195; // px; y of the formation's centre
    double FORMATION_Z = 12; // depth
    double FORMATION_SWAY_SPEED = 0.4; // cycles/s
    double FORMATION_SWAY_AMOUNT = 18; // px
    double FORMATION_BREATHE_SPEED = 0.6; // cycles/s
    double FORMATION_BREATHE_AMOUNT = 0.04; // fraction of the spacing

    // Scores, points
    int SCORE_GRUNT = 50;
    int SCORE_GRUNT_DIVING = 100;
    int SCORE_ATTACKER = 80;
    int SCORE_ATTACKER_DIVING = 160;
    int SCORE_COMMANDER = 250;
    int SCORE_COMMANDER_DIVING = 600;
    int SCORE_SPINNER = 100;
    int SCORE_SPINNER_DIVING = 200;
    int SCORE_BOMBER = 200;
    int SCORE_BOMBER_DIVING = 500;
    int SCORE_GUARDIAN = 400;
    int SCORE_GUARDIAN_DIVING = 800;
    int SCORE_PHANTOM = 160;
    int SCORE_PHANTOM_DIVING = 350;
    int SCORE_SWARM = 30;
    int SCORE_SWARM_DIVING = 60;
    int SCORE_BOSS = 400;
    int SCORE_BOSS_DIVING = 800;
    int SCORE_BOSS_WITH_CAPTURE = 1600; // instead of the boss's own score while it holds a captured fighter
    int SCORE_RESCUE_BONUS = 2000; // a rescued fighter docking while already dual

    // The per-type scores by key, built from the fields.
    std::array<NamedScore, 18> scoreByName = { {
        { "SCORE_GRUNT", SCORE_GRUNT },
        { "SCORE_GRUNT_DIVING", SCORE_GRUNT_DIVING },
        { "SCORE_ATTACKER", SCORE_ATTACKER },
        { "SCORE_ATTACKER_DIVING", SCORE_ATTACKER_DIVING },
        { "SCORE_COMMANDER", SCORE_COMMANDER },
        { "SCORE_COMMANDER_DIVING", SCORE_COMMANDER_DIVING },
        { "SCORE_SPINNER", SCORE_SPINNER },
        { "SCORE_SPINNER_DIVING", SCORE_SPINNER_DIVING },
        { "SCORE_BOMBER", SCORE_BOMBER },
        { "SCORE_BOMBER_DIVING", SCORE_BOMBER_DIVING },
        { "SCORE_GUARDIAN", SCORE_GUARDIAN },
        { "SCORE_GUARDIAN_DIVING", SCORE_GUARDIAN_DIVING },
        { "SCORE_PHANTOM", SCORE_PHANTOM },
        { "SCORE_PHANTOM_DIVING", SCORE_PHANTOM_DIVING },
        { "SCORE_SWARM", SCORE_SWARM },
        { "SCORE_SWARM_DIVING", SCORE_SWARM_DIVING },
        { "SCORE_BOSS", SCORE_BOSS },
        { "SCORE_BOSS_DIVING", SCORE_BOSS_DIVING },
    } };

    // Extra lives and challenge stages
    std::array<int, 1> EXTRA_LIFE_THRESHOLDS = { 20000 }; // points, ascending
    int CHALLENGE_BONUS_PER_HIT = 100; // points
    int CHALLENGE_PERFECT_BONUS = 10000; // points

    // Bonus saucer
    double UFO_SPEED = 130; // px/s
    double UFO_SPAWN_MIN = 20000; // ms
    double UFO_SPAWN_MAX = 30000; // ms, exclusive
    int UFO_SCORE = 300; // points
    double UFO_HIT_RADIUS = 12; // px

    // Power-ups
    double RAPID_FIRE_DURATION = 12000; // ms
    double SLOWDOWN_DURATION = 15000; // ms
    double SLOWDOWN_MULT = 0.5; // time factor for enemies and their shots
    double MAGNET_DURATION = 10000; // ms
    double MAGNET_STRENGTH = 250; // px/s towards the nearest enemy's x
    double TIME_FREEZE_DURATION = 3500; // ms

    // Tractor beam, capture and dual fighter
    double BEAM_DURATION = 4500; // ms
    double BEAM_CAPTURE_RANGE = 70; // px from the boss's x
    double BEAM_HOVER_HEIGHT = 200; // px above PLAYER_Y
    double CAPTURED_SHIP_Y_OFFSET = -24; // px; negative: above its boss
    double DUAL_OFFSET_X = 13; // px either side of the fighter's x

    RiskConstants RISK {};
    ColorTable COLORS {};
    SecondColorTable COLORS_2 {};
};

inline constexpr GameConstantsTable GameConstants {};

// Look-ups by enemy type name ("grunt", "boss", ...). Names are upper-cased for the keys.

// "SCORE_" + TYPE, or "SCORE_" + TYPE + "_DIVING"; a type without a key scores 50, doubled when diving.
int enemyScore(std::string_view type, bool diving);

// COLORS[TYPE], white when absent.
Color enemyColor(std::string_view type);

// COLORS_2[TYPE], falling back to the first colour.
Color enemySecondColor(std::string_view type);

} // namespace zb
