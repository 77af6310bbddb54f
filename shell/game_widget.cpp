#include "shell/game_widget.h"

#include "game/core/constants.h"
#include "platform/render/png_writer.h"
#include "platform/store/replacing_file.h"
#include "platform/surface/keyboard.h"
#include "shell/hint_painter.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace zb {
namespace {

constexpr int kMinimumGameWidth = 320; // px; 8 : 7 with the height
constexpr int kMinimumGameHeight = 280; // px

} // namespace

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
    case Qt::Key_Shift:
        return KeyCode::Shift;
    case Qt::Key_Pause:
        return KeyCode::Pause;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    default:
        // Letters and digits are the page's codes already; any other key still counts as a key (the title's idle
        // count), so none is lost.
        if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
            return qtKey;
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
            return 112 + (qtKey - Qt::Key_F1);
        return qtKey == 0 ? 0 : KeyCode::Unidentified;
    }
}

GameView::GameView(HostFrame& frame)
    : m_frame(frame)
{
    m_monotonic.start();
    m_nextFrame.setSingleShot(true);
    m_nextFrame.setTimerType(Qt::PreciseTimer);
    connect(&m_nextFrame, &QTimer::timeout, this, [this] { update(); });
    connect(this, &QOpenGLWindow::frameSwapped, this, [this] { frameShown(); });
}

GameView::~GameView()
{
    // The renderer's and the overlay's GL objects belong to this window's context.
    makeCurrent();
    m_frame.releaseGl();
    doneCurrent();
}

double GameView::nowMs() const
{
    return static_cast<double>(m_monotonic.nsecsElapsed()) / 1.0e6;
}

void GameView::advanceReplay(double nowMs, double elapsedMs)
{
    const Replay* replay = m_frame.replay();
    if (replay != m_pacedReplay) {
        m_pacedReplay = replay;
        m_replayPacingSaid = false;
        m_replayPartingSaid = false;
    }
    const bool starting = m_frame.replayFrame() == 0;
    const ReplayStepResult step = m_frame.advanceReplay(elapsedMs);
    if (starting && step.ran)
        m_replayWallStartMs = nowMs - std::min(elapsedMs, HostFrame::kReplayCatchUpMs);
    if (step.mismatchSecond && !m_replayPartingSaid) {
        m_replayPartingSaid = true;
        std::fprintf(stderr, "[REPLAY] the game parted from its recording at second %d\n", *step.mismatchSecond);
    }
    if (step.ran && m_frame.replayEnded() && !m_replayPacingSaid) {
        // How the display kept the recorded pace, for whoever watches the log (the window tests measure it).
        m_replayPacingSaid = true;
        std::uint64_t recordedUs = 0;
        for (const ReplayFrame& frame : replay->frames)
            recordedUs += frame.dtUs;
        std::printf("[REPLAY] played %zu frames, %.1f ms of recorded time, in %.1f ms at %dx\n", replay->frames.size(),
            static_cast<double>(recordedUs) / 1000.0, nowMs - m_replayWallStartMs, m_frame.replaySpeed());
        std::fflush(stdout);
    }
}

bool GameView::dropReplay(QEvent& event)
{
    auto& drop = static_cast<QDropEvent&>(event);
    const QString path = droppedReplayFile(drop.mimeData());
    if (path.isEmpty() || !m_replayDropped)
        return false;
    drop.acceptProposedAction();
    if (event.type() == QEvent::Drop)
        m_replayDropped(path);
    return true;
}

bool GameView::event(QEvent* event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
        if (dropReplay(*event))
            return true;
    }
    // The window's context is made at the first of these (QOpenGLWindow makes it at the first resize or paint): a
    // GL that cannot run the game must be found out before that, since making a context there can abort inside Qt
    // or the GL loader.
    const QEvent::Type type = event->type();
    const bool makesContext
        = type == QEvent::Resize || type == QEvent::Expose || type == QEvent::UpdateRequest || type == QEvent::Paint;
    if (makesContext && m_glCheck) {
        if (const std::optional<std::string> problem = std::exchange(m_glCheck, {})())
            failGl(*problem);
    }
    if (makesContext && m_glFailed)
        return true;
    return QOpenGLWindow::event(event);
}

