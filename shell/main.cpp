#include "host/host_frame.h"
#include "host/native_http_transport.h"
#include "host/scores_client.h"
#include "platform/audio/audio_graph.h"
#include "platform/base/background.h"
#include "platform/base/random.h"
#include "platform/pad/sdl_gamepads.h"
#include "platform/replay/replay_store.h"
#include "platform/store/file_key_value_store.h"
#include "platform/store/replacing_file.h"
#include "runner/command_line.h"
#include "runner/headless_runner.h"
#include "shell/app_description.h"
#include "shell/display_menu.h"
#include "shell/game_widget.h"
#include "shell/hint_painter.h"
#include "shell/menu_bar.h"
#include "shell/menu_focus.h"
#include "shell/preferences_dialog.h"
#include "shell/qt_audio_output.h"
#include "shell/replay_menu.h"
#include "shell/shell_window.h"
#include "shell/startup_checks.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// "Preferences..." (Ctrl+,) in the application menu: every change applies and is stored at once.
void addPreferences(
    const zb::ShellMenu& menu, QMainWindow& window, zb::GameHost& host, zb::GameWidget& game, zb::KeyValueStore& store)
{
    QAction* item
        = zb::addMenuItem(menu, window, *menu.application, QStringLiteral("Preferences\u2026"), "preferences");
    menu.application->insertAction(menu.about, item);
    const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    item->setShortcuts(keys.isEmpty() ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Comma) } : keys);
    item->setMenuRole(QAction::PreferencesRole);
    QObject::connect(item, &QAction::triggered, &window, [&menu = menu, &window, &host, &game, &store] {
        zb::PreferencesDialog::Hooks hooks;
        hooks.onChanged = [&host, &game](const zb::PlayerSettings& settings) {
            host.applySettings(settings);
            zb::OverlayQuality quality = zb::OverlayQuality::Automatic;
            zb::parseOverlayQuality(zb::qualityName(settings.quality), &quality);
            game.setOverlayQuality(quality);
        };
        hooks.crtDisplay = [crt = menu.crtDisplay] { return crt->isChecked(); };
        hooks.setCrtDisplay
            = [vector = menu.vectorDisplay, crt = menu.crtDisplay](bool on) { (on ? crt : vector)->trigger(); };
        hooks.scoresServer
            = [&store] { return QString::fromStdString(store.get(zb::SCORES_SERVER_KEY).value_or(std::string())); };
        hooks.setScoresServer = [&store](const QString& text) {
            std::string address;
            if (!text.isEmpty()) {
                std::string why;
                const std::optional<std::string> url = zb::parseScoresServerUrl(text.toStdString(), &why);
                if (!url)
                    return QString::fromStdString("Not an address this program uses: " + why + ".");
                address = *url;
            }
            if (!store.set(zb::SCORES_SERVER_KEY, address))
                return QStringLiteral("The address could not be stored.");
            return QString();
        };
        // Window-modal without a nested event loop: the game window goes on drawing its (paused) picture.
        auto* dialog = new zb::PreferencesDialog(host.settings(), std::move(hooks), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, &game, [&game] { game.setFocus(); });
        dialog->open();
    });
}

// The desktop's volume mixer lists the sound stream under the sound server's client name, which Qt makes up
// ("QtPulseAudio:<pid>"): the server takes the program's own name and icon from the environment instead. Set before
// the sound output first connects; a value the user set is left alone.
void nameTheSoundStream(const zb::AppDescription& description)
{
    if (qEnvironmentVariableIsSet("PULSE_PROP_OVERRIDE"))
        return;
    const std::string properties = "application.name='" + description.productName + "' application.icon_name='"
        + description.appId + "' application.id='" + description.appId + "'";
    qputenv("PULSE_PROP_OVERRIDE", QByteArray::fromStdString(properties));
}

