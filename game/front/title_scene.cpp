/*
 * Runs the title screen scene: its frames, key handling, attract launching, score tables and
 * drawing. Keys arrive from a page-level listener that only sets flags, and update consumes those
 * flags on its next fixed step. update first shows the local and world score tables while they are
 * due, freezing the title's time. Otherwise it advances time and the sound pulse, starts a game or
 * the attract mode when asked or idle, and else animates and draws. The free functions compute the
 * logo fade and tint, text lines and orbiter placement from time alone. writeState dumps the
 * scene's state as JSON.
 */
#include "game/front/title_scene.h"

#include "game/core/constants.h"
#include "game/core/portable_math.h"
#include "game/core/registry_keys.h"
#include "game/core/ship_models.h"
#include "game/core/vector_font.h"
#include "game/play/scoring.h"
#include "platform/surface/image_object.h"
#include "platform/surface/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace zb {
namespace {

constexpr double kPi = std::numbers::pi;

// The background figure: a hexagon inscribed in an ellipse, turning, with spokes to its corners.
constexpr double kFigureCentreY = 286; // px (CENTER_Y - 50)
// The vertical radius is 0.6 of the horizontal (168 px), which flattens the hexagon into an
// ellipse.
constexpr double kFigureRadiusX = 280; // px
constexpr double kFigureRadiusY = 280 * 0.6; // px
// A full turn takes 2π / 0.15, about 42 s.
constexpr double kFigureTurnRate = 0.15; // rad/s
constexpr Color kFigureColor = 0x222255;

constexpr Color kPromptColor = 0x99BBEE;
constexpr Color kInfoColor = 0x88AADD;

// Times are in s. The title says "PRESS FIRE": every fire key starts a game (a pad's A is Space), and so does
// Enter.
bool isStartKey(int code)
{
    return code == KeyCode::Space || code == KeyCode::Z || code == KeyCode::Enter;
}

// Edges with a nonzero c take the model's second colour.
Color modelEdgeColor(const Segment3& edge, Color color, Color color2)
{
    return edge.c != 0 ? color2 : color;
}

} // namespace

std::optional<long long> titleHighScore(const std::optional<std::string>& stored)
{
    // An absent key reads as "0", and so does a store that cannot be read: both hide the line.
    if (!stored)
        return 0;
    // A present key gives whatever parseHighScore makes of the stored text.
    return parseHighScore(*stored);
}

float titleLogoAlpha(double t)
{
    // The fade is 0 until t = 0.3 and full from t ≈ 0.97 (0.3 + 1 / 1.5). After that, alpha pulses
    // between 0.7 and 1.0.
    const double fade = std::clamp((t - 0.3) * 1.5, 0.0, 1.0);
    return static_cast<float>(fade * (0.85 + 0.15 * pm::sin(2 * t)));
}

Color titleLogoTint(double t)
{
    // Each level is scaled to 255, floored and clamped into a byte.
    const auto channel
        = [](double level) { return static_cast<Color>(std::clamp(std::floor(level * 255), 0.0, 255.0)); };
    // The channels swing over [0.2, 1], [0.4, 1] and [0.8, 1] with phase offsets of 2 and 4 rad.
    // At t = 0 they are about 0.6, 0.97 and 0.82 of full.
    const Color r = channel(0.6 + 0.4 * pm::sin(0.8 * t));
    const Color g = channel(0.7 + 0.3 * pm::sin(0.8 * t + 2));
    const Color b = channel(0.9 + 0.1 * pm::sin(0.8 * t + 4));
    // The channels are packed as 0xRRGGBB.
    return (r << 16) | (g << 8) | b;
}

OrbiterPlacement placeOrbiter(const Orbiter& orbiter, double time)
{
    // The ship circles the centre in x and bobs 30 px in y in step with its angle. The z of ±15
    // lets project() shrink and grow it with depth.
    const double x = GameConstants.CENTER_X + pm::cos(orbiter.angle) * orbiter.radius;
    const double y = orbiter.y + 30 * pm::sin(orbiter.angle);
    const double z = 15 * pm::sin(orbiter.angle);
    const ProjectedPoint p = project(x, y, z);
    // The projected scale is enlarged by 1.4. A spinning ship turns at 3 rad/s of scene time; the
    // others turn at half their orbit angle.
    return { p.x, p.y, p.scale * 1.4, orbiter.spin ? 3 * time : orbiter.angle * 0.5 };
}

