#pragma once

#include "game/core/frame_step.h"
#include "game/core/glow.h"
#include "game/core/sound_player.h"
#include "game/play/score_table.h"
#include "game/play/starfield.h"
#include "platform/gfx/color.h"
#include "platform/json/json_writer.h"
#include "platform/surface/scene.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The screen the game starts on and every game and demo returns to: the logo over a slowly turning hexagon, two
// rings of enemy models orbiting in depth, the fighter with flickering thrust, a blinking "PRESS FIRE", the best
// score and the maker's notice over drifting stars, with a heartbeat every 0.8 s. Space or Enter starts a game;
// 8 s without a key (counted from 3.5 s) starts an attract-mode demo.

namespace zb {

class GraphicsLayer;
struct ImageObject;

// One model circling the centre of the title screen.
struct Orbiter
{
    std::span<const Segment3> model;
    Color color; // edges with colour flag 0
    Color color2; // edges with a non-zero colour flag
    double angle; // rad
    double radius; // px
    double speed; // rad/s, signed
    double y; // px, centre line of the orbit
    bool spin; // turns on its own axis instead of with its angle
};

class TitleScene final : public Scene
{
public:
    static constexpr std::string_view KEY = "TitleScene";
    // The maker's notice line under everything else.
    static constexpr std::string_view MAKER_NOTICE = "\xC2\xA9 2026 ZENOBLAST DEVELOPERS";
    static constexpr double START_COOLDOWN_S = 0.3; // s in which a start key is dropped
    static constexpr double IDLE_COUNT_FROM_S = 3.5; // s after which the idle count runs
    static constexpr double ATTRACT_IDLE_S = 8; // s without a key that start the demo
    static constexpr double PULSE_INTERVAL_S = 0.8; // s between heartbeats
    static constexpr double LOGO_Y = 155; // px, centre of the logo
    static constexpr double LOGO_WIDTH = 500; // px on screen
    static constexpr double LOGO_SOURCE_WIDTH = 2752; // px of the picture
    static constexpr double FIGHTER_Y = 500; // px
    static constexpr double FIGHTER_SIZE = 1.6; // model scale
    static constexpr double TEXTS_FROM_S = 2.2; // s
    // After a demo that ran its course (and after a game that made the table), the attract cycle shows the local score
    // table this long before the title, and then as long again the world table when a scores server has given one;
    // any key cuts it short, a start key starts a game at once.
    static constexpr double SCORES_SHOWN_S = 8; // s
    static constexpr double FIGHTER_FROM_S = 2.5; // s

    TitleScene();

    void init(const Values& data) override;
    void preload() override;
    void create() override;
    void update(double time, double delta) override;

    // The title's fields for the state dump, into an object the caller has opened.
    void writeState(JsonWriter& json) const;

    SoundPlayer* soundEngine = nullptr; // the registry's, or null
    GraphicsLayer* gfx = nullptr; // models, fighter, texts; additive, depth 0
    GraphicsLayer* bgGfx = nullptr; // stars and the background figure; additive, depth -1
    ImageObject* _logo = nullptr;
    double _time = 0; // s since the scene was created (accepted frames only)
    FrameStep _frameStep; // long frames: one alone is dropped, a run of them steps slowed
    bool _started = false; // a real game has been asked for
    double _idleTimer = 0; // s without a key press, counted after IDLE_COUNT_FROM_S
    bool _demoLaunched = false; // the attract mode has been asked for
    bool _startPending = false; // Space or Enter was pressed since the last frame
    bool _anyKeyPending = false; // some key was pressed since the last frame
    ListenerId _onKeyDown = 0; // this scene's page-level key listener; 0 when none is registered
    double _pulseTimer = 0; // s since the last heartbeat
    std::optional<long long> _highScore; // the stored best score; none when the stored text gives no number
    ScoreTable _scoreTable; // as stored
    double _scoresLeft = 0; // s of the score table still to show before the title; 0 when it is not showing
    bool _showingWorld = false; // the table showing is the world's (after the local one)
    // The world table as the host last published it; null without a scores server.
    std::shared_ptr<const std::vector<ScoreRow>> _worldTable;
    std::vector<Orbiter> _orbiters;
    std::vector<Star> _stars;

private:
    void listenForKeys();
    void onPageKey(const KeyEvent& event);
    void readHighScore();
    bool startIfAsked();
    bool launchAttractIfIdle(double dt);
    bool showScoresWhileDue(double dt);
    void draw();
    void readWorldTable();
    void drawScoreTable();
    void drawBackgroundFigure();
    void updateLogo();
    void drawOrbiters();
    void drawFighter();
    void drawTexts();

    std::vector<ScreenSegment> m_segments; // scratch for model and text layout, kept for its storage
};

// The lenient reading of the stored best score; none for text that gives no number. An absent or unreadable value
// reads as 0.
std::optional<long long> titleHighScore(const std::optional<std::string>& stored);

// The logo's alpha and tint at time t (s) on the title screen.
float titleLogoAlpha(double t);
Color titleLogoTint(double t);

// Where an orbiter's model is drawn: projected centre and size.
struct OrbiterPlacement
{
    double x; // screen px
    double y; // screen px
    double scale; // model scale, 1.4 times the depth's
    double rotation; // rad
};
OrbiterPlacement placeOrbiter(const Orbiter& orbiter, double time);

// One centred line of glow text on the title screen.
struct TitleText
{
    std::string text;
    double top; // px
    double scale; // px per font unit
    double spacing; // font units between cells
    Color color;
};

// The texts shown at time t (s): none before 2.2 s; then the blinking prompt, the best score when it is a number
// above 0, and the maker's notice.
std::vector<TitleText> titleTexts(double t, std::optional<long long> highScore);

// The seven orbiters as the title screen creates them.
std::vector<Orbiter> titleOrbiters();

} // namespace zb