int runWindow(int argc, char** argv, const zb::CommandLine& options, const zb::AppDescription& description)
{
    QSurfaceFormat format;
    format.setSwapInterval(1);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    QSurfaceFormat::setDefaultFormat(format);
    // The game window asks for each frame at its due time itself; Qt's own few milliseconds of idle wait before an
    // update request would come on top of that and eat into the frame's time.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");

    if (const std::optional<std::string> problem = zb::missingDisplay()) {
        std::fprintf(stderr, "zenoblast: %s\n", problem->c_str());
        return 1;
    }
    // The background thread's work (the sound tables, the intro music, the title's picture) waits for the first
    // frame; the tables are wanted at the first sound, after a key press at the earliest. Asked for first, so the
    // thread is started before the GL driver's loading would hold up its start.
    zb::holdBackgroundWork();
    zb::WavetableBank::prepareInBackground();
    nameTheSoundStream(description);
    std::optional<zb::FatalStartupErrors> startingUp(std::in_place);
    QApplication app(argc, argv);
    zb::GlCheck glCheck;
    QApplication::setApplicationName(QString::fromStdString(description.productName));
    QApplication::setApplicationVersion(QString::fromStdString(description.version));
    // Lets the desktop match the window to its installed desktop file and icon.
    QGuiApplication::setDesktopFileName(QString::fromStdString(description.appId));

    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(description.productName));
    zb::QtShellWindow shellWindow(window);
    zb::ShellBridge bridge;

    // The display menu: its state behind the lock for the command, and the menu handler with its own references
    // to the two items.
    zb::DisplayMenu displayMenu;
    const zb::ShellMenu menu = zb::buildMenuBar(
        window, description,
        [&bridge, &displayMenu](std::string_view id) {
            zb::handleMenuActivation(id, displayMenu.vectorDisplay, displayMenu.crtDisplay, bridge);
        },
        [&shellWindow] { shellWindow.toggleFullScreen(); });
    displayMenu.vectorDisplay = menu.vectorDisplay;
    displayMenu.crtDisplay = menu.crtDisplay;
    bridge.registerCommand(std::string(zb::kSyncDisplayModeCommand), [&displayMenu](const zb::BridgeArgs& args) {
        const zb::BridgeAnswer answer = zb::syncDisplayMode(displayMenu, args);
        // What the menu shows after the page's sync, for whoever watches the log (the window tests do).
        std::printf("[SHELL] display menu: vector %s, crt %s\n", displayMenu.vectorDisplay->isChecked() ? "on" : "off",
            displayMenu.crtDisplay->isChecked() ? "on" : "off");
        std::fflush(stdout);
        return answer;
    });

    zb::SeededRandom random = options.seed ? zb::SeededRandom(*options.seed) : zb::SeededRandom::fromOs();
    zb::FileKeyValueStore store(
        options.storeDir.empty() ? zb::FileKeyValueStore::defaultDirectory() : std::filesystem::path(options.storeDir));
    zb::AudioGraph audio;
    const std::unique_ptr<zb::AudioOutput> audioOutput = zb::createQtAudioOutput(audio);
    // The game on the window's frame: the window advances it by the time between its display refreshes.
    zb::HostFrame frame(
        random, store, audio, *audioOutput, zb::StartupOptions { options.ships, &bridge, &shellWindow });
    // The window runs on the player's machine: where the automatic quality had to turn light once, it starts light.
    frame.remembersAutomaticLight = true;
    zb::GameHost& host = frame.game();
    shellWindow.setResizeListener([&host] {
        if (zb::DesktopShellLink* link = host.shellLink())
            link->windowResized();
    });
    std::unique_ptr<zb::SdlGamepads> pads; // opened once the window shows its first frame
    // "View" > "Sound" follows the setting, whoever changes it (the item, M, the store at start). M itself reaches
    // the page as a key, so the item only names it rather than taking it as a shortcut.
    QAction* sound = zb::addMenuItem(menu, window, *menu.view, QStringLiteral("Sound\tM"), "sound");
    sound->setCheckable(true);
    sound->setChecked(host.soundOn());
    QObject::connect(sound, &QAction::triggered, &window, [&host](bool checked) { host.setSoundOn(checked); });
    host.onSoundChanged = [sound](bool on) { sound->setChecked(on); };
    // Another window took the focus, or this one was minimised: a game in progress waits for the player.
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [&frame](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            frame.pauseForFocusLoss();
    });
    // Every real game is recorded; the last one and the ten best are kept beside the store, and --record writes the
    // last one to a file of its own too.
    zb::ReplayStore replays(options.storeDir.empty() ? zb::ReplayStore::defaultDirectory()
                                                     : std::filesystem::path(options.storeDir) / "replays");
    frame.setBestReplayKept(!replays.best().empty());
    frame.setRecording(true);
    // Whether the last game's --record file was written: it may be written on the background thread, and is read
    // once that has finished, below.
    enum class RecordWrite { NoGame, Written, Failed };
    std::atomic<RecordWrite> recordWrite = RecordWrite::NoGame;
    const auto keepReplay
        = [directory = replays.directory(), recordFile = options.recordFile, &recordWrite](const zb::Replay& replay) {
              zb::ReplayStore kept(directory);
              std::string error;
              if (!kept.keep(replay, &error))
                  std::fprintf(stderr, "[REPLAY] the game could not be kept: %s\n", error.c_str());
              if (!recordFile.empty()) {
                  const std::vector<std::uint8_t> bytes = zb::encodeReplay(replay);
                  const bool written = zb::replaceFileContents(
                      recordFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
                  if (!written)
                      std::fprintf(stderr, "zenoblast: %s\n", error.c_str());
                  recordWrite = written ? RecordWrite::Written : RecordWrite::Failed;
              }
          };
    // Compressing ten minutes of play takes a tenth of a second or so: at a game over it goes to the background
    // thread, so the frame does not wait; the program waits for it before it ends (below).
    bool closing = false;
    frame.onReplayRecorded = [&frame, &closing, keepReplay](zb::Replay&& replay) {
        frame.setBestReplayKept(true);
        auto shared = std::make_shared<zb::Replay>(std::move(replay));
        if (closing || !zb::runInBackground([shared, keepReplay] { keepReplay(*shared); }))
            keepReplay(*shared);
    };
    // The scores server: --scores-server for this run, else the one stored from the Preferences. The client chains
    // onto the replay hook above, and runs on a timer of the window's thread: nothing it does waits.
    std::string scoresServer = options.scoresServer;
    if (scoresServer.empty())
        if (const std::optional<std::string> stored = store.get(zb::SCORES_SERVER_KEY); stored && !stored->empty()) {
            std::string why;
            if (const std::optional<std::string> url = zb::parseScoresServerUrl(*stored, &why))
                scoresServer = *url;
            else
                std::fprintf(stderr, "zenoblast: the stored scores server \"%s\" is not used: %s\n", stored->c_str(),
                    why.c_str());
        }
    std::unique_ptr<zb::NativeHttpTransport> scoresTransport;
    std::unique_ptr<zb::ScoresClient> scores;
    QTimer scoresTimer;
    if (!scoresServer.empty()) {
        scoresTransport = std::make_unique<zb::NativeHttpTransport>();
        scores = std::make_unique<zb::ScoresClient>(scoresServer, *scoresTransport, store, [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
        });
        scores->attach(frame);
        QObject::connect(&scoresTimer, &QTimer::timeout, [&scores] { scores->update(); });
        scoresTimer.start(50);
        std::printf("[SCORES] scores server %s\n", scoresServer.c_str());
        std::fflush(stdout);
    }
    if (options.waveGiven)
        frame.startGame(options.wave); // practice from a chosen wave, 1 included: no title first
    // The attract mode shows the best kept replay every other time.
    frame.bestReplay = [directory = replays.directory()]() -> std::optional<zb::Replay> {
        std::vector<zb::ReplayStore::Kept> best = zb::ReplayStore(directory).best();
        if (best.empty())
            return std::nullopt;
        return std::move(best.front().replay);
    };

    auto* game = new zb::GameWidget(frame, &window);
    // The window shows while the GL check goes on; its first paint waits for the answer. Qt's fatal errors are
    // said in one line until then, since the check's context is still being made.
    game->setGlCheck([&glCheck, &startingUp] {
        std::optional<std::string> problem = glCheck.problem();
        startingUp.reset();
        return problem;
    });
    game->setHintFont(zb::loadPageFont());
    if (options.frames)
        game->setFrameLimit(*options.frames);
    game->setScreenshotPath(QString::fromStdString(options.screenshot));
    // The gamepad library's start takes a few hundredths of a second that the window's first picture need not wait
    // for: nobody can press a button before there is something to see.
    game->setFirstFrameShown([&pads, &host] {
        zb::releaseBackgroundWork();
        std::string padError;
        pads = zb::SdlGamepads::open(host.pads(), &padError);
        if (pads)
            host.setInputPoll([&pads] { pads->poll(); });
        else
            std::fprintf(stderr, "[PAD] no gamepads: %s\n", padError.c_str());
    });
    // --quality full or light holds for this run; otherwise the stored choice.
    zb::OverlayQuality quality = zb::OverlayQuality::Automatic;
    if (!zb::parseOverlayQuality(options.quality, &quality) || quality == zb::OverlayQuality::Automatic)
        zb::parseOverlayQuality(zb::qualityName(host.settings().quality), &quality);
    game->setOverlayQuality(quality);
    addPreferences(menu, window, host, *game, store);
    zb::addReplayMenu(menu, window, frame, replays.directory());
    game->setReplayDropped([&frame, &window](const QString& path) {
        window.activateWindow();
        zb::playReplayFile(frame, path.toStdString(), &window);
    });
    window.setCentralWidget(game);
    zb::keepKeysWithTheGame(window, *game, [&frame] { frame.pauseForFocusLoss(); });
    // The page at its natural 768 x 672 below the menu bar (adjustSize would cap it at two thirds of the screen).
    window.resize(window.sizeHint());
    if (const QScreen* screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - window.rect().center());
    }
    if (options.fullscreen)
        window.showFullScreen();
    else
        window.show();
    game->setFocus();
    // A replay named on the command line (or by a file manager) plays at once; one that cannot is said over the
    // title.
    if (!options.replayFile.empty())
        zb::playReplayFile(frame, options.replayFile, &window);
    int status = app.exec();
    const bool drew = !game->glFailed();
    if (game->screenshotFailed() || !drew)
        status = 1;
    // The picture is taken at the last of the --frames refreshes: a window closed before then never took it, and an
    // asked-for output that is missing is a failure. The state is still dumped below.
    const int framesRun = game->framesRun();
    if (drew && !options.screenshot.empty() && options.frames && framesRun < *options.frames) {
        std::fprintf(stderr, "zenoblast: the window closed after %d of %d frames; no screenshot written to %s\n",
            framesRun, *options.frames, options.screenshot.c_str());
        status = 1;
    }
    // Closing the window leaves a game in progress: it is kept as played so far.
    closing = true;
    frame.finishRecording();
    // A game kept in the background at its game over is written before the program ends (jobs run in order).
    zb::BackgroundResult<bool>::start([] { return true; }).take();
    // As for the screenshot: a replay asked for and not written fails the run, whether no game was played or the
    // file could not be written (said above).
    if (!options.recordFile.empty() && recordWrite != RecordWrite::Written) {
        if (recordWrite == RecordWrite::NoGame)
            std::fprintf(stderr, "zenoblast: --record: no game was played, so there is no replay to write\n");
        status = 1;
    }
    // The game area draws the host's surface and holds GL objects of the window's context: it goes first, while
    // both are still there.
    delete game;
    if (drew && !options.dumpState.empty()) {
        std::string error;
        if (!zb::replaceFileContents(options.dumpState, frame.dumpState(), &error)) {
            std::fprintf(stderr, "zenoblast: %s\n", error.c_str());
            return 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const zb::ParsedCommandLine parsed = zb::parseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "zenoblast: %s\n%s", parsed.error.c_str(), zb::usageText().c_str());
        return 2;
    }
    const zb::CommandLine& options = *parsed.options;
    if (options.help) {
        std::fputs(zb::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("zenoblast %s\n", ZENOBLAST_VERSION);
        return 0;
    }
    if (options.headless)
        return zb::runHeadless(options);
    std::string error;
    const std::optional<zb::AppDescription> description
        = zb::buildOnWorker(zb::makeAppDescription, zb::kDescriptionStackBytes, &error);
    if (!description) {
        std::fprintf(
            stderr, "zenoblast: the generated application context failed during creation: %s\n", error.c_str());
        return zb::kDescriptionFailedStatus;
    }
    return runWindow(argc, argv, options, *description);
}
