#include "shell/menu_bar.h"

#include "game/host/shell_link.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace zb {

QAction* addMenuItem(const ShellMenu& bar, QMainWindow& window, QMenu& menu, const QString& text, std::string_view id)
{
    QAction* action = menu.addAction(text);
    action->setObjectName(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    // With the menu bar hidden (full screen) its items' shortcuts only fire if the window itself holds them.
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, &window, [activation = bar.onActivated, name = std::string(id)] {
        if (activation && *activation)
            (*activation)(name);
    });
    return action;
}

QString aboutText(const AppDescription& description)
{
    return QStringLiteral("<b>%1</b><br>Version %2<br><br>%3")
        .arg(QString::fromStdString(description.productName), QString::fromStdString(description.version),
            QString::fromStdString(description.description));
}

ShellMenu buildMenuBar(QMainWindow& window, const AppDescription& description,
    std::function<void(std::string_view id)> onActivated, std::function<void()> toggleFullScreen)
{
    ShellMenu menu;
    menu.onActivated = std::make_shared<const std::function<void(std::string_view)>>(std::move(onActivated));
    QMenuBar* bar = window.menuBar();
    const QString name = QString::fromStdString(description.productName);

    // Hide, Hide Others and Show All exist only where the desktop has them (macOS); Linux desktops have no such
    // items, so the application menu holds About and Quit.
    menu.application = bar->addMenu(name);
    menu.about = addMenuItem(menu, window, *menu.application, QStringLiteral("About %1").arg(name), "about");
    menu.about->setMenuRole(QAction::AboutRole);
    QObject::connect(menu.about, &QAction::triggered, &window, [&window, description] {
        QMessageBox::about(&window, QStringLiteral("About %1").arg(QString::fromStdString(description.productName)),
            aboutText(description));
    });
    menu.application->addSeparator();
    menu.quit = addMenuItem(menu, window, *menu.application, QStringLiteral("Quit"), "quit");
    // Ctrl+Q on the Linux desktops; some Qt platforms (the offscreen one) bind nothing to Quit.
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    menu.quit->setShortcuts(quitKeys.isEmpty() ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Q) } : quitKeys);
    menu.quit->setMenuRole(QAction::QuitRole);
    QObject::connect(menu.quit, &QAction::triggered, &window, [&window] { window.close(); });

    menu.view = bar->addMenu(QStringLiteral("View"));
    menu.vectorDisplay = addMenuItem(menu, window, *menu.view, QStringLiteral("Vector Display"), kDisplayVectorId);
    menu.vectorDisplay->setCheckable(true);
    menu.vectorDisplay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    menu.crtDisplay = addMenuItem(menu, window, *menu.view, QStringLiteral("CRT Display"), kDisplayCrtId);
    menu.crtDisplay->setCheckable(true);
    menu.crtDisplay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));

    menu.window = bar->addMenu(QStringLiteral("Window"));
    menu.minimize = addMenuItem(menu, window, *menu.window, QStringLiteral("Minimize"), "minimize");
    QObject::connect(menu.minimize, &QAction::triggered, &window, [&window] { window.showMinimized(); });
    menu.window->addSeparator();
    menu.fullScreen = addMenuItem(menu, window, *menu.window, QStringLiteral("Full Screen"), "full_screen");
    // F11 as on other Linux programs, before whatever else the desktop's standard binding holds.
    QList<QKeySequence> keys { QKeySequence(Qt::Key_F11) };
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::FullScreen))
        if (!keys.contains(key))
            keys.append(key);
    menu.fullScreen->setShortcuts(keys);
    QObject::connect(menu.fullScreen, &QAction::triggered, &window, std::move(toggleFullScreen));
    return menu;
}

} // namespace zb
