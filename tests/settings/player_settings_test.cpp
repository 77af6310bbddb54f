/*
 * Checks the player's key bindings and stored settings through KeyBindings and PlayerSettings
 * against an in-memory store. Binding always starts from the defaults: an accepted code becomes
 * that action's only key, and a refused one leaves the bindings equal to the defaults and gives a
 * reason. translate is then checked three ways: it maps rebound keys onto the game's own codes, it
 * turns keys that are no longer bound into Unidentified, and it passes the program's keys through.
 * Saving writes text under named store keys, and a malformed value for one key loads as the
 * default.
 */
#include "platform/settings/player_settings.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/keyboard.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

namespace zb {
namespace {

// X, A and D are the character codes of those capitals, and F5 is named for 116; these are the
// same kind of code the store writes, as fire=88 for X in the saved keys line.
constexpr int X = 'X', A = 'A', D = 'D', F5 = 116;

// ---- Binding a key ----

struct BindCase
{
    const char* name;
    GameAction action;
    int code;
    // Whether bind must return true; when false, the bindings must still equal the defaults
    // afterwards.
    bool accepted;
    const char* why; // part of the reason, when refused
};

class Bind : public testing::TestWithParam<BindCase>
{
};

TEST_P(Bind, TakesAFreeKeyAndRefusesClashesAndTheProgramsOwnKeys)
{
    const BindCase& c = GetParam();
    KeyBindings keys = KeyBindings::defaults();
    std::string why;
    // bind reports acceptance, and on refusal it writes a reason through the pointer; the test
    // searches that reason for c.why.
    EXPECT_EQ(keys.bind(c.action, c.code, &why), c.accepted);
    if (c.accepted) {
        // An accepted key replaces the action's keys outright: the list is exactly the one code,
        // so binding Fire to X also drops the default Z.
        EXPECT_EQ(keys.keys(c.action), std::vector<int> { c.code });
    } else {
        EXPECT_EQ(keys, KeyBindings::defaults()) << "a refused key changed the bindings";
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// Refusals are of two kinds: a key another action already holds (Space is fire's, Right is
// right's), and the keys kept for the program (Escape, Enter, M, Q and the unknown code).
// FireToItsOwnZ shows that a key the action itself already holds is not a clash.
INSTANTIATE_TEST_SUITE_P(Settings, Bind,
    testing::Values(BindCase { "FireToX", GameAction::Fire, X, true, "" },
        BindCase { "LeftToA", GameAction::Left, A, true, "" },
        BindCase { "PauseToF5", GameAction::Pause, F5, true, "" },
        BindCase { "FireToItsOwnZ", GameAction::Fire, KeyCode::Z, true, "" },
        BindCase { "LeftToFiresSpace", GameAction::Left, KeyCode::Space, false, "already fire" },
        BindCase { "FireToRight", GameAction::Fire, KeyCode::Right, false, "already right" },
        BindCase { "PauseToEscape", GameAction::Pause, KeyCode::Escape, false, "kept for the program" },
        BindCase { "FireToEnter", GameAction::Fire, KeyCode::Enter, false, "kept for the program" },
        BindCase { "FireToM", GameAction::Fire, KeyCode::M, false, "kept for the program" },
        BindCase { "LeftToQ", GameAction::Left, KeyCode::Q, false, "kept for the program" },
        BindCase { "RightToAnUnknownKey", GameAction::Right, KeyCode::Unidentified, false, "kept for the program" }),
    test::CaseName {});

// ---- What the game sees ----

struct TranslateCase
{
    const char* name;
    int pressed;
    int seen;
};

class TranslateRebound : public testing::TestWithParam<TranslateCase>
{
};

// Fire on X, left on A, right on D, pause on F5: the game hears its own keys for the new ones, and the old ones no
// longer act (they still count as a key, for the title's idle count).
TEST_P(TranslateRebound, MapsThePlayersKeysOntoTheGames)
{
    KeyBindings keys = KeyBindings::defaults();
    // Each bind must succeed, so every case below sees all four actions moved off their default
    // keys.
    ASSERT_TRUE(keys.bind(GameAction::Fire, X));
    ASSERT_TRUE(keys.bind(GameAction::Left, A));
    ASSERT_TRUE(keys.bind(GameAction::Right, D));
    ASSERT_TRUE(keys.bind(GameAction::Pause, F5));
    // The result is the game's code for the action the key is bound to, Unidentified for an old
    // key that no longer acts, and the code itself for keys outside the four actions.
    EXPECT_EQ(keys.translate(GetParam().pressed), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(Settings, TranslateRebound,
    testing::Values(TranslateCase { "XFires", X, KeyCode::Space }, TranslateCase { "ASteersLeft", A, KeyCode::Left },
        TranslateCase { "DSteersRight", D, KeyCode::Right }, TranslateCase { "F5Pauses", F5, KeyCode::P },
        TranslateCase { "SpaceNoLonger", KeyCode::Space, KeyCode::Unidentified },
        TranslateCase { "ZNoLonger", KeyCode::Z, KeyCode::Unidentified },
        TranslateCase { "LeftNoLonger", KeyCode::Left, KeyCode::Unidentified },
        TranslateCase { "PNoLonger", KeyCode::P, KeyCode::Unidentified },
        TranslateCase { "EscapeStays", KeyCode::Escape, KeyCode::Escape },
        TranslateCase { "EnterStays", KeyCode::Enter, KeyCode::Enter },
        TranslateCase { "MStays", KeyCode::M, KeyCode::M }, TranslateCase { "UpStays", KeyCode::Up, KeyCode::Up }),
    test::CaseName {});

TEST(Settings, DefaultKeysReachTheGameUnchanged)
{
    const KeyBindings keys = KeyBindings::defaults();
    // Under the defaults, every listed code reaches the game as itself, Shift and a plain letter
    // included.
    for (const int code : { KeyCode::Left, KeyCode::Right, KeyCode::Space, KeyCode::P, KeyCode::Escape, KeyCode::Enter,
             KeyCode::M, KeyCode::Up, KeyCode::Shift, static_cast<int>('B') })
        EXPECT_EQ(keys.translate(code), code) << code;
    // Z is the one default that is translated: it is a second fire key and is seen as Space.
    EXPECT_EQ(keys.translate(KeyCode::Z), KeyCode::Space);
}

// ---- Stored ----

TEST(Settings, SurviveTheStoreUnderTheirKeys)
{
    MemoryKeyValueStore store;
    PlayerSettings settings;
    ASSERT_TRUE(settings.keys.bind(GameAction::Fire, X));
    // Every field is moved off its default, so equality after load shows that each field was
    // written and read back.
    settings.masterVolume = 50;
    settings.effectsVolume = 0;
    settings.musicVolume = 75;
    settings.quality = QualitySetting::Light;
    settings.reduceFlashing = true;
    settings.automaticStartsLight = true;
    ASSERT_TRUE(settings.save(store));
    // The master volume is stored as bare decimal text, and reduceFlashing as on.
    EXPECT_EQ(store.get("zenoblast-volume"), "50");
    EXPECT_EQ(store.get("zenoblast-reduce-flashing"), "on");
    // Keys are saved as action=code pairs in a fixed order; fire reads 88 for X, and the other
    // three keep their default codes.
    EXPECT_EQ(store.get("zenoblast-keys"), "left=37 right=39 fire=88 pause=80");
    EXPECT_EQ(PlayerSettings::load(store), settings);
}

struct StoredTextCase
{
    const char* name;
    const char* key;
    const char* text;
};

class MalformedStore : public testing::TestWithParam<StoredTextCase>
{
};

// Hand-edited or damaged values read as the defaults.
TEST_P(MalformedStore, ReadsAsTheDefaults)
{
    MemoryKeyValueStore store;
    store.set(GetParam().key, GetParam().text);
    // Only this one key is set, so equality with PlayerSettings {} shows that the bad value was
    // replaced by its default.
    EXPECT_EQ(PlayerSettings::load(store), PlayerSettings {});
}

// Volume text is refused when it is above 100, negative, not a number or has a suffix. The keys
// line is refused when it lacks an action, shares a code, uses a reserved code, names an extra
// action or holds a non-numeric code.
INSTANTIATE_TEST_SUITE_P(Settings, MalformedStore,
    testing::Values(StoredTextCase { "VolumeAbove100", "zenoblast-volume", "150" },
        StoredTextCase { "VolumeNegative", "zenoblast-volume", "-5" },
        StoredTextCase { "VolumeNotANumber", "zenoblast-volume", "loud" },
        StoredTextCase { "VolumeWithAPercentSign", "zenoblast-volume", "50%" },
        StoredTextCase { "FlashingNeitherOnNorOff", "zenoblast-reduce-flashing", "yes" },
        StoredTextCase { "QualityUnknown", "zenoblast-quality", "ultra" },
        StoredTextCase { "KeysClash", "zenoblast-keys", "left=37 right=37 fire=32 pause=80" },
        StoredTextCase { "KeysMissingAnAction", "zenoblast-keys", "left=37 right=39 fire=32" },
        StoredTextCase { "KeysReserved", "zenoblast-keys", "left=37 right=39 fire=27 pause=80" },
        StoredTextCase { "KeysUnknownAction", "zenoblast-keys", "left=37 right=39 fire=32 pause=80 jump=65" },
        StoredTextCase { "KeysNotNumbers", "zenoblast-keys", "left=a right=39 fire=32 pause=80" }),
    test::CaseName {});

} // namespace
} // namespace zb
