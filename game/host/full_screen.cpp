#include "game/host/full_screen.h"

#include "game/core/constants.h"
#include "platform/surface/surface.h"

#include <algorithm>

namespace zb {

namespace {

// The surface's aspect, 768 : 672, as the whole ratio 8 : 7.
constexpr long long kAspectWide = 8;
constexpr long long kAspectHigh = 7;
static_assert(GameConstants.WIDTH * kAspectHigh == GameConstants.HEIGHT * kAspectWide);

// round(numerator / denominator) with halves up, for non-negative values.
int roundHalfUp(long long numerator, long long denominator)
{
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

} // namespace

DisplaySize fitToViewport(int viewportWidth, int viewportHeight)
{
    const long long w = std::max(viewportWidth, 0), h = std::max(viewportHeight, 0);
    // Whole numbers throughout: W / H > 8 / 7 exactly when 7 W > 8 H.
    if (w * kAspectHigh > h * kAspectWide)
        return { roundHalfUp(h * kAspectWide, kAspectHigh), static_cast<int>(h) };
    return { static_cast<int>(w), roundHalfUp(w * kAspectHigh, kAspectWide) };
}

GameArea placeGameArea(int viewWidth, int viewHeight, DisplaySize size)
{
    // Floor division, so an odd leftover puts the extra pixel on the right and bottom whether the view is larger
    // or smaller than the picture.
    const auto half = [](int leftover) { return leftover >= 0 ? leftover / 2 : -((-leftover + 1) / 2); };
    return { half(viewWidth - size.width), half(viewHeight - size.height), size.width, size.height };
}

FullScreenHint::FullScreenHint(Surface& surface)
    : m_surface(surface)
{
}

FullScreenHint::~FullScreenHint()
{
    cancelStep();
}

void FullScreenHint::cancelStep()
{
    if (m_step)
        m_surface.cancel(m_step);
    m_step = 0;
}

void FullScreenHint::show()
{
    cancelStep();
    m_visible = true;
    m_fadingOut = false;
    m_step = m_surface.after(kShownMs, [this] {
        m_fadingOut = true;
        m_fadeStartMs = m_surface.clock().nowMs();
        m_step = m_surface.after(kFadeMs, [this] {
            m_step = 0;
            m_visible = false;
            m_fadingOut = false;
        });
    });
}

void FullScreenHint::hide()
{
    cancelStep();
    m_visible = false;
    m_fadingOut = false;
}

double FullScreenHint::opacity(double nowMs) const
{
    if (!m_visible)
        return 0.0;
    if (!m_fadingOut)
        return 1.0;
    return std::clamp(1.0 - (nowMs - m_fadeStartMs) / kFadeMs, 0.0, 1.0);
}

FullScreenHandling::FullScreenHandling(Surface& surface, ShellWindow& window)
    : m_surface(surface)
    , m_window(window)
    , m_hint(surface)
{
    m_surface.setFirstInLineKeyFilter([this](const KeyEvent& event) { return filterKey(event); });
}

FullScreenHandling::~FullScreenHandling()
{
    m_surface.setFirstInLineKeyFilter({});
}

void FullScreenHandling::windowResized()
{
    const bool fullScreen = m_window.isFullScreen();
    if (fullScreen == m_fullScreen)
        return; // resizes within full screen keep the fit made on entering
    m_fullScreen = fullScreen;
    if (fullScreen) {
        const DisplaySize viewport = m_window.viewport();
        m_displaySize = fitToViewport(viewport.width, viewport.height);
        m_hint.show();
    } else {
        m_displaySize.reset();
        m_hint.hide();
    }
}

DisplaySize FullScreenHandling::pictureSize() const
{
    return m_displaySize.value_or(
        DisplaySize { static_cast<int>(GameConstants.WIDTH), static_cast<int>(GameConstants.HEIGHT) });
}

bool FullScreenHandling::filterKey(const KeyEvent& event)
{
    if (event.code != KeyCode::Escape || !m_fullScreen)
        return false;
    // Every Escape is kept from the game while in full screen, its release and auto-repeats too, so the press that
    // leaves full screen neither pauses nor counts as a key on the title screen.
    if (event.down && !event.repeat)
        m_window.setFullScreen(false);
    return true;
}

} // namespace zb
