#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

class KeyValueStore;

// What a player sets in the Preferences, kept in the store and read by every host (the window, the headless
// runner): the keyboard's game keys, the volumes, the vector display's cost and "reduce flashing". The display mode
// has its own key (the overlay keeps it), and a gamepad's buttons are not remapped.

enum class GameAction { Left, Right, Fire, Pause };
inline constexpr std::array<GameAction, 4> kGameActions { GameAction::Left, GameAction::Right, GameAction::Fire,
    GameAction::Pause };

// "left", "right", "fire", "pause": the names in the store and on the input-script side.
std::string_view actionName(GameAction action);

// The page's key codes each action answers to. The game itself listens to fixed keys (the arrows, Space and Z,
// Escape and P); a binding maps the player's keys onto those.
class KeyBindings
{
public:
    // Left and Right arrows, Space and Z to fire, P to pause (Escape and the Pause key always pause as well).
    static KeyBindings defaults();

    const std::vector<int>& keys(GameAction action) const { return m_keys[static_cast<std::size_t>(action)]; }

    // Binds the action to this one key alone. Refused (false, with the reason in *why) for a key another action
    // holds, or one the program keeps for itself (Escape, Enter, M, Q, F11).
    bool bind(GameAction action, int code, std::string* why = nullptr);

    // The code the game is to see for a key the player pressed: the action's own key for a bound key, the key
    // itself for keys no action uses, and an unknown key for a game key the player has bound away (so the old fire
    // key no longer fires, yet still counts as a key press).
    int translate(int code) const;

    // "left=37 right=39 fire=32,90 pause=80", and back; nullopt for text that does not describe a full binding
    // without clashes.
    std::string toText() const;
    static std::optional<KeyBindings> fromText(std::string_view text);

    bool operator==(const KeyBindings&) const = default;

private:
    std::array<std::vector<int>, 4> m_keys;
};

// Whether the program keeps this key for itself, so no action may have it.
bool reservedKey(int code);

// The label of a key for the Preferences: "Left", "Space", "Z", "F5", ...
std::string keyLabel(int code);

enum class QualitySetting { Automatic, Full, Light };

struct PlayerSettings
{
    KeyBindings keys = KeyBindings::defaults();
    int masterVolume = 100; // percent; 100 is the game's own level
    int effectsVolume = 100; // percent of the master
    int musicVolume = 100; // percent of the master
    QualitySetting quality = QualitySetting::Automatic;
    bool reduceFlashing = false;
    // The automatic quality level turned light on this machine once: start light next time.
    bool automaticStartsLight = false;

    bool operator==(const PlayerSettings&) const = default;

    // Values missing or malformed in the store read as their defaults.
    static PlayerSettings load(const KeyValueStore& store);
    // False when any key could not be written (the rest are still tried).
    bool save(KeyValueStore& store) const;
};

// The store's keys.
inline constexpr std::string_view MASTER_VOLUME_KEY = "zenoblast-volume"; // 0 to 100
inline constexpr std::string_view EFFECTS_VOLUME_KEY = "zenoblast-effects-volume"; // 0 to 100
inline constexpr std::string_view MUSIC_VOLUME_KEY = "zenoblast-music-volume"; // 0 to 100
inline constexpr std::string_view REDUCE_FLASHING_KEY = "zenoblast-reduce-flashing"; // "on" or "off"
inline constexpr std::string_view KEY_BINDINGS_KEY = "zenoblast-keys"; // KeyBindings::toText
inline constexpr std::string_view QUALITY_KEY = "zenoblast-quality"; // "auto", "full" or "light"
inline constexpr std::string_view AUTO_QUALITY_KEY = "zenoblast-auto-quality"; // "light" once auto turned light

std::string_view qualityName(QualitySetting quality);
std::optional<QualitySetting> qualityFromName(std::string_view name);

} // namespace zb