std::vector<TitleText> titleTexts(double t, std::optional<long long> highScore)
{
    std::vector<TitleText> texts;
    // No text until TEXTS_FROM_S.
    if (t <= TitleScene::TEXTS_FROM_S)
        return texts;
    // Blinks with a period of 2 pi / 3.5 (about 1.8 s), lit about 60 % of it.
    if (pm::sin(3.5 * t) > -0.3)
        texts.push_back({ "PRESS FIRE", 560, 4, 1.2, kPromptColor });
    // A zero score, which an absent or unreadable key gives, hides the line.
    if (highScore && *highScore > 0)
        texts.push_back({ "HIGH SCORE " + std::to_string(*highScore), 240, 3, 1, kInfoColor });
    // The maker notice is shown on every frame once texts are due.
    texts.push_back({ std::string(TitleScene::MAKER_NOTICE), 620, 3, 1, kInfoColor });
    return texts;
}

std::vector<Orbiter> titleOrbiters()
{
    const auto& c1 = GameConstants.COLORS;
    const auto& c2 = GameConstants.COLORS_2;
    // The inner ring's angles stop a little short of thirds of a turn.
    return {
        { shipModel("grunt"), c1.GRUNT, c2.GRUNT, 0, 140, 0.45, 370, false },
        { shipModel("attacker"), c1.ATTACKER, c2.ATTACKER, kPi * 0.666, 140, 0.45, 370, false },
        { shipModel("commander"), c1.COMMANDER, c2.COMMANDER, kPi * 1.333, 140, 0.45, 370, false },
        { shipModel("spinner"), c1.SPINNER, c2.SPINNER, 0.5, 240, -0.3, 380, true },
        { shipModel("bomber"), c1.BOMBER, c2.BOMBER, 1.5, 240, -0.3, 380, false },
        { shipModel("phantom"), c1.PHANTOM, c2.PHANTOM, 2.5, 240, -0.3, 380, false },
        { shipModel("guardian"), c1.GUARDIAN, c2.GUARDIAN, 3.8, 240, -0.3, 380, false },
    };
}

// Registers the scene under KEY.
TitleScene::TitleScene()
    : Scene(std::string(KEY))
{
}

void TitleScene::init(const Values& data)
{
    // _onKeyDown is kept on purpose: create() must see a listener an earlier run left behind.
    _frameStep.reset();
    // Clears handles from a previous run; create() sets them again.
    soundEngine = nullptr;
    gfx = bgGfx = nullptr;
    _logo = nullptr;
    _time = 0;
    _started = false;
    _idleTimer = 0;
    _demoLaunched = false;
    _startPending = false;
    _anyKeyPending = false;
    _pulseTimer = 0;
    _highScore = 0;
    const bool* scores = data.get<bool>("scores");
    // A caller passing "scores" true shows the score table first for SCORES_SHOWN_S; otherwise it
    // is skipped.
    _scoresLeft = scores && *scores ? SCORES_SHOWN_S : 0;
    _showingWorld = false;
    _worldTable.reset();
    _orbiters.clear();
    _stars.clear();
}

void TitleScene::preload()
{
    // The logo image must be loaded before create() adds it.
    loadImage("logo", "logo.png");
}