void GameView::failGl(const std::string& message)
{
    std::fprintf(stderr, "zenoblast: %s\n", message.c_str());
    std::fflush(stderr);
    m_glFailed = true;
    m_frame.game().overlayReady(nullptr);
    // The program ends rather than show an empty window.
    QMetaObject::invokeMethod(
        qGuiApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void GameView::initializeGL()
{
    std::string error;
    m_frame.onOverlayMade = m_overlayMade;
    m_glReady = m_frame.initGl(true, m_overlayQuality, &error);
    if (!m_glReady) {
        // The GL check made sure of a GL that can run the game; a driver that still cannot build the programs is
        // told the same way.
        failGl("the OpenGL driver cannot build the game's shaders: " + error);
    }
    const QScreen* display = screen();
    const double hz = display && display->refreshRate() > 1.0 ? display->refreshRate() : 60.0;
    m_pacer = FramePacer(1000.0 / hz);
}

void GameView::setOverlayQuality(OverlayQuality quality)
{
    m_overlayQuality = quality;
    if (GlShaderOverlay* overlay = m_frame.overlay())
        overlay->setQuality(quality);
}

void GameView::paintGL()
{
    // Past the last frame (an expose while the window closes) there is nothing left to show.
    if (m_frameLimit >= 0 && m_framesRun >= m_frameLimit)
        return;
    if (m_glReady && !m_overlayWarm && m_framesRun > 0) {
        // The display's programs compile and run once, between the first frame and the second, before the overlay
        // appears (kCreationDelayMs of game time), so the frame in which it appears is no slower than the next.
        // Not before the first frame: that held back the window's first picture by the compile time (a sixteenth
        // of a second with a software rasteriser); this way the first picture stays up that much longer instead,
        // and the game's clock does not count the time.
        const double warmStartMs = nowMs();
        const qreal ratio = devicePixelRatio();
        m_frame.prepare(defaultFramebufferObject(), width(), height(),
            { 0, 0, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio) });
        m_overlayWarm = true;
        m_lastFrameMs += nowMs() - warmStartMs;
    }
    const double startMs = nowMs();
    m_pacer.frameStarted(startMs);
    const double elapsedMs = m_lastFrameMs < 0.0 ? 0.0 : startMs - m_lastFrameMs;
    m_lastFrameMs = startMs;
    // The overlay is made in a surface timer, so the context must be current while the frame advances: it is,
    // inside paintGL.
    if (m_frame.playingReplay())
        advanceReplay(startMs, elapsedMs);
    else
        m_frame.advance(elapsedMs);
    if (m_glReady) {
        const qreal ratio = devicePixelRatio();
        const auto device = [ratio](int px) { return static_cast<int>(px * ratio + 0.5); };
        const DesktopShellLink* link = m_frame.game().shellLink();
        const FullScreenHandling* fullScreen = link ? link->fullScreen() : nullptr;
        // A window of any size shows the whole picture, fitted as in full screen (8 : 7, centred on black).
        const GameArea area = placeGameArea(width(), height(),
            fullScreen && fullScreen->isFullScreen() ? fullScreen->pictureSize() : fitToViewport(width(), height()));
        QOpenGLFunctions* gl = context()->functions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        gl->glDisable(GL_SCISSOR_TEST);
        // Black around the picture, when there is an around: a picture that covers the window paints every pixel.
        if (area.x > 0 || area.y > 0 || area.x + area.width < width() || area.y + area.height < height()) {
            gl->glViewport(0, 0, device(width()), device(height()));
            gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        // GL's rows count from the bottom.
        const OverlayViewport viewport { device(area.x), device(height() - area.y - area.height), device(area.width),
            device(area.height) };
        // Processed at the screen's own pixels, not the logical ones: on a high-density screen the display's fine
        // detail (the CRT's grille and scanlines, the glow's grain) stays one device pixel wide.
        m_frame.present(defaultFramebufferObject(), viewport.width, viewport.height, viewport);
        if (fullScreen && fullScreen->hint().visible())
            paintHint();
    }
    if (++m_framesRun == m_frameLimit && !m_screenshotPath.isEmpty())
        saveScreenshot();
    // Only once the window draws: one that cannot draw says so and writes no state, live or final.
    if (m_glReady && !m_liveDumpPath.empty() && startMs >= m_nextLiveDumpMs) {
        m_nextLiveDumpMs = startMs + kLiveDumpIntervalMs;
        std::string error;
        if (!replaceFileContents(m_liveDumpPath, m_frame.dumpState(), &error) && !m_liveDumpFailed) {
            m_liveDumpFailed = true;
            std::fprintf(stderr, "zenoblast: %s\n", error.c_str());
        }
    }
    // Until the display is known to pace the swaps, the frame is finished before the swap is timed, so the time a
    // software rasteriser spends drawing at the swap is not taken for a wait on the display.
    if (!m_pacer.displayPaces())
        context()->functions()->glFinish();
    m_swapStartMs = nowMs();
}

void GameView::frameShown()
{
    const double shownMs = nowMs();
    m_pacer.swapTook(shownMs - m_swapStartMs);
    if (!m_firstFrameShown) {
        m_firstFrameShown = true;
        // The wall clock, so whoever launched the program (the measuring script) can take the start-up from there.
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::printf("[SHELL] first frame presented at %.6f\n", now);
        std::fflush(stdout);
        if (m_firstFrameShownHandler)
            QMetaObject::invokeMethod(this, m_firstFrameShownHandler, Qt::QueuedConnection);
    }
    if (m_framesRun == m_frameLimit) {
        // From the event loop: closing inside the swap would pull the window out from under it.
        if (m_frameLimitReached)
            QMetaObject::invokeMethod(this, m_frameLimitReached, Qt::QueuedConnection);
        return;
    }
    if (m_frameLimit >= 0 && m_framesRun > m_frameLimit)
        return;
    if (m_pacer.displayPaces()) {
        update();
        return;
    }
    // Restarting the one timer keeps one chain of frames when an expose paints a frame in between.
    m_nextFrame.start(static_cast<int>(std::ceil(m_pacer.delayMs(shownMs))));
}

void GameView::paintHint()
{
    const FullScreenHandling* fullScreen = m_frame.game().shellLink()->fullScreen();
    // Qt uploads its glyph cache with GL's default row alignment; the game's text leaves it at 1, which would
    // garble every glyph Qt uploads after it.
    QOpenGLFunctions* gl = context()->functions();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    QPainter painter(this);
    paintFullScreenHint(painter, size(), m_hintFamily, fullScreen->hint().opacity(m_frame.clock().nowMs()));
}

void GameView::saveScreenshot()
{
    const qreal ratio = devicePixelRatio();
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

bool GameView::handleKey(const QKeyEvent& event)
{
    const int code = pageKeyCode(event.key());
    if (code == 0)
        return false;
    if (event.type() == QEvent::KeyPress) {
        // X11 sends a held key as press/release pairs marked auto-repeat: the presses reach key-down listeners (the
        // pause toggles on every key-down), the releases are dropped so the key stays held.
        m_frame.key(code, true, event.isAutoRepeat());
    } else if (!event.isAutoRepeat()) {
        m_frame.key(code, false);
    }
    return true;
}

void GameView::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(*event))
        QOpenGLWindow::keyPressEvent(event);
}

void GameView::keyReleaseEvent(QKeyEvent* event)
{
    if (!handleKey(*event))
        QOpenGLWindow::keyReleaseEvent(event);
}

void GameView::releaseKeys()
{
    m_frame.releaseKeys();
}

GameWidget::GameWidget(HostFrame& frame, QWidget* parent)
    : QWidget(parent)
    , m_view(new GameView(frame))
    , m_container(QWidget::createWindowContainer(m_view, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);
    // Small enough for a corner of the desktop, large enough that the HUD's words still read.
    setMinimumSize(kMinimumGameWidth, kMinimumGameHeight);
    m_container->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_container);
    // While the main window itself has the keyboard focus, its key events go to the container (or, when the window
    // manager gave the focus back to the main window after the GL window had it, to the main window with no focus
    // widget), not into the GL window.
    m_container->installEventFilter(this);
    if (parent)
        window()->installEventFilter(this);
    m_view->setFrameLimitReached([this] { window()->close(); });
    // Keys released while another window has focus never arrive here: let go of everything. Focus moving between
    // the main window and the GL window inside it keeps the keys.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus != m_view && focus != window()->windowHandle())
            m_view->releaseKeys();
    });
}

QSize GameWidget::sizeHint() const
{
    return { static_cast<int>(GameConstants.WIDTH), static_cast<int>(GameConstants.HEIGHT) };
}

void GameWidget::setReplayDropped(std::function<void(const QString& path)> handler)
{
    setAcceptDrops(static_cast<bool>(handler));
    m_view->setReplayDropped(std::move(handler));
}

void GameWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_view->dropReplay(*event))
        QWidget::dragEnterEvent(event);
}

void GameWidget::dropEvent(QDropEvent* event)
{
    if (!m_view->dropReplay(*event))
        QWidget::dropEvent(event);
}

QString droppedReplayFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().front();
    if (!url.isLocalFile() || !url.toLocalFile().endsWith(QStringLiteral(".zbreplay"), Qt::CaseInsensitive))
        return {};
    return url.toLocalFile();
}

bool GameWidget::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_container || watched == window())
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return m_view->handleKey(static_cast<const QKeyEvent&>(*event)) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

} // namespace zb
