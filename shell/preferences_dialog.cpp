/*
 * Builds the Preferences dialog from a copy of the player's settings and the host's hooks, and
 * reports every edit by handing that whole copy to onChanged through changed(). Rebinding a key
 * takes two steps: a key button's click stores the awaited action in m_waitingFor and grabs the
 * keyboard, then keyPressEvent takes the next key that is not an auto-repeat, releases the grab
 * and asks the bindings to accept it. The display mode is not part of the settings; it is read and
 * written through the crtDisplay hooks and read again each time the dialog is shown. The scores
 * server group is built only when both of its hooks are given.
 */
#include "shell/preferences_dialog.h"

#include "shell/game_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zb {
namespace {

// Looked up by the action's integer value, so the entries must follow GameAction's order; there
// are four, as in m_keyButtons.
const char* const kActionLabels[] = { "Move left", "Move right", "Fire", "Pause" };

// Joins every key of an action with " or ": two codes show as "first or second", and an action
// with no keys shows an empty button.
QString keysText(const std::vector<int>& codes)
{
    QStringList labels;
    for (const int code : codes)
        labels << QString::fromStdString(keyLabel(code));
    return labels.join(QStringLiteral(" or "));
}

// A percentage slider with its value written beside it.
QSlider* addVolume(QFormLayout& form, const QString& label, int value)
{
    // Slider and value label share one row widget, so the form treats them as a single field.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setPageStep(10);
    slider->setValue(value);
    slider->setAccessibleName(label);
    auto* shown = new QLabel(QStringLiteral("%1 %").arg(value));
    // Sized for the widest text, "100 %", so the label keeps its width when the value goes from 5
    // to 100 and the slider does not shift.
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(
        slider, &QSlider::valueChanged, shown, [shown](int v) { shown->setText(QStringLiteral("%1 %").arg(v)); });
    layout->addWidget(slider, 1);
    layout->addWidget(shown);
    form.addRow(label, row);
    return slider;
}

} // namespace

PreferencesDialog::PreferencesDialog(const PlayerSettings& settings, Hooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Preferences"));
    setObjectName(QStringLiteral("preferences"));
    auto* layout = new QVBoxLayout(this);

    auto* keys = new QGroupBox(QStringLiteral("Keys"));
    auto* keyForm = new QFormLayout(keys);
    // One button per action, stored at the action's index so keyButton and showKeys find it again.
    for (const GameAction action : kGameActions) {
        auto* button = new QPushButton;
        button->setFocusPolicy(Qt::StrongFocus);
        button->setObjectName(
            QString::fromUtf8(actionName(action).data(), static_cast<int>(actionName(action).size())));
        connect(button, &QPushButton::clicked, this, [this, action] { waitForKey(action); });
        m_keyButtons[static_cast<std::size_t>(action)] = button;
        keyForm->addRow(QString::fromUtf8(kActionLabels[static_cast<int>(action)]), button);
    }
    m_refusal = new QLabel;
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet(QStringLiteral("color: #d04040"));
    keyForm->addRow(m_refusal);
    auto* defaults = new QPushButton(QStringLiteral("Restore Default Keys"));
    defaults->setAutoDefault(false);
    connect(defaults, &QPushButton::clicked, this, [this] {
        // Ends any pending wait and clears the last refusal, so every button shows a default key
        // instead of the prompt.
        m_waitingFor = -1;
        m_refusal->clear();
        m_settings.keys = KeyBindings::defaults();
        showKeys();
        changed();
    });
    keyForm->addRow(defaults);
    auto* note = new QLabel(QStringLiteral("Escape also pauses, and a gamepad's buttons stay as they are."));
    note->setWordWrap(true);
    keyForm->addRow(note);
    layout->addWidget(keys);

    auto* sound = new QGroupBox(QStringLiteral("Sound"));
    auto* soundForm = new QFormLayout(sound);
    m_master = addVolume(*soundForm, QStringLiteral("Volume"), m_settings.masterVolume);
    m_effects = addVolume(*soundForm, QStringLiteral("Effects"), m_settings.effectsVolume);
    m_music = addVolume(*soundForm, QStringLiteral("Music"), m_settings.musicVolume);
    // Each slider's change copies all three values, so one handler serves every slider and the
    // settings always hold the current three.
    for (QSlider* slider : { m_master, m_effects, m_music })
        connect(slider, &QSlider::valueChanged, this, [this] {
            m_settings.masterVolume = m_master->value();
            m_settings.effectsVolume = m_effects->value();
            m_settings.musicVolume = m_music->value();
            changed();
        });
    layout->addWidget(sound);

    auto* display = new QGroupBox(QStringLiteral("Display"));
    auto* displayForm = new QFormLayout(display);
    m_display = new QComboBox;
    m_display->addItems({ QStringLiteral("Vector"), QStringLiteral("CRT") });
    // Index 1 is CRT and 0 is Vector; without the crtDisplay hook the box starts on Vector.
    m_display->setCurrentIndex(m_hooks.crtDisplay && m_hooks.crtDisplay() ? 1 : 0);
    // activated fires only for the user's choice, so the setCurrentIndex in showEvent never calls
    // setCrtDisplay back.
    connect(m_display, &QComboBox::activated, this, [this](int index) {
        if (m_hooks.setCrtDisplay)
            m_hooks.setCrtDisplay(index == 1);
    });
    displayForm->addRow(QStringLiteral("Display mode"), m_display);
    m_quality = new QComboBox;
    m_quality->addItems({ QStringLiteral("Automatic"), QStringLiteral("Full"), QStringLiteral("Light") });
    // The index is cast to and from QualitySetting, so the items must keep the enum's order.
    m_quality->setCurrentIndex(static_cast<int>(m_settings.quality));
    m_quality->setToolTip(QStringLiteral("Light draws the vector display at half the size each way, for machines "
                                         "without a fast graphics card; Automatic turns light when frames come late."));
    connect(m_quality, &QComboBox::activated, this, [this](int index) {
        m_settings.quality = static_cast<QualitySetting>(index);
        changed();
    });
    displayForm->addRow(QStringLiteral("Quality"), m_quality);
    m_reduceFlashing = new QCheckBox(QStringLiteral("Reduce flashing"));
    m_reduceFlashing->setChecked(m_settings.reduceFlashing);
    m_reduceFlashing->setToolTip(
        QStringLiteral("No more than three flashes a second: hits, explosions and the display's noise keep their "
                       "look without flashing."));
    connect(m_reduceFlashing, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.reduceFlashing = on;
        changed();
    });
    displayForm->addRow(m_reduceFlashing);
    layout->addWidget(display);

    if (m_hooks.scoresServer && m_hooks.setScoresServer) {
        auto* scores = new QGroupBox(QStringLiteral("World scores"));
        auto* scoresForm = new QFormLayout(scores);
        m_scoresServer = new QLineEdit(m_hooks.scoresServer());
        m_scoresServer->setPlaceholderText(QStringLiteral("http://host:port (empty: off)"));
        m_scoresServer->setToolTip(QStringLiteral("A scores server checks each game you send it by playing it again, "
                                                  "and keeps the world's table. Empty: no server."));
        scoresForm->addRow(QStringLiteral("Scores server"), m_scoresServer);
        m_scoresServerNote = new QLabel;
        m_scoresServerNote->setWordWrap(true);
        scoresForm->addRow(m_scoresServerNote);
        connect(m_scoresServer, &QLineEdit::editingFinished, this, [this] {
            // The address is trimmed first; an empty answer means it was taken, otherwise the
            // answer is shown as the reason.
            const QString why = m_hooks.setScoresServer(m_scoresServer->text().trimmed());
            // The client is set up at the start, with the window's network: a new address counts from the next.
            m_scoresServerNote->setText(why.isEmpty() ? QStringLiteral("Used from the next start.") : why);
        });
        layout->addWidget(scores);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Fills the key buttons' texts once all of them exist.
    showKeys();
}