void TitleScene::create()
{
    // Can be null; every use below checks it.
    soundEngine = registry().pointer<SoundPlayer>(kSoundEngineKey);
    gfx = &addGraphics();
    // gfx at depth 0 and bgGfx at −1, so the starfield and figure lie behind the ships and texts;
    // the logo sits above at depth 1.
    gfx->setBlendMode(BlendMode::Additive);
    gfx->setDepth(0);
    bgGfx = &addGraphics();
    bgGfx->setBlendMode(BlendMode::Additive);
    bgGfx->setDepth(-1);
    _time = 0;
    _started = false;
    _idleTimer = 0;
    _demoLaunched = false;
    _startPending = false;
    _anyKeyPending = false;
    std::fprintf(stderr, "[TITLE] create() called\n");

    listenForKeys();

    const auto& k = GameConstants;
    _logo = &addImage(static_cast<float>(k.CENTER_X), static_cast<float>(LOGO_Y), "logo");
    _logo->blendMode = BlendMode::Additive;
    _logo->depth = 1;
    // Scales the source image to LOGO_WIDTH.
    _logo->scale = static_cast<float>(LOGO_WIDTH / LOGO_SOURCE_WIDTH);
    // The logo starts invisible; updateLogo fades it in.
    _logo->alpha = 0;

    _orbiters = titleOrbiters();
    _stars = createStarfield(random());
    _pulseTimer = 0;
    // Runs last, since it may cancel the score display when there is nothing to show.
    readHighScore();
}

void TitleScene::listenForKeys()
{
    // A listener left by an earlier run is removed first, so one key press is not delivered twice.
    if (_onKeyDown != 0) {
        std::fprintf(stderr, "[TITLE] removing stale keydown listener\n");
        surface().removePageKeyListener(_onKeyDown);
        _onKeyDown = 0;
    }
    // At the page's top level rather than the scene's keyboard, so every key counts, the touch controls' too.
    _onKeyDown = surface().addPageKeyListener([this](const KeyEvent& event) { onPageKey(event); });
    // Removes the listener when the scene shuts down, so no key reaches a scene that has gone.
    onShutdown([this] {
        std::fprintf(stderr, "[TITLE] shutdown \xE2\x80\x94 removing keydown listener\n");
        surface().removePageKeyListener(_onKeyDown);
        _onKeyDown = 0;
    });
}

void TitleScene::onPageKey(const KeyEvent& event)
{
    // Key releases are ignored.
    if (!event.down)
        return;
    const std::string_view name = keyCodeName(event.code);
    std::fprintf(stderr, "[TITLE] keydown: %.*s, _started=%s, _time=%.2f\n", static_cast<int>(name.size()), name.data(),
        _started ? "true" : "false", _time);
    // Any key resets the idle timer on the next update.
    _anyKeyPending = true;
    // Auto-repeat of a held key never starts a game: the key that ended the last game may still be down when the
    // cooldown is over.
    if (isStartKey(event.code) && !event.repeat) {
        _startPending = true;
        std::fprintf(stderr, "[TITLE] _startPending = true\n");
    }
}

void TitleScene::readHighScore()
{
    _highScore = titleHighScore(store().get(HIGH_SCORE_KEY));
    _scoreTable = loadScoreTable(store());
    readWorldTable();
    if (_scoreTable.rows().empty() && _scoresLeft > 0) {
        // Nothing of this machine's to show: the world's table alone, or nothing.
        _showingWorld = _worldTable && !_worldTable->empty();
        // With neither table to show, the display is cancelled and the title runs at once.
        if (!_showingWorld)
            _scoresLeft = 0;
    }
}

void TitleScene::readWorldTable()
{
    // Returns null when the registry holds no world table.
    const auto* shared = registry().get<std::shared_ptr<const std::vector<ScoreRow>>>(kWorldTableKey);
    _worldTable = shared ? *shared : nullptr;
}

