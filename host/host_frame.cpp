#include "host/host_frame.h"

#include "game/core/constants.h"
#include "host/state_dump.h"

#include <algorithm>

namespace zb {

bool isGameKey(int code)
{
    return std::find(std::begin(kGameKeys), std::end(kGameKeys), code) != std::end(kGameKeys);
}

HostFrame::HostFrame(
    Random& random, KeyValueStore& store, AudioGraph& audio, AudioOutput& audioOutput, StartupOptions options)
    : m_store(store)
    , m_game(m_clock, random, store, audio, audioOutput, options)
    , m_storedMode(store)
{
    // Without an overlay the stored mode still reaches the game when the overlay would have (its CRT variants change
    // how it plays), so a run's state does not depend on whether anything is drawn.
    Surface& page = surface();
    page.after(OverlayPresenter::kCreationDelayMs, [this, &page] {
        if (!m_presenter)
            publishShaderOverlay(page.registry(), &m_storedMode);
    });
}

HostFrame::~HostFrame()
{
    releaseGl();
}

void HostFrame::startGame(int wave, bool demo)
{
    Values data;
    data.set("demo", demo);
    data.set("wave", static_cast<double>(wave));
    surface().startScene("GameScene", std::move(data));
}

void HostFrame::key(int code, bool down, bool repeat)
{
    code = m_game.gameKey(code);
    if (down)
        surface().keyDown(code, repeat);
    else
        surface().keyUp(code);
}

void HostFrame::releaseKeys()
{
    for (const int code : kGameKeys)
        if (surface().keyboard().addKey(code).isDown())
            surface().keyUp(code);
}

bool HostFrame::initGl(bool overlay, OverlayQuality quality, std::string* error)
{
    m_renderer = std::make_unique<Renderer>();
    if (!m_renderer->init(error)) {
        m_renderer.reset();
        return false;
    }
    if (overlay)
        m_presenter = std::make_unique<OverlayPresenter>(
            surface(), m_store,
            [this](GlShaderOverlay* made) {
                if (made && remembersAutomaticLight)
                    rememberAutomaticLight(*made);
                if (made && onOverlayMade)
                    onOverlayMade(*made);
                m_game.overlayReady(made);
            },
            quality);
    return true;
}

void HostFrame::rememberAutomaticLight(GlShaderOverlay& overlay)
{
    if (m_game.settings().automaticStartsLight)
        overlay.startLight();
    overlay.onTurnedLight = [this] {
        PlayerSettings settings = m_game.settings();
        settings.automaticStartsLight = true;
        m_game.applySettings(settings);
    };
}

void HostFrame::releaseGl()
{
    m_presenter.reset();
    m_renderer.reset();
}

void HostFrame::prepare(GlName target, int areaWidth, int areaHeight, OverlayViewport viewport)
{
    if (m_presenter)
        m_presenter->prepare(*m_renderer, target, areaWidth, areaHeight, viewport);
}

void HostFrame::advance(double elapsedMs)
{
    elapsedMs = std::max(0.0, elapsedMs);
    m_clock.advance(elapsedMs);
    m_game.refresh(elapsedMs);
    ++m_frames;
}

void HostFrame::present(GlName target, int areaWidth, int areaHeight, OverlayViewport viewport)
{
    if (!m_renderer)
        return;
    m_renderer->drawFrame(surface().displayList(), surface().textures(), GameConstants.COLORS.BG);
    // The Preferences apply at once: the overlay follows the setting from this frame on.
    if (GlShaderOverlay* made = overlay())
        made->setReduceFlashing(m_game.settings().reduceFlashing);
    if (m_presenter)
        m_presenter->show(*m_renderer, target, areaWidth, areaHeight, m_clock.nowMs() / 1000.0, viewport);
    else if (viewport.width > 0 && viewport.height > 0)
        m_renderer->present(target, viewport.x, viewport.y, viewport.width, viewport.height);
}

ShaderOverlay& HostFrame::displayMode()
{
    if (m_presenter && m_presenter->overlay())
        return *m_presenter->overlay();
    return m_storedMode;
}

bool HostFrame::lightDisplay()
{
    return m_presenter && m_presenter->overlay() && m_presenter->overlay()->lightActive();
}

std::string HostFrame::dumpState()
{
    return zb::dumpState(surface(), m_frames);
}

} // namespace zb
