#pragma once

#include "game/effects/overlay/overlay_frame_clock.h"
#include "game/effects/overlay/overlay_quality.h"
#include "game/effects/overlay/shader_overlay.h"
#include "platform/render/renderer.h"

#include <functional>
#include <memory>

// Free of GL headers (GL names are plain unsigned ints), so hosts that bring their own, such as Qt, can include it.

namespace zb {

class KeyValueStore;

// Where an overlay frame lands: a rectangle of the target framebuffer in its device pixels, origin bottom left.
struct OverlayViewport
{
    int x = 0; // px
    int y = 0; // px
    int width = 0; // px
    int height = 0; // px
};

// The display post-processing on the GPU: takes the game frame straight from the renderer's texture, draws it in
// the current mode (vector monitor with bloom and phosphor trails, or CRT) and shows it over the game area.
//
// Hosts call render() once per display refresh, right after the renderer has drawn that refresh's frame, with the
// GL context that created the overlay current. Programs are built per mode, the first time the mode draws or is
// warmed; buffers are made once, and the trail history and the bloom buffers are remade only when the size the
// picture is processed at changes (a new output size, the light level), which clears the trails.
//
// The cost is per output pixel on a software rasteriser, so the vector composite is drawn in two parts: the disc
// around the middle where the beam is in focus and the fringes are nil takes a program with one read of the game
// frame, the rest the full one, and nothing is drawn where the tube face is black (the history stays black there
// from its creation). No pass clears a target it then covers whole.
class GlShaderOverlay final : public ShaderOverlay
{
public:
    ~GlShaderOverlay() override; // needs the overlay's GL context current
    GlShaderOverlay(const GlShaderOverlay&) = delete;
    GlShaderOverlay& operator=(const GlShaderOverlay&) = delete;

    // One overlay frame. width x height is the output size in logical pixels (the game area's size: 768 x 672 in
    // the window, larger in full screen): the size the picture is processed at (half of it each way at the light
    // level). The result goes into `viewport` of targetFramebuffer (0: the default framebuffer), scaled with
    // linear filtering when the viewport has another size, as on a high-density screen. nowSec is a monotonic time
    // in seconds; the phosphor decay follows the step from the previous frame.
    //
    // frameTexture is the renderer's 768 x 672 frame texture (top row first). Its filtering is switched for the
    // frame (NEAREST for the CRT) and restored to LINEAR. A zero-sized output is skipped without counting as a
    // frame: false then, as when the mode's programs do not build. Leaves targetFramebuffer bound, blending and
    // scissoring off and no program in use.
    bool render(
        GlName frameTexture, int width, int height, double nowSec, GlName targetFramebuffer, OverlayViewport viewport);

    // The same, filling targetFramebuffer from its origin at width x height.
    bool render(GlName frameTexture, int width, int height, double nowSec, GlName targetFramebuffer = 0)
    {
        return render(frameTexture, width, height, nowSec, targetFramebuffer, { 0, 0, width, height });
    }

    // Builds the current mode's programs and draws one frame with them into the target exactly as render() would
    // (one at each level when the level is automatic), so that a driver that compiles shaders on first use (Mesa)
    // has done so; then forgets the frames: the trails stay black and the clock does not move. Hosts call it before
    // the first frame is shown. False when the programs do not build.
    bool warm(GlName frameTexture, int width, int height, GlName targetFramebuffer, OverlayViewport viewport);

    // Automatic (the default) starts full and turns light once frames keep coming late in the vector mode, saying
    // so once on the console; Full and Light hold.
    void setQuality(OverlayQuality quality);
    OverlayQuality qualitySetting() const { return m_qualitySetting; }
    bool lightActive() const { return m_light; }
    // Automatic, starting at the light level: on a machine where it had to turn light before, the first second of
    // every run need not be slow again.
    void startLight()
    {
        if (m_qualitySetting == OverlayQuality::Automatic)
            m_light = true;
    }
    // Called once when the automatic level turns light by itself, so the host can remember it for the next run.
    std::function<void()> onTurnedLight;

    // For players who asked for less flashing: the noise, jitter and interlace change three times a second at most
    // and the flicker stops (see crtTimeTerms); the picture is otherwise the same. From the next frame.
    void setReduceFlashing(bool on) { m_reduceFlashing = on; }
    bool reduceFlashing() const { return m_reduceFlashing; }

    // The share of the previous picture the last vector frame kept (1 before the first frame).
    double lastPhosphorDecay() const { return m_lastDecay; }

    // Sizes of the trail history and the bloom buffers, 0 x 0 before the first vector frame; for tests.
    OverlayViewport historySize() const { return { 0, 0, m_history[0].width, m_history[0].height }; }
    OverlayViewport bloomSize() const { return { 0, 0, m_bloom[0].width, m_bloom[0].height }; }

    // Called after each pass is issued with the pass's name; benchmarks time the passes by finishing there.
    void setPassObserver(std::function<void(const char* pass)> observer) { m_passObserver = std::move(observer); }

private:
    struct Impl; // the programs and the geometry, defined with the GL code
    friend std::unique_ptr<GlShaderOverlay> createShaderOverlay(KeyValueStore& store);

    // A texture with its framebuffer, as the target of one pass and the input of the next.
    struct Buffer
    {
        GlName texture = 0;
        GlName framebuffer = 0;
        int width = 0; // px
        int height = 0; // px
    };

    GlShaderOverlay(KeyValueStore& store, std::unique_ptr<Impl> impl);

    bool draw(
        GlName frameTexture, int width, int height, double nowSec, double dt, GlName target, OverlayViewport viewport);
    void runVector(
        GlName frameTexture, int width, int height, double nowSec, double dt, GlName target, OverlayViewport viewport);
    void runCrt(GlName frameTexture, int width, int height, double nowSec, GlName target, OverlayViewport viewport);
    void watchPace(double dt);
    bool ensureBuffer(Buffer& buffer, int width, int height);
    void releaseBuffer(Buffer& buffer);
    void passDone(const char* pass);

    std::unique_ptr<Impl> m_impl;
    OverlayFrameClock m_clock;
    Buffer m_history[2];
    Buffer m_bloom[2]; // A then B
    Buffer m_scaled; // the CRT picture at output size when the viewport has another size
    int m_historyIndex = 0; // the history buffer the next vector frame writes
    double m_lastDecay = 1.0;
    OverlayQuality m_qualitySetting = OverlayQuality::Automatic;
    bool m_light = false; // the light level is drawn
    bool m_reduceFlashing = false; // noise held and flicker stopped
    bool m_warming = false; // warm() is drawing: every pass is cut down to one pixel
    SlowFrameWatch m_paceWatch;
    std::function<void(const char*)> m_passObserver;
};

// Makes the overlay in the GL context current on this thread and starts it in the stored mode, with that mode's
// programs built (the other mode's are built when it is first drawn). Null when there is no context or it cannot
// run GLSL ES 1.00 shaders ("WebGL not supported" on the console), or when a program does not build (its compile
// or link log on the console); the host then shows the raw frame, and with nothing published under
// `shaderOverlay` the game runs in the vector mode.
std::unique_ptr<GlShaderOverlay> createShaderOverlay(KeyValueStore& store);

} // namespace zb