void TitleScene::update(double, double elapsedMs)
{
    // _frameStep turns the elapsed milliseconds into a fixed step, or nothing when no step is due
    // this frame.
    const std::optional<double> step = _frameStep.next(elapsedMs / 1000);
    if (!step)
        return;
    const double dt = *step;
    // Re-read every step, so a world table that arrives later still shows.
    readWorldTable();
    // While a table shows, _time, the pulse and the cooldown do not advance.
    if (showScoresWhileDue(dt))
        return;
    _time += dt;
    _pulseTimer += dt;
    // The timer resets to 0 rather than subtracting the interval, so each pulse interval grows by
    // the step's overshoot.
    if (_pulseTimer > PULSE_INTERVAL_S && soundEngine) {
        _pulseTimer = 0;
        soundEngine->playTitlePulse();
    }
    if (_anyKeyPending) {
        _idleTimer = 0;
        _anyKeyPending = false;
    }
    // Presses during the cooldown are dropped, not held until it ends.
    if (_time < START_COOLDOWN_S && _startPending) {
        std::fprintf(stderr, "[TITLE] discarding startPending during cooldown (_time=%.3f)\n", _time);
        _startPending = false;
    }
    // A start request is checked before the idle launch, so a press wins in the same step.
    if (startIfAsked() || launchAttractIfIdle(dt))
        return;
    updateStarfield(_stars, dt, random());
    for (Orbiter& orbiter : _orbiters)
        orbiter.angle += orbiter.speed * dt;
    draw();
}

bool TitleScene::startIfAsked()
{
    // _started ensures at most one GameScene start per run.
    if (_started || !_startPending)
        return false;
    _startPending = false;
    _started = true;
    std::fprintf(stderr, "[TITLE] >>> STARTING GAME <<<\n");
    if (soundEngine)
        soundEngine->playSelect();
    Values data;
    data.set("demo", false);
    startScene("GameScene", std::move(data));
    return true;
}

bool TitleScene::launchAttractIfIdle(double dt)
{
    // Idle time counts only after IDLE_COUNT_FROM_S, and only one attract launch happens per run.
    if (_started || _demoLaunched || _time <= IDLE_COUNT_FROM_S)
        return false;
    _idleTimer += dt;
    if (_idleTimer < ATTRACT_IDLE_S)
        return false;
    _demoLaunched = true;
    // The autopilot's demo first, then the best kept replay when there is one, and so on in turn.
    Registry& shared = registry();
    // The turn counter lives in the registry, so it survives across title runs. Turn 0 plays the
    // demo and turn 1 tries the replay, and so on in turn.
    const double turns = shared.number(kAttractTurnsKey).value_or(0);
    shared.set(kAttractTurnsKey, turns + 1);
    const auto* startBestReplay = shared.get<std::function<bool()>>(kAttractReplayKey);
    // The replay runs only on odd turns and only when the callback exists, is non-empty and
    // returns true; otherwise the autopilot demo starts instead.
    if (static_cast<long long>(turns) % 2 == 1 && startBestReplay && *startBestReplay && (*startBestReplay)()) {
        std::fprintf(stderr, "[TITLE] >>> LAUNCHING ATTRACT MODE: BEST REPLAY <<<\n");
        return true;
    }
    std::fprintf(stderr, "[TITLE] >>> LAUNCHING ATTRACT MODE <<<\n");
    Values data;
    data.set("demo", true);
    startScene("GameScene", std::move(data));
    return true;
}

bool TitleScene::showScoresWhileDue(double dt)
{
    if (_scoresLeft <= 0)
        return false;
    _scoresLeft -= dt;
    // The title's own time waits, so its opening plays in full after the table; so does its start cooldown, which
    // keeps a key held from a game from starting the next one, but a fresh press here is meant.
    if (startIfAsked())
        return true;
    // For example, when the local table's time runs out with no key pressed and a non-empty world
    // table, the world table shows for another SCORES_SHOWN_S.
    if (!_anyKeyPending && _scoresLeft <= 0 && !_showingWorld && _worldTable && !_worldTable->empty()) {
        // The world's table follows this machine's.
        _showingWorld = true;
        _scoresLeft = SCORES_SHOWN_S;
        std::fprintf(stderr, "[TITLE] showing the WORLD table\n");
    }
    // A key ends the display at once, skipping any world table still to come.
    if (_anyKeyPending || _scoresLeft <= 0) {
        _anyKeyPending = false;
        _scoresLeft = 0;
        _showingWorld = false;
        return false;
    }
    updateStarfield(_stars, dt, random());
    drawScoreTable();
    return true;
}

// ---- Drawing ----

