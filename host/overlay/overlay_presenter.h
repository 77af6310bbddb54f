#pragma once

#include "host/overlay/gl_shader_overlay.h"
#include "platform/render/renderer.h"
#include "platform/surface/timer_queue.h"

#include <functional>
#include <memory>

namespace zb {

class KeyValueStore;
class Surface;

// What a host with GL does about the display overlay, in one place: 100 ms after the game surface starts it
// publishes the overlay under `shaderOverlay` (as the page's delayed set-up does), and from then on shows every game
// frame through it. Before that, and for good when the overlay cannot be made (no shader support), it shows the raw
// frame. A host that calls prepare() before its first frame has the overlay's programs built and warmed by then, so
// the frame in which the overlay appears costs no more than the next; without it they are built when it appears.
//
// The overlay is made in a surface timer, which fires inside Surface::refresh: the host's GL context must be current
// while it refreshes the surface, as it is in a paint callback or the headless runner. Everything here needs that
// context current, the destructor included.
class OverlayPresenter
{
public:
    // Called right after the timer has fired and the overlay is published: with the overlay, or null when it could
    // not be made. The rest of a host's delayed set-up (the desktop shell's wiring) hangs on it.
    using ReadyCallback = std::function<void(GlShaderOverlay*)>;

    // Arms the 100 ms timer on the surface; both must outlive this object. `quality` goes to the overlay.
    OverlayPresenter(Surface& surface, KeyValueStore& store, ReadyCallback onReady = {},
        OverlayQuality quality = OverlayQuality::Automatic);
    ~OverlayPresenter(); // cancels the timer and takes the overlay out of the registry
    OverlayPresenter(const OverlayPresenter&) = delete;
    OverlayPresenter& operator=(const OverlayPresenter&) = delete;

    static constexpr double kCreationDelayMs = 100.0; // ms after the surface starts

    // Makes the overlay now and draws one warming frame of its starting mode into `viewport` of targetFramebuffer
    // (see GlShaderOverlay::warm), which the first shown frame then covers; it is published when the timer fires.
    void prepare(Renderer& renderer, GlName targetFramebuffer, int width, int height, OverlayViewport viewport);

    // Shows the frame the renderer has just drawn in `viewport` of targetFramebuffer: post-processed at the game
    // area's logical size width x height once the overlay exists, copied raw before. nowSec: monotonic seconds.
    void show(
        Renderer& renderer, GlName targetFramebuffer, int width, int height, double nowSec, OverlayViewport viewport);

    // The same over the whole of a width x height target (no scaling).
    void show(Renderer& renderer, GlName targetFramebuffer, int width, int height, double nowSec)
    {
        show(renderer, targetFramebuffer, width, height, nowSec, { 0, 0, width, height });
    }

    // Null until the timer has fired, and after it when the overlay could not be made. Hosts route the display
    // mode requests (menu, buttons) to its setShader.
    GlShaderOverlay* overlay() { return m_published ? m_overlay.get() : nullptr; }

private:
    void make();
    void publish();

    Surface& m_surface;
    KeyValueStore& m_store;
    ReadyCallback m_onReady;
    TimerId m_timer = 0; // 0 once fired
    OverlayQuality m_quality;
    bool m_made = false; // createShaderOverlay has run (m_overlay may still be null: no shaders)
    bool m_published = false;
    std::unique_ptr<GlShaderOverlay> m_overlay;
};

} // namespace zb
