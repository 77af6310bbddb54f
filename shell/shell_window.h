#pragma once

#include "game/host/full_screen.h"

#include <QObject>
#include <functional>

class QMainWindow;

namespace zb {

// The main window as the page sees it: full screen on and off, the page's area, and a notification on every resize
// or change of the window's state. In full screen the menu bar is hidden, as the page takes the whole screen.
class QtShellWindow final : public QObject, public ShellWindow
{
public:
    // Watches the window without belonging to it: it must not outlive the window.
    explicit QtShellWindow(QMainWindow& window);

    void setResizeListener(std::function<void()> listener) { m_onResized = std::move(listener); }

    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    DisplaySize viewport() const override;
    void toggleFullScreen() { setFullScreen(!isFullScreen()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& m_window;
    std::function<void()> m_onResized;
};

} // namespace zb
