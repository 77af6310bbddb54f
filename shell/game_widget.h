#pragma once

#include "host/host_frame.h"
#include "platform/surface/frame_pacer.h"

#include <QElapsedTimer>
#include <QMimeData>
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
// The game's picture fills the window as it fills the screen in full screen: as large as fits at 8 : 7, centred on
// black.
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
    // The state dump written about once a second while the window runs (--dump-state), so a run can be watched
    // from outside (the window tests wait on it); the final one is written at exit.
    void setLiveDumpPath(std::string path) { m_liveDumpPath = std::move(path); }
    static constexpr double kLiveDumpIntervalMs = 1000;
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
    // Called with the overlay once it is made (100 ms after the start), before the page hears of it.
    void setOverlayMade(std::function<void(GlShaderOverlay&)> handler) { m_overlayMade = std::move(handler); }
    // Before the window shows, or at any time after: a running overlay takes it at once.
    void setOverlayQuality(OverlayQuality quality);

    // A replay file dropped on the game (see droppedReplayFile).
    void setReplayDropped(std::function<void(const QString& path)> handler) { m_replayDropped = std::move(handler); }
    bool dropReplay(QEvent& event);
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
    std::string m_liveDumpPath;
    double m_nextLiveDumpMs = 0.0;
    bool m_liveDumpFailed = false;
    QString m_hintFamily;
    std::function<void(GlShaderOverlay&)> m_overlayMade;
    std::function<void(const QString& path)> m_replayDropped;
    // Paced playback as the display saw it, said on stdout when the last recorded frame has run.
    const Replay* m_pacedReplay = nullptr; // the replay measured (null: none yet)
    double m_replayWallStartMs = 0; // the display time at which its first frame's time began
    bool m_replayPacingSaid = false;
    bool m_replayPartingSaid = false;
    void advanceReplay(double nowMs, double elapsedMs);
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
    void setLiveDumpPath(std::string path) { m_view->setLiveDumpPath(std::move(path)); }
    void setFirstFrameShown(std::function<void()> handler) { m_view->setFirstFrameShown(std::move(handler)); }
    int framesRun() const { return m_view->framesRun(); }
    bool screenshotFailed() const { return m_view->screenshotFailed(); }
    void setGlCheck(std::function<std::optional<std::string>()> check) { m_view->setGlCheck(std::move(check)); }
    bool glFailed() const { return m_view->glFailed(); }
    // The font family of the full-screen hint.
    void setHintFont(QString family) { m_view->setHintFont(std::move(family)); }
    void setOverlayMade(std::function<void(GlShaderOverlay&)> handler) { m_view->setOverlayMade(std::move(handler)); }
    // The vector display's cost level (--quality, the Preferences); applies at once.
    void setOverlayQuality(OverlayQuality quality) { m_view->setOverlayQuality(quality); }
    // A .zbreplay file dropped on the game area, whichever of its windows took the drop.
    void setReplayDropped(std::function<void(const QString& path)> handler);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    GameView* m_view; // belongs to m_container
    QWidget* m_container;
};

// The one local replay file (named *.zbreplay) among what a drag carries, or empty: several files, other kinds of
// file and remote addresses are not taken, so the pointer shows at once that they would not play.
QString droppedReplayFile(const QMimeData* data);

// The page's key code of a Qt key, or 0 for keys the game does not know.
int pageKeyCode(int qtKey);

} // namespace zb
