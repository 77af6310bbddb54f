#include "shell/shell_window.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

namespace zb {

QtShellWindow::QtShellWindow(QMainWindow& window)
    : m_window(window)
{
    window.installEventFilter(this);
}

bool QtShellWindow::isFullScreen() const
{
    return m_window.isFullScreen();
}

void QtShellWindow::setFullScreen(bool on)
{
    if (on == isFullScreen())
        return;
    if (on)
        m_window.showFullScreen();
    else
        m_window.showNormal();
}

DisplaySize QtShellWindow::viewport() const
{
    // In full screen the page has the whole screen, even while the window is still on its way there: the state
    // changes before the window system has resized it.
    if (isFullScreen()) {
        if (const QScreen* screen = m_window.screen())
            return { screen->geometry().width(), screen->geometry().height() };
    }
    const QWidget* page = m_window.centralWidget();
    return page ? DisplaySize { page->width(), page->height() } : DisplaySize { m_window.width(), m_window.height() };
}

bool QtShellWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
        if (event->type() == QEvent::WindowStateChange)
            m_window.menuBar()->setVisible(!m_window.isFullScreen());
        if (m_onResized)
            m_onResized();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zb
