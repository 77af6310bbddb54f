/*
 * Builds the "Replay" menu and the three actions behind it: watch the best kept replay, open a
 * replay file, and save the last game to a file. Every failure goes through tellPlayer, which
 * prints a "[REPLAY]" line and shows a window-modal box that does not block. Both file dialogs are
 * created on the heap, delete themselves on close and return from open() at once. The game is
 * paused through holdForDialog before a dialog shows. The action lambdas capture the frame and the
 * window by reference, so the frame must outlive the window; their connections use the window as
 * context.
 */
#include "shell/replay_menu.h"

#include "platform/base/background.h"
#include "platform/replay/replay_store.h"
#include "platform/store/replacing_file.h"

#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>
#include <string>

namespace zb {
namespace {

// The stderr line is flushed before the box is made, so it appears even if the box never shows;
// open() returns immediately, and WA_DeleteOnClose frees the box once it is dismissed.
void tellPlayer(QWidget* parent, const QString& text)
{
    std::fprintf(stderr, "[REPLAY] %s\n", text.toStdString().c_str());
    std::fflush(stderr);
    // Window-modal without a nested event loop: the window goes on drawing behind it.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Replay"), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("replay_message"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QString displayName(const std::filesystem::path& file)
{
    return QString::fromStdString(file.filename().string());
}

// What plays stops for a dialog: a game in progress pauses as it does when the window loses the keys, and a replay
// pauses too.
void holdForDialog(HostFrame& frame)
{
    if (frame.playingReplay())
        frame.setReplayPaused(true);
    else
        frame.pauseForFocusLoss();
}

void watchBest(HostFrame& frame, const std::filesystem::path& replays, QWidget* parent)
{
    // The kept list is read fresh from the folder on each choice; only its first entry is played.
    std::vector<ReplayStore::Kept> best = ReplayStore(replays).best();
    if (best.empty()) {
        tellPlayer(
            parent, QStringLiteral("No replay is kept yet: every game played is kept, the ten best and the last."));
        return;
    }
    // The replay is moved out of the list, which is discarded when the function returns.
    playReplayInWindow(
        frame, std::move(best.front().replay), ReplaySource::Best, displayName(best.front().file), parent);
}

void openFile(HostFrame& frame, QWidget* parent)
{
    // The pause happens before the dialog appears, whether or not a file is then chosen.
    holdForDialog(frame);
    auto* dialog = new QFileDialog(parent, QStringLiteral("Open Replay"));
    dialog->setObjectName(QStringLiteral("replay_open_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({ QStringLiteral("Zenoblast replays (*.zbreplay)"), QStringLiteral("All files (*)") });
    // fileSelected fires only on acceptance, so cancelling plays nothing; with parent as the
    // context, the connection ends when the window goes.
    QObject::connect(dialog, &QFileDialog::fileSelected, parent,
        [&frame, parent](const QString& file) { playReplayFile(frame, file.toStdString(), parent); });
    dialog->open();
}

void saveLast(HostFrame& frame, const std::filesystem::path& replays, QWidget* parent)
{
    // A game just over is still being written on the background thread: jobs run in order, so this one waits for it.
    BackgroundResult<bool>::start([] { return true; }).take();
    // Read only after the wait, so a game that has just ended counts as the last one.
    std::optional<Replay> last = ReplayStore(replays).last();
    if (!last) {
        tellPlayer(parent, QStringLiteral("No game has been played yet, so there is no replay to save."));
        return;
    }
    // The pause comes after the empty check, so with nothing to save the game keeps running and
    // only the message shows.
    holdForDialog(frame);
    auto* dialog = new QFileDialog(parent, QStringLiteral("Save Last Replay"));
    dialog->setObjectName(QStringLiteral("replay_save_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("Zenoblast replays (*.zbreplay)"));
    dialog->setDefaultSuffix(QStringLiteral("zbreplay"));
    // The suggested name carries the final score: a score of 12500 gives
    // "zenoblast-12500.zbreplay".
    dialog->selectFile(QStringLiteral("zenoblast-%1.zbreplay").arg(last->header.finalScore));
    // The encoding happens once, before the dialog. The shared_ptr keeps the bytes alive in the
    // slot for as long as the connection lives, and an empty result stands for a failed
    // compression.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(encodeReplay(*last));
    QObject::connect(dialog, &QFileDialog::fileSelected, parent, [bytes, parent](const QString& file) {
        std::string error;
        // There are three outcomes: no bytes gives a fixed reason; a successful write returns
        // silently; a failed write reports the reason that replaceFileContents filled in.
        if (bytes->empty())
            error = "the replay could not be compressed";
        else if (replaceFileContents(file.toStdString(),
                     std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &error))
            return;
        tellPlayer(parent, QStringLiteral("The replay could not be saved: %1").arg(QString::fromStdString(error)));
    });
    dialog->open();
}

} // namespace

// The error text from startReplay completes the message, and the player is told before false is
// returned.
bool playReplayInWindow(HostFrame& frame, Replay replay, ReplaySource source, const QString& name, QWidget* parent)
{
    std::string error;
    if (!frame.startReplay(std::move(replay), source, &error)) {
        tellPlayer(parent, QStringLiteral("%1 cannot be played: %2").arg(name, QString::fromStdString(error)));
        return false;
    }
    return true;
}

bool playReplayFile(HostFrame& frame, const std::filesystem::path& file, QWidget* parent)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    ReplayReadResult read;
    // When reading fails, `read.replay` stays empty and `error` keeps the read's reason. A decode
    // failure replaces it with the decoder's reason, so a single message path covers both cases.
    if (readReplayFile(file.string(), bytes, &error)) {
        read = decodeReplay(bytes);
        error = read.error;
    }
    if (!read.replay) {
        tellPlayer(
            parent, QStringLiteral("%1 cannot be played: %2").arg(displayName(file), QString::fromStdString(error)));
        return false;
    }
    return playReplayInWindow(frame, std::move(*read.replay), ReplaySource::File, displayName(file), parent);
}

QMenu* addReplayMenu(const ShellMenu& menu, QMainWindow& window, HostFrame& frame, std::filesystem::path replays)
{
    // The window owns the menu, and it is inserted before the Window menu's action, so it appears
    // just left of that menu.
    auto* replayMenu = new QMenu(QStringLiteral("Replay"), &window);
    window.menuBar()->insertMenu(menu.window->menuAction(), replayMenu);
    QAction* best = addMenuItem(menu, window, *replayMenu, QStringLiteral("Watch Best Replay"), "replay_best");
    // Ctrl+B is fixed, while Open and Save use the platform's standard keys.
    best->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    // The folder path is copied into each lambda; the frame and the window are captured by
    // reference.
    QObject::connect(
        best, &QAction::triggered, &window, [&frame, replays, &window] { watchBest(frame, replays, &window); });
    QAction* open = addMenuItem(menu, window, *replayMenu, QStringLiteral("Open Replay\u2026"), "replay_open");
    open->setShortcut(QKeySequence::Open);
    QObject::connect(open, &QAction::triggered, &window, [&frame, &window] { openFile(frame, &window); });
    QAction* save = addMenuItem(menu, window, *replayMenu, QStringLiteral("Save Last Replay\u2026"), "replay_save");
    save->setShortcut(QKeySequence::Save);
    QObject::connect(
        save, &QAction::triggered, &window, [&frame, replays, &window] { saveLast(frame, replays, &window); });
    return replayMenu;
}

} // namespace zb
