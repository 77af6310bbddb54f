#include "shell/menu_focus.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <QWindow>

namespace zb {
namespace {

// The application's style, except that a lone Alt does not walk into the menu bar: the game's menus have no
// mnemonics, and a player's Alt would otherwise take the arrows and Space away from the game.
class NoAltNavigationStyle final : public QProxyStyle
{
public:
    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class MenuFocusKeeper final : public QObject
{
public:
    MenuFocusKeeper(QMainWindow& window, QWidget& game, std::function<void()> pause)
        : QObject(&window)
        , m_window(window)
        , m_game(&game)
        , m_pause(std::move(pause))
    {
        QMenuBar* bar = window.menuBar();
        auto* style = new NoAltNavigationStyle;
        style->setParent(bar);
        bar->setStyle(style);
        bar->installEventFilter(this);
        // Menus are shown by the bar, by their titles' mnemonics or by the mouse: all pass through aboutToShow.
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            connect(menu, &QMenu::aboutToShow, this, [this] { m_pause(); });
            connect(menu, &QMenu::aboutToHide, this, [this] { giveKeysBackLater(); });
        }
        // A dialog of this program (About) taking the keyboard: the application stays active, so the focus loss
        // that pauses a game when another program takes over does not happen.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            const QWindow* main = m_window.windowHandle();
            if (focus && main && focus != main && !main->isAncestorOf(focus))
                m_pause();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched == m_window.menuBar())
            giveKeysBackLater();
        return QObject::eventFilter(watched, event);
    }

private:
    // After the bar has finished taking the focus (it does so inside its own key and menu handling).
    void giveKeysBackLater()
    {
        QTimer::singleShot(0, this, [this] {
            if (QApplication::activePopupWidget() || !m_game)
                return; // a menu is open: it has the keys, rightly
            if (m_window.menuBar()->hasFocus())
                m_game->setFocus(Qt::OtherFocusReason);
        });
    }

    QMainWindow& m_window;
    QPointer<QWidget> m_game;
    std::function<void()> m_pause;
};

} // namespace

void keepKeysWithTheGame(QMainWindow& window, QWidget& game, std::function<void()> pause)
{
    new MenuFocusKeeper(window, game, std::move(pause));
}

} // namespace zb
