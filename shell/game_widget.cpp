#include "shell/game_widget.h"

#include "game/core/constants.h"
#include "platform/render/png_writer.h"
#include "platform/surface/keyboard.h"
#include "shell/hint_painter.h"

#include <QImage>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <set>

namespace zb {

int pageKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space:
        return KeyCode::Space;
    case Qt::Key_Return:
        return KeyCode::Enter;
    case Qt::Key_Enter: // the keypad's
        return KeyCode::NumpadEnter;
    case Qt::Key_Escape:
        return KeyCode::Escape;
    case Qt::Key_Left:
        return KeyCode::Left;
    case Qt::Key_Up:
        return KeyCode::Up;
    case Qt::Key_Right:
        return KeyCode::Right;
    case Qt::Key_Down:
        return KeyCode::Down;
    case Qt::Key_Z:
        return KeyCode::Z;
    case Qt::Key_Shift:
        return KeyCode::Shift;
    case Qt::Key_M:
        return KeyCode::M;
    default:
        return 0;
    }
}

GameWidget::GameWidget(GameHost& host, KeyValueStore& store, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_host(host)
    , m_store(store)
{
    setFocusPolicy(Qt::StrongFocus);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { update(); });
}

QSize GameWidget::sizeHint() const
{
    return { static_cast<int>(GameConstants.WIDTH), static_cast<int>(GameConstants.HEIGHT) };
}

GameWidget::~GameWidget()
{
    // The renderer's and the overlay's GL objects belong to this widget's context.
    makeCurrent();
    m_overlay.reset();
    m_renderer.reset();
    doneCurrent();
}

void GameWidget::initializeGL()
{
    m_renderer = std::make_unique<Renderer>();
    std::string error;
    m_glReady = m_renderer->init(&error);
    if (m_glReady) {
        m_overlay = std::make_unique<OverlayPresenter>(
            m_host.surface(), m_store, [this](GlShaderOverlay* overlay) { m_host.overlayReady(overlay); },
            m_overlayQuality);
    } else {
        std::fprintf(stderr, "[GAME] the renderer could not start: %s\n", error.c_str());
        m_host.overlayReady(nullptr);
    }

    const QScreen* screen = window()->windowHandle() ? window()->windowHandle()->screen() : nullptr;
    const double hz = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : 60.0;
    m_frameTimer.start(static_cast<int>(1000.0 / hz));
    m_sinceLastFrame.start();
}

void GameWidget::paintGL()
{
    if (m_glReady && !m_overlayWarm) {
        // The display's programs compile and run once before the first frame is shown, so the frame in which the
        // overlay appears is no slower than the next; the time it takes is not game time.
        const qreal ratio = devicePixelRatioF();
        m_overlay->prepare(*m_renderer, defaultFramebufferObject(), width(), height(),
                           { 0, 0, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio) });
        m_overlayWarm = true;
        m_sinceLastFrame.restart();
    }
    const double elapsedMs = static_cast<double>(m_sinceLastFrame.nsecsElapsed()) / 1.0e6;
    m_sinceLastFrame.restart();
    // The overlay is made in a surface timer, so the context must be current while the surface refreshes: it is,
    // inside paintGL.
    m_host.refresh(elapsedMs);
    if (m_glReady) {
        m_renderer->drawFrame(m_host.surface().displayList(), m_host.surface().textures(), GameConstants.COLORS.BG);
        const qreal ratio = devicePixelRatioF();
        const auto device = [ratio](int px) { return static_cast<int>(px * ratio + 0.5); };
        const DisplaySize natural { static_cast<int>(GameConstants.WIDTH), static_cast<int>(GameConstants.HEIGHT) };
        const DesktopShellLink* link = m_host.shellLink();
        const FullScreenHandling* fullScreen = link ? link->fullScreen() : nullptr;
        const GameArea area = placeGameArea(width(), height(), fullScreen ? fullScreen->pictureSize() : natural);
        // Black around the picture; GL's rows count from the bottom.
        QOpenGLFunctions* gl = context()->functions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glViewport(0, 0, device(width()), device(height()));
        gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        const OverlayViewport viewport { device(area.x), device(height() - area.y - area.height), device(area.width),
            device(area.height) };
        // Processed at the screen's own pixels, not the logical ones: on a high-density screen the display's fine
        // detail (the CRT's grille and scanlines, the glow's grain) stays one device pixel wide.
        m_overlay->show(*m_renderer, defaultFramebufferObject(), viewport.width, viewport.height,
            m_host.surface().clock().nowMs() / 1000.0, viewport);
        if (fullScreen && fullScreen->hint().visible())
            paintHint();
    }
    // Closed from the event loop: closing inside paintGL would pull the window out from under the flush that follows.
    if (++m_framesRun == m_frameLimit && !m_screenshotPath.isEmpty())
        saveScreenshot();
    if (m_framesRun == m_frameLimit)
        QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
}

void GameWidget::paintHint()
{
    const FullScreenHandling* fullScreen = m_host.shellLink()->fullScreen();
    // Qt uploads its glyph cache with GL's default row alignment; the game's text leaves it at 1, which would
    // garble every glyph Qt uploads after it.
    QOpenGLFunctions* gl = context()->functions();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    QPainter painter(this);
    paintFullScreenHint(painter, size(), m_hintFamily, fullScreen->hint().opacity(m_host.surface().clock().nowMs()));
}

void GameWidget::saveScreenshot()
{
    const qreal ratio = devicePixelRatioF();
    const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
    QImage image(w, h, QImage::Format_RGBA8888);
    QOpenGLFunctions* gl = context()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL's rows run bottom to top.
    const QImage picture = image.mirrored(false, true);
    const std::span<const std::uint8_t> rgba(picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
    std::string error;
    m_screenshotFailed = !writePng(m_screenshotPath.toStdString(), w, h, rgba, &error);
    if (m_screenshotFailed)
        std::fprintf(stderr, "zenoblast: %s\n", error.c_str());
}

void GameWidget::keyPressEvent(QKeyEvent* event)
{
    const int code = pageKeyCode(event->key());
    if (code == 0) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    // X11 sends a held key as press/release pairs marked auto-repeat: the presses reach key-down listeners (the
    // pause toggles on every key-down), the releases are dropped so the key stays held.
    m_host.surface().keyDown(code, event->isAutoRepeat());
}

void GameWidget::keyReleaseEvent(QKeyEvent* event)
{
    const int code = pageKeyCode(event->key());
    if (code == 0) {
        QOpenGLWidget::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        m_host.surface().keyUp(code);
}

void GameWidget::focusOutEvent(QFocusEvent* event)
{
    // Keys released while another window has focus never arrive here: let go of everything.
    for (const int code : { KeyCode::Space, KeyCode::Enter, KeyCode::Escape, KeyCode::Left, KeyCode::Up, KeyCode::Right,
             KeyCode::Down, KeyCode::Z, KeyCode::Shift })
        if (m_host.surface().keyboard().addKey(code).isDown())
            m_host.surface().keyUp(code);
    QOpenGLWidget::focusOutEvent(event);
}

} // namespace zb
