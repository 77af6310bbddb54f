#pragma once

#include "game/effects/overlay/overlay_presenter.h"
#include "game/host/startup.h"
#include "platform/render/renderer.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>
#include <memory>

namespace zb {

// The game area of the window: owns the GL context the renderer draws in, drives the game once per display refresh
// with the elapsed milliseconds, and turns Qt key events into the page's key codes.
//
// QOpenGLWidget costs one extra copy of the frame when it composites, which is cheap at 768 x 672, and in exchange
// takes focus and key events like any other widget. Frames are paced by a timer at the screen's refresh interval,
// because where the buffer swap does not block (Xvfb, some drivers) an update-on-swap loop would spin.
//
// The game's picture is centred on black at its natural 768 x 672, or at the fitted size in full screen; a widget
// smaller than the picture cuts its edges off.
class GameWidget final : public QOpenGLWidget
{
public:
    GameWidget(GameHost& host, KeyValueStore& store, QWidget* parent = nullptr);
    ~GameWidget() override;

    // Closes the window after this many refreshes (for tests that drive the real window).
    void setFrameLimit(int frames) { m_frameLimit = frames; }
    // With a frame limit: the window's last frame as PNG, exactly as shown.
    void setScreenshotPath(QString path) { m_screenshotPath = std::move(path); }
    int framesRun() const { return m_framesRun; }
    bool screenshotFailed() const { return m_screenshotFailed; }
    // The font family of the full-screen hint.
    void setHintFont(QString family) { m_hintFamily = std::move(family); }

    QSize sizeHint() const override;
    // The vector display's cost level (--quality); before the window is shown.
    void setOverlayQuality(OverlayQuality quality) { m_overlayQuality = quality; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void saveScreenshot();
    void paintHint();

    GameHost& m_host;
    KeyValueStore& m_store;
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<OverlayPresenter> m_overlay; // the vector or CRT look; raw frames until it exists
    bool m_glReady = false;
    bool m_overlayWarm = false; // the display programs have drawn once
    OverlayQuality m_overlayQuality = OverlayQuality::Automatic;
    int m_frameLimit = -1; // refreshes before the window closes; -1: never
    int m_framesRun = 0;
    QString m_screenshotPath;
    bool m_screenshotFailed = false;
    QString m_hintFamily;
    QElapsedTimer m_sinceLastFrame;
    QTimer m_frameTimer;
};

// The page's key code of a Qt key, or 0 for keys the game does not know.
int pageKeyCode(int qtKey);

} // namespace zb
