#include "game/effects/overlay/shader_overlay.h"
#include "host/host_frame.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/settings/player_settings.h"
#include "platform/store/file_key_value_store.h"
#include "shell/preferences_dialog.h"
#include "tests/shell/qt_environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace zb {
namespace {

[[maybe_unused]] testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// One start of the program on a store directory: the files the desktop keeps, the game page that reads them at
// its start, and no GL (the settings do not need a picture).
struct Start
{
    explicit Start(const std::filesystem::path& dir)
        : store(dir)
    {
    }
    FileKeyValueStore store;
    SeededRandom random { 1 };
    AudioGraph audio;
    NullAudioOutput output;
    HostFrame frame { random, store, audio, output };
};

void press(QWidget& target, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &down);
}

// Every control of the Preferences moved away from its default, as a player would, in one run; the next run on
// the same store starts with all of it, as the player left it.
TEST(PreferencesRestart, EverySettingTheDialogChangesIsThereAtTheNextStart)
{
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("zb-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    PlayerSettings chosen;
    {
        Start first(dir);
        ASSERT_EQ(first.frame.game().settings(), PlayerSettings {}) << "a fresh store starts at the defaults";
        PreferencesDialog::Hooks hooks;
        hooks.onChanged = [&first](const PlayerSettings& settings) { first.frame.game().applySettings(settings); };
        hooks.crtDisplay = [&first] { return first.frame.displayMode().getShaderName() == "crt"; };
        hooks.setCrtDisplay = [&first](bool crt) { first.frame.displayMode().setShader(crt ? "crt" : "vector"); };
        PreferencesDialog dialog(first.frame.game().settings(), hooks);
        dialog.show();

        dialog.keyButton(GameAction::Fire)->click();
        press(dialog, Qt::Key_X);
        dialog.keyButton(GameAction::Left)->click();
        press(dialog, Qt::Key_A);
        dialog.keyButton(GameAction::Right)->click();
        press(dialog, Qt::Key_D);
        dialog.keyButton(GameAction::Pause)->click();
        press(dialog, Qt::Key_O);
        const QList<QSlider*> sliders = dialog.findChildren<QSlider*>();
        ASSERT_EQ(sliders.size(), 3);
        sliders[0]->setValue(50);
        sliders[1]->setValue(30);
        sliders[2]->setValue(0);
        const QList<QComboBox*> combos = dialog.findChildren<QComboBox*>();
        ASSERT_EQ(combos.size(), 2); // display mode, quality
        emit combos[0]->activated(1); // CRT
        emit combos[1]->activated(2); // light
        dialog.findChild<QCheckBox*>()->click();
        chosen = dialog.settings();
        EXPECT_EQ(dialog.refusal(), QString());
    }

    PlayerSettings expected; // letters are their page key codes, as in a browser
    ASSERT_TRUE(expected.keys.bind(GameAction::Fire, 'X'));
    ASSERT_TRUE(expected.keys.bind(GameAction::Left, 'A'));
    ASSERT_TRUE(expected.keys.bind(GameAction::Right, 'D'));
    ASSERT_TRUE(expected.keys.bind(GameAction::Pause, 'O'));
    expected.masterVolume = 50;
    expected.effectsVolume = 30;
    expected.musicVolume = 0;
    expected.quality = QualitySetting::Light;
    expected.reduceFlashing = true;
    EXPECT_EQ(chosen, expected) << "the dialog did not take every change";

    Start next(dir);
    EXPECT_EQ(next.frame.game().settings(), expected);
    EXPECT_EQ(next.frame.displayMode().getShaderName(), "crt");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zb
