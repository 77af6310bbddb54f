#pragma once

#include "host/host_frame.h"
#include "platform/surface/frame_pacer.h"

#include <QElapsedTimer>
#include <QOpenGLWindow>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zb {

// The GL window the game is drawn in: owns the context the host frame draws in, advances the frame once per display
// refresh by the elapsed milliseconds of its own monotonic clock, and turns key events into the page's key codes.
//
// A window of its own swaps its buffer straight to the screen; a GL widget would draw into a texture that the
// widget window then copies to the screen, two more full-window passes each frame on a software rasteriser.
//
// Frames follow the display: where the swap waits for it (a swap interval of 1 with vsync) the next frame starts
// when the last one is shown; where it does not (a virtual X server, some drivers) the frame pacer starts each frame
// at its due time one refresh interval after the last, as an update-on-swap loop would spin there.
//
// The game's picture is centred on black at its natural 768 x 672, or at the fitted size in full screen; a window
// smaller than the picture cuts its edges off.
class GameView final : public QOpenGLWindow
{
public:
    explicit GameView(HostFrame& frame);
    ~GameView() override;

    void setFrameLimit(int frames) { m_frameLimit = frames; }
    // Called once, from the event loop, after the frame limit's last frame was shown.
    void setFrameLimitReached(std::function<void()> handler) { m_frameLimitReached = std::move(handler); }
    // Called once, from the event loop, after the first frame was shown: set-up the window's first picture does
    // not need waits for it.
    void setFirstFrameShown(std::function<void()> handler) { m_firstFrameShownHandler = std::move(handler); }
    void setScreenshotPath(QString path) { m_screenshotPath = std::move(path); }
    int framesRun() const { return m_framesRun; }
    bool screenshotFailed() const { return m_screenshotFailed; }
    // Asked before the window's GL context is first made: why the game cannot draw here, or nothing. The window
    // shows while the answer is still being found (the driver loads meanwhile); a problem is said in one line and
    // the program quits without having drawn.
    void setGlCheck(std::function<std::optional<std::string>()> check) { m_glCheck = std::move(check); }
    // The GL check failed, or the renderer's programs did not build in the window's context (said in one line;
    // the program then quits).
    bool glFailed() const { return m_glFailed; }
    void setHintFont(QString family) { m_hintFamily = std::move(family); }
    void setOverlayQuality(OverlayQuality quality) { m_overlayQuality = quality; }

    // A key event for the page, from this window or from the widget holding it, whichever has the keyboard focus.
    // False for keys the game does not know.
    bool handleKey(const QKeyEvent& event);
    // Lets go of every held key: their releases go to whichever window has the focus now.
    void releaseKeys();

protected:
    bool event(QEvent* event) override;
    void initializeGL() override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    double nowMs() const;
    void frameShown();
    void failGl(const std::string& message);
    void saveScreenshot();
    void paintHint();

    HostFrame& m_frame;
    bool m_glReady = false;
    std::function<std::optional<std::string>()> m_glCheck; // until asked
    bool m_glFailed = false;
    bool m_overlayWarm = false; // the display programs have drawn once
    bool m_firstFrameShown = false;
    OverlayQuality m_overlayQuality = OverlayQuality::Automatic;
    int m_frameLimit = -1; // refreshes before the window closes; -1: never
    int m_framesRun = 0;
    std::function<void()> m_frameLimitReached;
    std::function<void()> m_firstFrameShownHandler;
    QString m_screenshotPath;
    bool m_screenshotFailed = false;
    QString m_hintFamily;
    QElapsedTimer m_monotonic;
    double m_lastFrameMs = -1.0; // when the last frame started; -1 before the first game frame
    double m_swapStartMs = 0.0;
    FramePacer m_pacer { 1000.0 / 60.0 };
    QTimer m_nextFrame; // single shot, armed for the pacer's next due time
};

// The game area as the main window holds it: the GL window in a container, which keeps the widget side's focus,
// size and layout. Keys reach the game whether the container or the GL window has the focus.
class GameWidget final : public QWidget
{
public:
    explicit GameWidget(HostFrame& frame, QWidget* parent = nullptr);

    // Closes the window after this many refreshes (for tests that drive the real window).
    void setFrameLimit(int frames) { m_view->setFrameLimit(frames); }
    // With a frame limit: the window's last frame as PNG, exactly as shown.
    void setScreenshotPath(QString path) { m_view->setScreenshotPath(std::move(path)); }
    void setFirstFrameShown(std::function<void()> handler) { m_view->setFirstFrameShown(std::move(handler)); }
    int framesRun() const { return m_view->framesRun(); }
    bool screenshotFailed() const { return m_view->screenshotFailed(); }
    void setGlCheck(std::function<std::optional<std::string>()> check) { m_view->setGlCheck(std::move(check)); }
    bool glFailed() const { return m_view->glFailed(); }
    // The font family of the full-screen hint.
    void setHintFont(QString family) { m_view->setHintFont(std::move(family)); }
    // The vector display's cost level (--quality); before the window is shown.
    void setOverlayQuality(OverlayQuality quality) { m_view->setOverlayQuality(quality); }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GameView* m_view; // belongs to m_container
    QWidget* m_container;
};

// The page's key code of a Qt key, or 0 for keys the game does not know.
int pageKeyCode(int qtKey);

} // namespace zb