void TitleScene::drawScoreTable()
{
    gfx->clear();
    bgGfx->clear();
    // Hides the logo while the table covers the screen.
    _logo->alpha = 0;
    drawStarfield(*bgGfx, _stars);
    const auto& c = GameConstants.COLORS;
    drawCentredText(*gfx, "HIGH SCORES", 60, 5, 1, c.PLAYER_WHITE, m_segments);
    constexpr Color kTableColor = 0x88DDFF; // the HUD's
    // Which table this is, only once there are two to tell apart.
    if (_worldTable)
        drawCentredText(*gfx, _showingWorld ? "WORLD" : "LOCAL", 108, 2.5, 1, kTableColor, m_segments);
    constexpr double kRowTop = 150; // px
    constexpr double kRowHeight = 44; // px
    constexpr double kRowScale = 3; // px per font unit
    // Columns: the rank and the score right-aligned at their edges, the initials and the wave from theirs (px).
    constexpr double kRankRight = 200;
    constexpr double kNameLeft = 236;
    constexpr double kScoreRight = 500;
    constexpr double kWaveLeft = 540;
    // Right-aligned text starts textWidth to the left of x, so its right edge lands on x; the
    // segments are rebuilt into m_segments for each call.
    const auto put = [&](std::string_view text, double x, bool rightAligned, double top, Color color) {
        const double left = rightAligned ? x - textWidth(text, kRowScale) : x;
        textToSegments(text, left, top, kRowScale, 1, m_segments);
        for (const ScreenSegment& s : m_segments)
            drawGlowLine(*gfx, s, color);
    };
    // The world table shows only while _showingWorld is set and a world table exists.
    const std::vector<ScoreRow>& rows = _showingWorld && _worldTable ? *_worldTable : _scoreTable.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ScoreRow& row = rows[i];
        // Rows are 44 px apart; the third row (i = 2) has its top at 150 + 88 = 238 px.
        const double top = kRowTop + kRowHeight * static_cast<double>(i);
        // The top row is drawn in white, the rest in the table colour.
        const Color color = i == 0 ? c.PLAYER_WHITE : kTableColor;
        put(std::to_string(i + 1), kRankRight, true, top, color);
        put(row.name, kNameLeft, false, top, color);
        put(std::to_string(row.score), kScoreRight, true, top, color);
        // A wave of zero or less prints as "WAVE --".
        put(row.wave > 0 ? "WAVE " + std::to_string(row.wave) : std::string("WAVE --"), kWaveLeft, false, top, color);
    }
}

void TitleScene::draw()
{
    gfx->clear();
    bgGfx->clear();
    drawStarfield(*bgGfx, _stars);
    drawBackgroundFigure();
    updateLogo();
    drawOrbiters();
    // The fighter appears only after FIGHTER_FROM_S.
    if (_time > FIGHTER_FROM_S)
        drawFighter();
    drawTexts();
}

void TitleScene::drawBackgroundFigure()
{
    const double cx = GameConstants.CENTER_X;
    // The figure's alpha breathes between 0.04 and 0.12.
    const auto w = static_cast<float>(0.08 + 0.04 * pm::sin(1.5 * _time));
    const auto corner = [&](int a) {
        // Corner a sits a/6 of a turn round plus the figure's rotation; corner(6) equals
        // corner(0), so the loop closes the hexagon.
        const double theta = a / 6.0 * 2 * kPi + kFigureTurnRate * _time;
        return Point2 { cx + kFigureRadiusX * pm::cos(theta), kFigureCentreY + kFigureRadiusY * pm::sin(theta) };
    };
    for (int a = 0; a < 6; ++a) {
        const Point2 p = corner(a);
        const Point2 q = corner(a + 1);
        bgGfx->lineStyle(1.5f, kFigureColor, w);
        bgGfx->beginPath();
        bgGfx->moveTo(static_cast<float>(p.x), static_cast<float>(p.y));
        bgGfx->lineTo(static_cast<float>(q.x), static_cast<float>(q.y));
        bgGfx->strokePath();
        // Spokes from the centre use half the edges' alpha and a thinner line.
        bgGfx->lineStyle(1.0f, kFigureColor, w * 0.5f);
        bgGfx->beginPath();
        bgGfx->moveTo(static_cast<float>(cx), static_cast<float>(kFigureCentreY));
        bgGfx->lineTo(static_cast<float>(p.x), static_cast<float>(p.y));
        bgGfx->strokePath();
    }
}

