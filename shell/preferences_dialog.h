#pragma once

#include "platform/settings/player_settings.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace zb {

// The Preferences: the keyboard's game keys, the volumes, the display mode and quality, "reduce flashing" and the
// scores server's address.
// Every change is handed to onChanged at once (the host applies and stores it); nothing waits for a button.
//
// A key is rebound by clicking its button and pressing the new key; a key another action holds, or one the
// program keeps for itself, is refused with the reason under the keys. Escape while waiting for a key cancels.
class PreferencesDialog final : public QDialog
{
public:
    struct Hooks
    {
        std::function<void(const PlayerSettings&)> onChanged;
        std::function<bool()> crtDisplay; // the display mode shown now
        std::function<void(bool crt)> setCrtDisplay; // as the View menu's items do
        // The scores server's address as stored, and a new one to store: the answer is empty when it was taken,
        // otherwise why not. Without them the line is not shown.
        std::function<QString()> scoresServer;
        std::function<QString(const QString&)> setScoresServer;
    };

    PreferencesDialog(const PlayerSettings& settings, Hooks hooks, QWidget* parent = nullptr);

    const PlayerSettings& settings() const { return m_settings; }
    // For tests: the button of an action's key and the line saying why a key was refused.
    QPushButton* keyButton(GameAction action) const { return m_keyButtons[static_cast<std::size_t>(action)]; }
    QString refusal() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void showKeys();
    void waitForKey(GameAction action);

    PlayerSettings m_settings;
    Hooks m_hooks;
    std::array<QPushButton*, 4> m_keyButtons {};
    int m_waitingFor = -1; // the action whose new key is awaited, or -1
    QLabel* m_refusal = nullptr;
    QSlider* m_master = nullptr;
    QSlider* m_effects = nullptr;
    QSlider* m_music = nullptr;
    QComboBox* m_display = nullptr;
    QComboBox* m_quality = nullptr;
    QCheckBox* m_reduceFlashing = nullptr;
    QLineEdit* m_scoresServer = nullptr;
    QLabel* m_scoresServerNote = nullptr;
};

} // namespace zb
