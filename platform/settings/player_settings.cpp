/*
 * Converts the player's preferences between the key-value store's text values and PlayerSettings.
 * It also maps each pressed key through the player's bindings to the fixed codes the game listens
 * for. KeyBindings holds one list of codes per action, indexed by the GameAction value. Both bind
 * and fromText refuse reserved keys and any key already held by another action, so no code can
 * reach two actions. load falls back to a default for each value that is missing or malformed, and
 * save writes only the values that differ from what the store holds.
 */
#include "platform/settings/player_settings.h"

#include "platform/store/key_value_store.h"
#include "platform/surface/keyboard.h"

#include <algorithm>
#include <charconv>

namespace zb {
namespace {

// keyLabel labels this code "F11" (122 − 111).
constexpr int kF11 = 122;

// The whole text must be a decimal int. An empty string, "5x", " 5" and out-of-range numbers all
// give nullopt.
std::optional<int> parseWhole(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int readPercent(const KeyValueStore& store, std::string_view key)
{
    const std::optional<std::string> text = store.get(key);
    const std::optional<int> value = text ? parseWhole(*text) : std::nullopt;
    // A missing value, a non-number or anything outside 0 to 100 reads as 100. For example, "150"
    // gives 100.
    return value && *value >= 0 && *value <= 100 ? *value : 100;
}

// The code the game listens to for each action.
int gameCode(GameAction action)
{
    // The fixed codes the game listens for, whatever keys the player has bound.
    switch (action) {
    case GameAction::Left:
        return KeyCode::Left;
    case GameAction::Right:
        return KeyCode::Right;
    case GameAction::Fire:
        return KeyCode::Space;
    case GameAction::Pause:
        return KeyCode::P;
    }
    return 0;
}

} // namespace

std::string_view actionName(GameAction action)
{
    switch (action) {
    case GameAction::Left:
        return "left";
    case GameAction::Right:
        return "right";
    case GameAction::Fire:
        return "fire";
    case GameAction::Pause:
        return "pause";
    }
    return "";
}

bool reservedKey(int code)
{
    return code == KeyCode::Escape || code == KeyCode::Enter || code == KeyCode::NumpadEnter || code == KeyCode::M
        || code == KeyCode::Q || code == kF11 || code == KeyCode::Pause || code == KeyCode::Unidentified || code <= 0;
}

KeyBindings KeyBindings::defaults()
{
    KeyBindings bindings;
    // The order follows the GameAction enumerators, since m_keys is indexed by their values.
    bindings.m_keys = { std::vector<int> { KeyCode::Left }, std::vector<int> { KeyCode::Right },
        std::vector<int> { KeyCode::Space, KeyCode::Z }, std::vector<int> { KeyCode::P } };
    return bindings;
}

bool KeyBindings::bind(GameAction action, int code, std::string* why)
{
    if (reservedKey(code)) {
        if (why)
            *why = keyLabel(code) + " is kept for the program itself";
        return false;
    }
    // The action's own keys are skipped, so binding an action to a key it already holds succeeds.
    for (const GameAction other : kGameActions) {
        if (other == action)
            continue;
        const std::vector<int>& held = keys(other);
        if (std::find(held.begin(), held.end(), code) != held.end()) {
            if (why)
                *why = keyLabel(code) + " is already " + std::string(actionName(other));
            return false;
        }
    }
    // Replaces the whole list. For example, binding Fire to one key drops both Space and Z.
    m_keys[static_cast<std::size_t>(action)] = { code };
    return true;
}

int KeyBindings::translate(int code) const
{
    // First, a key the player has bound yields its action's game code; for example, a key bound to
    // Fire yields Space.
    for (const GameAction action : kGameActions) {
        const std::vector<int>& held = keys(action);
        if (std::find(held.begin(), held.end(), code) != held.end())
            return gameCode(action);
    }
    // A game key nobody is bound to any more: the game must not act on it.
    for (const GameAction action : kGameActions)
        if (code == gameCode(action) || (action == GameAction::Fire && code == KeyCode::Z))
            return KeyCode::Unidentified;
    return code;
}

std::string KeyBindings::toText() const
{
    std::string text;
    for (const GameAction action : kGameActions) {
        if (!text.empty())
            text += ' ';
        // Actions come in kGameActions order, separated by single spaces, with their codes joined
        // by commas.
        text += actionName(action);
        text += '=';
        bool first = true;
        for (const int code : keys(action)) {
            if (!first)
                text += ',';
            first = false;
            text += std::to_string(code);
        }
    }
    return text;
}

std::optional<KeyBindings> KeyBindings::fromText(std::string_view text)
{
    KeyBindings bindings;
    std::array<bool, 4> seen {};
    std::vector<int> all;
    while (!text.empty()) {
        // Splits on single spaces. An empty entry, such as one from a double or a leading space,
        // has no '=' and fails the whole text.
        const std::size_t space = text.find(' ');
        const std::string_view entry = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = entry.substr(0, equals);
        const auto action = std::find_if(
            kGameActions.begin(), kGameActions.end(), [name](GameAction a) { return actionName(a) == name; });
        if (action == kGameActions.end())
            return std::nullopt;
        std::vector<int> codes;
        std::string_view list = entry.substr(equals + 1);
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::optional<int> code = parseWhole(list.substr(0, comma));
            // An empty code (for example, "fire=32,,90"), a reserved key or a code already used
            // anywhere earlier in the text rejects the whole binding.
            if (!code || reservedKey(*code) || std::find(all.begin(), all.end(), *code) != all.end())
                return std::nullopt;
            codes.push_back(*code);
            all.push_back(*code);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        const auto index = static_cast<std::size_t>(*action);
        // An action with no codes ("left=") or named twice is rejected.
        if (codes.empty() || seen[index])
            return std::nullopt;
        seen[index] = true;
        bindings.m_keys[index] = std::move(codes);
    }
    // Every action must appear, or nothing is accepted.
    if (std::find(seen.begin(), seen.end(), false) != seen.end())
        return std::nullopt;
    return bindings;
}

std::string keyLabel(int code)
{
    // Letters and digits use codes equal to their ASCII characters, so the code itself is the
    // label.
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return std::string(1, static_cast<char>(code));
    // Codes 112 to 123 are labelled F1 to F12.
    if (code >= 112 && code <= 123)
        return "F" + std::to_string(code - 111);
    switch (code) {
    case KeyCode::Left:
        return "Left";
    case KeyCode::Right:
        return "Right";
    case KeyCode::Up:
        return "Up";
    case KeyCode::Down:
        return "Down";
    case KeyCode::Space:
        return "Space";
    case KeyCode::Shift:
        return "Shift";
    case 17:
        return "Ctrl";
    case 18:
        return "Alt";
    case 9:
        return "Tab";
    case 8:
        return "Backspace";
    case KeyCode::Enter:
        return "Enter";
    case KeyCode::Escape:
        return "Escape";
    case KeyCode::Pause:
        return "Pause";
    default:
        return "key " + std::to_string(code);
    }
}

std::string_view qualityName(QualitySetting quality)
{
    switch (quality) {
    case QualitySetting::Automatic:
        return "auto";
    case QualitySetting::Full:
        return "full";
    case QualitySetting::Light:
        return "light";
    }
    return "auto";
}

std::optional<QualitySetting> qualityFromName(std::string_view name)
{
    // A reverse lookup through qualityName, so each name is spelled in one place only. An unknown
    // name gives nullopt.
    for (const QualitySetting quality : { QualitySetting::Automatic, QualitySetting::Full, QualitySetting::Light })
        if (qualityName(quality) == name)
            return quality;
    return std::nullopt;
}

PlayerSettings PlayerSettings::load(const KeyValueStore& store)
{
    PlayerSettings settings;
    // Bindings text that fromText rejects leaves all the defaults in place; it is never applied in
    // part.
    if (const std::optional<std::string> text = store.get(KEY_BINDINGS_KEY))
        if (const std::optional<KeyBindings> keys = KeyBindings::fromText(*text))
            settings.keys = *keys;
    settings.masterVolume = readPercent(store, MASTER_VOLUME_KEY);
    settings.effectsVolume = readPercent(store, EFFECTS_VOLUME_KEY);
    settings.musicVolume = readPercent(store, MUSIC_VOLUME_KEY);
    if (const std::optional<std::string> text = store.get(QUALITY_KEY))
        settings.quality = qualityFromName(*text).value_or(QualitySetting::Automatic);
    // Only the exact text "on" turns it on; anything else, including a missing key, reads as off.
    settings.reduceFlashing = store.get(REDUCE_FLASHING_KEY) == "on";
    settings.automaticStartsLight = store.get(AUTO_QUALITY_KEY) == "light";
    return settings;
}

bool PlayerSettings::save(KeyValueStore& store) const
{
    bool ok = true;
    const auto put = [&](std::string_view key, std::string_view value) {
        // The store is written only when its value differs. set runs before && ok, so every later
        // key is still tried after a failure.
        if (store.get(key) != value)
            ok = store.set(key, value) && ok;
    };
    put(KEY_BINDINGS_KEY, keys.toText());
    put(MASTER_VOLUME_KEY, std::to_string(masterVolume));
    put(EFFECTS_VOLUME_KEY, std::to_string(effectsVolume));
    put(MUSIC_VOLUME_KEY, std::to_string(musicVolume));
    put(QUALITY_KEY, qualityName(quality));
    put(REDUCE_FLASHING_KEY, reduceFlashing ? "on" : "off");
    // Only a true value is written; false leaves the stored key as it is.
    if (automaticStartsLight)
        put(AUTO_QUALITY_KEY, "light");
    return ok;
}

} // namespace zb
