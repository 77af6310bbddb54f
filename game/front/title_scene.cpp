#include "game/front/title_scene.h"

#include "game/core/glow.h"
#include "game/core/vector_font.h"

#include <cmath>
#include <cstdio>

namespace zb {
namespace {

void drawCentredText(
    GraphicsLayer& layer, std::string_view text, double centreX, double y, double scale, double spacing, Color color)
{
    const double x = centreX - textWidth(text, scale, spacing) / 2;
    for (const ScreenSegment& s : textToSegments(text, x, y, scale, spacing))
        drawGlowLine(layer, s, color);
}

} // namespace

TitleScene::TitleScene()
    : Scene("TitleScene")
{
}

void TitleScene::init(const Values&)
{
    m_gfx = nullptr;
    m_time = 0;
    m_startPending = false;
    m_started = false;
}

void TitleScene::create()
{
    m_gfx = &addGraphics();
    m_gfx->setBlendMode(BlendMode::Additive);
    keyboard().onKeyDown([this](int code, bool repeat) {
        if (!repeat && (code == KeyCode::Space || code == KeyCode::Enter))
            m_startPending = true;
    });
    std::puts("[TITLE] ready");
}

void TitleScene::update(double, double delta)
{
    m_time += delta / 1000.0;
    if (m_startPending && !m_started) {
        m_started = true;
        Values data;
        data.set("demo", false);
        startScene("GameScene", std::move(data));
    }
    m_startPending = false;

    m_gfx->clear();
    drawCentredText(*m_gfx, "ZENOBLAST", GameConstants.CENTER_X, 200, 9, 1.4, 0x88DDFF);
    // Blinks at 1.25 Hz: on for the first half of each 0.8 s.
    if (std::fmod(m_time, 0.8) < 0.4)
        drawCentredText(*m_gfx, "PRESS FIRE", GameConstants.CENTER_X, 430, 4, 1.2, 0xFFFFFF);
}

} // namespace zb
