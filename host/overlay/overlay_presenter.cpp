/*
 * Routes each game frame either through the shader overlay or as a raw copy. The overlay is made
 * once, early by prepare() or by publish() when the creation timer fires, and show() uses it only
 * after publish() has run.
 */
#include "host/overlay/overlay_presenter.h"

#include "platform/surface/surface.h"

#include <cstdio>
#include <string>

namespace zb {

OverlayPresenter::OverlayPresenter(
    Surface& surface, KeyValueStore& store, ReadyCallback onReady, OverlayQuality quality)
    : m_surface(surface)
    , m_store(store)
    , m_onReady(std::move(onReady))
    , m_quality(quality)
{
    // Captures this; the destructor cancels the timer so it never fires on a destroyed presenter.
    m_timer = surface.after(kCreationDelayMs, [this] { publish(); });
}

OverlayPresenter::~OverlayPresenter()
{
    if (m_timer)
        m_surface.cancel(m_timer);
    // The surface may run on (its scenes shut down later) and must not find a dangling overlay.
    if (m_published && m_overlay)
        m_surface.registry().erase(kShaderOverlayKey);
}

void OverlayPresenter::make()
{
    // Set before creating, so a null result is not retried by a later prepare() or publish().
    m_made = true;
    m_overlay = createShaderOverlay(m_store);
    if (m_overlay)
        m_overlay->setQuality(m_quality);
}

void OverlayPresenter::prepare(
    Renderer& renderer, GlName targetFramebuffer, int width, int height, OverlayViewport viewport)
{
    if (!m_made)
        make();
    if (m_overlay)
        m_overlay->warm(renderer.frameTexture(), width, height, targetFramebuffer, viewport);
}

void OverlayPresenter::publish()
{
    // The timer has fired, so the destructor must not cancel it.
    m_timer = 0;
    if (!m_made)
        make();
    m_published = true;
    publishShaderOverlay(m_surface.registry(), m_overlay.get());
    if (m_overlay)
        std::printf("[OVERLAY] %s display ready\n", std::string(m_overlay->getShaderName()).c_str());
    std::fflush(stdout);
    if (m_onReady)
        m_onReady(m_overlay.get());
}

void OverlayPresenter::show(
    Renderer& renderer, GlName targetFramebuffer, int width, int height, double nowSec, OverlayViewport viewport)
{
    // A false render (zero size, programs not built) falls through to the raw copy, as does every
    // frame before publishing.
    if (m_published && m_overlay
        && m_overlay->render(renderer.frameTexture(), width, height, nowSec, targetFramebuffer, viewport))
        return;
    if (viewport.width > 0 && viewport.height > 0)
        renderer.present(targetFramebuffer, viewport.x, viewport.y, viewport.width, viewport.height);
}

} // namespace zb
