#pragma once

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
class GameWidget final : public QOpenGLWidget
{
public:
    GameWidget(GameHost& host, QWidget* parent = nullptr);
    ~GameWidget() override;

protected:
    void initializeGL() override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    GameHost& m_host;
    std::unique_ptr<Renderer> m_renderer;
    bool m_glReady = false;
    QElapsedTimer m_sinceLastFrame;
    QTimer m_frameTimer;
};

// The page's key code of a Qt key, or 0 for keys the game does not know.
int pageKeyCode(int qtKey);

} // namespace zb