void TitleScene::updateLogo()
{
    _logo->alpha = titleLogoAlpha(_time);
    _logo->tint = titleLogoTint(_time);
}

void TitleScene::drawOrbiters()
{
    for (const Orbiter& orbiter : _orbiters) {
        const OrbiterPlacement at = placeOrbiter(orbiter, _time);
        transformModel(orbiter.model, at.x, at.y, at.scale, at.rotation, m_segments);
        // Pairs output segment i with model edge i for its colour, which relies on transformModel
        // emitting one segment per edge in order.
        for (std::size_t i = 0; i < m_segments.size(); ++i)
            drawGlowLine(*gfx, m_segments[i], modelEdgeColor(orbiter.model[i], orbiter.color, orbiter.color2));
    }
}

void TitleScene::drawFighter()
{
    const auto& c = GameConstants.COLORS;
    const double cx = GameConstants.CENTER_X;
    transformModel(PlayerShipModel, cx, FIGHTER_Y, FIGHTER_SIZE, 0, m_segments);
    // The white edges go on top of the coloured ones.
    for (const ScreenSegment& s : m_segments)
        if (s.c != 1)
            drawGlowLine(*gfx, s, s.c == 3 ? c.PLAYER_RED : s.c == 2 ? c.PLAYER_BLUE : c.PLAYER);
    for (const ScreenSegment& s : m_segments)
        if (s.c == 1)
            drawGlowLine(*gfx, s, c.PLAYER_WHITE);

    // The flicker runs from 0.4 to 1.0, so each flame is 3.2 to 8 px long.
    const double flicker = 0.7 + 0.3 * pm::sin(12 * _time);
    const double flameTop = FIGHTER_Y + 9 * FIGHTER_SIZE;
    const double length = 8 * flicker;
    // Two flames at ±5.5 model units, each a V of two lines meeting at the tip.
    for (const double side : { -5.5, 5.5 }) {
        const double x = cx + side * FIGHTER_SIZE;
        drawGlowLine(*gfx, x - 1, flameTop, x, flameTop + length, c.PLAYER_THRUST);
        drawGlowLine(*gfx, x + 1, flameTop, x, flameTop + length, c.PLAYER_THRUST);
    }
}

void TitleScene::drawTexts()
{
    for (const TitleText& line : titleTexts(_time, _highScore))
        drawCentredText(*gfx, line.text, line.top, line.scale, line.spacing, line.color, m_segments);
}

void TitleScene::writeState(JsonWriter& json) const
{
    json.key("title").beginObject();
    json.key("time").value(_time);
    json.key("idleTimer").value(_idleTimer);
    json.key("started").value(_started);
    json.key("demoLaunched").value(_demoLaunched);
    json.key("highScore");
    // null when the stored score could not be parsed.
    if (_highScore)
        json.value(static_cast<double>(*_highScore));
    else
        json.null();
    json.key("scoreTable");
    _scoreTable.writeRows(json);
    json.key("showingScores").value(_scoresLeft > 0);
    // An empty string while no table shows.
    json.key("showingTable").value(_scoresLeft <= 0 ? "" : _showingWorld ? "world" : "local");
    // Rows of {name, score, wave, rank}; null without a scores server.
    json.key("worldTable");
    if (_worldTable) {
        json.beginArray();
        for (std::size_t i = 0; i < _worldTable->size(); ++i) {
            const ScoreRow& row = (*_worldTable)[i];
            json.beginObject();
            json.key("name").value(row.name);
            json.key("score").value(static_cast<double>(row.score));
            json.key("wave").value(row.wave);
            // Ranks are 1-based, matching the drawn table.
            json.key("rank").value(static_cast<int>(i) + 1);
            json.endObject();
        }
        json.endArray();
    } else {
        json.null();
    }
    json.endObject();
}

} // namespace zb
