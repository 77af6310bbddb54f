// The host frame's GL half: the renderer and the display overlay. Apart from the rest of the frame (library
// zb_host_frame, over zb_host_frame_core), so a frame that never draws (a replay the scores server checks) links
// no GL.

#include "game/core/constants.h"
#include "host/host_frame.h"

namespace zb {

struct HostFrame::GlHalf
{
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<OverlayPresenter> presenter; // goes before the renderer
};

bool HostFrame::initGl(bool overlay, OverlayQuality quality, std::string* error)
{
    releaseGl();
    auto gl = std::make_unique<GlHalf>();
    gl->renderer = std::make_unique<Renderer>();
    if (!gl->renderer->init(error))
        return false;
    m_renderer = gl->renderer.get();
    if (overlay)
        gl->presenter = std::make_unique<OverlayPresenter>(
            surface(), m_store,
            [this](GlShaderOverlay* made) {
                if (made && remembersAutomaticLight)
                    rememberAutomaticLight(*made);
                if (made && onOverlayMade)
                    onOverlayMade(*made);
                // A replay's game reads the recorded mode, not the overlay's: the overlay only shows it.
                if (m_player) {
                    if (made && made->getShaderName() != m_playedMode.getShaderName())
                        made->setShader(m_playedMode.getShaderName());
                    publishShaderOverlay(surface().registry(), &m_playedMode);
                }
                m_game.overlayReady(made);
            },
            quality);
    m_presenter = gl->presenter.get();
    m_gl = std::unique_ptr<GlHalf, void (*)(GlHalf*)>(gl.release(), [](GlHalf* half) { delete half; });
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

void HostFrame::prepare(GlName target, int areaWidth, int areaHeight, OverlayViewport viewport)
{
    if (m_presenter)
        m_presenter->prepare(*m_renderer, target, areaWidth, areaHeight, viewport);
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

} // namespace zb