QString PreferencesDialog::refusal() const
{
    return m_refusal->text();
}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    // The display mode may have changed through the menu since the dialog was made.
    if (m_hooks.crtDisplay)
        m_display->setCurrentIndex(m_hooks.crtDisplay() ? 1 : 0);
    QDialog::showEvent(event);
}

void PreferencesDialog::changed()
{
    if (m_hooks.onChanged)
        m_hooks.onChanged(m_settings);
}

void PreferencesDialog::showKeys()
{
    for (const GameAction action : kGameActions) {
        QPushButton* button = m_keyButtons[static_cast<std::size_t>(action)];
        // Only the awaited action's button shows the prompt; the others list their current keys.
        button->setText(static_cast<int>(action) == m_waitingFor ? QStringLiteral("Press a key…")
                                                                 : keysText(m_settings.keys.keys(action)));
    }
}

void PreferencesDialog::waitForKey(GameAction action)
{
    // A new wait replaces any earlier one and clears the previous refusal.
    m_waitingFor = static_cast<int>(action);
    m_refusal->clear();
    showKeys();
    // The key comes to the dialog, whichever of its parts has the focus.
    grabKeyboard();
}

void PreferencesDialog::keyPressEvent(QKeyEvent* event)
{
    // With no wait pending the dialog's usual keys work, such as Escape closing it.
    if (m_waitingFor < 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    // A held key's repeats are ignored and the wait goes on.
    if (event->isAutoRepeat())
        return;
    const auto action = static_cast<GameAction>(m_waitingFor);
    // The wait ends and the grab is released before binding, so the key ends the wait whether it
    // is bound, refused or Escape.
    m_waitingFor = -1;
    releaseKeyboard();
    if (event->key() != Qt::Key_Escape) {
        std::string why;
        const int code = pageKeyCode(event->key());
        // changed() runs only when bind accepts the key; on refusal the settings stay as they were
        // and the reason reads "<why>: the key is not changed."
        if (m_settings.keys.bind(action, code, &why))
            changed();
        else
            m_refusal->setText(QString::fromStdString(why) + QStringLiteral(": the key is not changed."));
    }
    // Replaces the prompt with the action's keys, whether or not the binding changed.
    showKeys();
}

} // namespace zb
