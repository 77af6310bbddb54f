/*
 * Drives the title scene through a real Surface with a manual clock, a seeded random source, an
 * in-memory store and a sound player that only records what it is asked to play. The fixture adds
 * the title and a stub game scene, puts the recorder in the registry, then steps frames of 1/60 s.
 * The stub notes whether each start asked for demo mode. The tests check which keys start a game,
 * the start cooldown, the idle count that leads to the demo, dropped and slowed frames, the
 * heartbeat, key-listener lifetime, reading of the stored best score, and the pure functions
 * behind texts, logo, orbiters and the attract cycle's score tables.
 */
#include "game/core/registry_keys.h"
#include "game/core/sound_player.h"
#include "game/front/title_scene.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/image_object.h"
#include "platform/surface/surface.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

// One-shot sounds are appended in call order; the held UFO sound is a silent object and both intro
// calls do nothing, so only play() leaves anything to count.
class CountingSoundPlayer final : public SoundPlayer
{
public:
    std::vector<Sound> played;
    void play(Sound sound) override { played.push_back(sound); }
    std::unique_ptr<HeldSound> playUfoFlying() override { return std::make_unique<SilentHeldSound>(); }
    void playIntro() override { }
    void stopIntro() override { }
    int count(Sound sound) const
    {
        int n = 0;
        // The bool comparison adds 1 for each match and 0 otherwise.
        for (Sound s : played)
            n += s == sound;
        return n;
    }
};

// Stands in for the game, writing down how it was started.
class StubGameScene final : public Scene
{
public:
    StubGameScene()
        : Scene("GameScene")
    {
    }
    std::vector<bool> startsAsDemo;
    // Each init appends one entry, so the size counts how many times the game was started and each
    // value says whether that start's data had "demo" set.
    void init(const Values& data) override { startsAsDemo.push_back(data.isTrue("demo")); }
};

// One 60 Hz frame in milliseconds, about 16.667.
constexpr double kFrameMs = 1000.0 / 60.0;

class TitleSceneTest : public testing::Test
{
protected:
    ManualClock clock;
    SeededRandom random { 7 };
    MemoryKeyValueStore store;
    CountingSoundPlayer sounds;
    Surface surface { 768, 672, clock, random, store };
    TitleScene* title = nullptr;
    StubGameScene* game = nullptr;

    void SetUp() override
    {
        // The cast back to the concrete type is what lets the tests read the title's own fields.
        title = static_cast<TitleScene*>(&surface.addScene(std::make_unique<TitleScene>()));
        game = static_cast<StubGameScene*>(&surface.addScene(std::make_unique<StubGameScene>()));
        // The title's sounds reach the counting player through this registry entry, set before any
        // frame runs.
        surface.registry().set(kSoundEngineKey, static_cast<SoundPlayer*>(&sounds));
    }

    void frame(double ms = kFrameMs)
    {
        // The clock moves first, so anything the refresh reads from it already sees the new time.
        clock.advance(ms);
        surface.refresh(ms);
    }
    // Runs frames until the title's own time has reached t (s), or the title has gone.
    void runUntil(double t)
    {
        // Stops before a frame that would take title time past t; the 1e-9 absorbs rounding in the
        // summed frame times, so runUntil(1) lands on 60 frames instead of stopping at 59.
        while (onTitle() && title->_time + kFrameMs / 1000 <= t + 1e-9)
            frame();
    }
    bool onTitle() const { return surface.currentScene() == title; }
    void press(int code)
    {
        // Down and up arrive with no refresh between them; tests that need a held key call keyDown
        // alone.
        surface.keyDown(code);
        surface.keyUp(code);
    }
};

// ---- Keys ----

struct KeyCase
{
    // Label that test::CaseName turns into the case's name.
    const char* name;
    int code;
    // Whether this key alone should start a game.
    bool starts;
};

class TitleStartKey : public TitleSceneTest, public testing::WithParamInterface<KeyCase>
{
};

// The idle count starts at 3.5 s of title time, so at 6 s it holds about 2.5. A starting key
// leaves the title with one non-demo start and one Select sound; any other key keeps the title but
// resets the idle count, which then holds only the two frames run since the press.
TEST_P(TitleStartKey, OnlySpaceAndEnterStartEveryKeyResetsTheIdleCount)
{
    const KeyCase& c = GetParam();
    frame();
    runUntil(6);
    ASSERT_GT(title->_idleTimer, 2);
    press(c.code);
    // Two frames: the start is asked for in the first and the game scene is entered in the second.
    frame();
    frame();
    if (c.starts) {
        EXPECT_FALSE(onTitle());
        ASSERT_EQ(game->startsAsDemo.size(), 1u);
        EXPECT_FALSE(game->startsAsDemo[0]);
        EXPECT_EQ(sounds.count(Sound::Select), 1);
    } else {
        EXPECT_TRUE(onTitle());
        EXPECT_FALSE(title->_started);
        // Zero after the press, plus two frames of 1/60 s.
        EXPECT_NEAR(title->_idleTimer, 2 * kFrameMs / 1000, 1e-9);
        EXPECT_EQ(sounds.count(Sound::Select), 0);
    }
}

// Space, Enter and Z start a game; P, the four arrows, NumpadEnter, Shift, Escape and Unidentified
// do not.
INSTANTIATE_TEST_SUITE_P(Title, TitleStartKey,
    testing::Values(KeyCase { "Space", KeyCode::Space, true }, KeyCase { "Enter", KeyCode::Enter, true },
        KeyCase { "Z", KeyCode::Z, true }, KeyCase { "P", KeyCode::P, false }, KeyCase { "Left", KeyCode::Left, false },
        KeyCase { "Right", KeyCode::Right, false }, KeyCase { "Up", KeyCode::Up, false },
        KeyCase { "Down", KeyCode::Down, false }, KeyCase { "NumpadEnter", KeyCode::NumpadEnter, false },
        KeyCase { "Shift", KeyCode::Shift, false }, KeyCase { "Escape", KeyCode::Escape, false },
        KeyCase { "Unidentified", KeyCode::Unidentified, false }),
    test::CaseName {});

// ---- Start cooldown ----

struct CooldownCase
{
    const char* name;
    double pressAt; // s of title time
    bool held; // still down at the end
    bool autoRepeat; // the held key repeats after the cooldown
    bool starts;
};

class TitleCooldown : public TitleSceneTest, public testing::WithParamInterface<CooldownCase>
{
};

TEST_P(TitleCooldown, AStartInTheFirstThreeTenthsIsDropped)
{
    const CooldownCase& c = GetParam();
    frame();
    runUntil(c.pressAt);
    surface.keyDown(KeyCode::Space);
    if (!c.held)
        surface.keyUp(KeyCode::Space);
    runUntil(0.5);
    if (c.autoRepeat)
        surface.keyDown(KeyCode::Space, true);
    runUntil(1.0);
    // By 1 s any accepted start has had many frames to take effect.
    EXPECT_EQ(!onTitle(), c.starts);
    EXPECT_EQ(game->startsAsDemo.size(), c.starts ? 1u : 0u);
}

// runUntil rounds down to whole frames: 0.27 gives 16 frames (about 0.267 s) and 0.31 gives 18
// (0.3 s), so these two cases fall on either side of the cooldown's end.
INSTANTIATE_TEST_SUITE_P(Title, TitleCooldown,
    testing::Values(CooldownCase { "At0Point1", 0.1, false, false, false },
        CooldownCase { "At0Point1Held", 0.1, true, false, false },
        CooldownCase { "HeldAndRepeatingAfterwards", 0.1, true, true, false },
        CooldownCase { "JustBeforeTheEnd", 0.27, false, false, false },
        CooldownCase { "JustAfterTheEnd", 0.31, false, false, true },
        CooldownCase { "At0Point5", 0.45, false, false, true }),
    test::CaseName {});

// Two starting keys in one gap between frames: the next frame marks the title started and plays
// Select once, and the game is entered only on the frame after, with a single non-demo start.
TEST_F(TitleSceneTest, AKeyAfterTheCooldownStartsAtTheNextFrameAndOnlyOnce)
{
    frame();
    runUntil(1);
    press(KeyCode::Enter);
    press(KeyCode::Space);
    frame();
    EXPECT_TRUE(title->_started);
    EXPECT_EQ(sounds.count(Sound::Select), 1);
    frame(); // the game starts here
    EXPECT_FALSE(onTitle());
    EXPECT_EQ(game->startsAsDemo, std::vector<bool> { false });
}

// ---- Idle count and attract mode ----

struct IdleCase
{
    const char* name;
    std::optional<double> keyAt; // s of title time
    double stillTitleAt; // s
    double demoBy; // s
};

class TitleIdle : public TitleSceneTest, public testing::WithParamInterface<IdleCase>
{
};

// Left alone, idle counting begins at 3.5 s, so the demo is launched at 3.5 + 8 = 11.5 s. A key
// before 3.5 s leaves that unchanged, while a key at 10 s resets the count and the demo comes at
// 10 + 8 = 18 s. Each case brackets its moment by 0.05 s on either side.
TEST_P(TitleIdle, TheDemoStartsAfterEightIdleSecondsCountedFromThreeAndAHalf)
{
    const IdleCase& c = GetParam();
    frame();
    if (c.keyAt) {
        runUntil(*c.keyAt);
        press('A'); // a key the game has no use for counts as much as any
    }
    runUntil(c.stillTitleAt);
    ASSERT_TRUE(onTitle());
    EXPECT_FALSE(title->_demoLaunched);
    runUntil(c.demoBy);
    // One more frame is needed because the launch asked for in the last title frame is carried out
    // at the next refresh.
    frame(); // the start asked for in the last title frame happens here
    EXPECT_FALSE(onTitle());
    EXPECT_EQ(game->startsAsDemo, std::vector<bool> { true });
}

INSTANTIATE_TEST_SUITE_P(Title, TitleIdle,
    testing::Values(IdleCase { "LeftAlone", std::nullopt, 11.45, 11.55 },
        IdleCase { "KeyAt2DoesNotDelay", 2.0, 11.45, 11.55 }, IdleCase { "KeyAt10DelaysTo18", 10.0, 17.95, 18.05 }),
    test::CaseName {});

// A 5000 ms frame after ordinary ones adds nothing to title time, so only the 201 ordinary frames
// count: 201 / 60 = 3.35 s.
TEST_F(TitleSceneTest, DroppedFramesDoNotCountTowardsTheDemo)
{
    frame();
    // Each long frame alone, between ordinary ones: every one of them dropped.
    for (int i = 0; i < 200; ++i) {
        frame(5000);
        frame();
    }
    EXPECT_TRUE(onTitle());
    EXPECT_NEAR(title->_time, 201 * kFrameMs / 1000, 1e-9);
}

// Unlike long frames standing alone, a run of them is stepped, so the title advances slowly
// instead of stopping.
TEST_F(TitleSceneTest, OnAMachineTooSlowForTheDisplayTheTitleRunsSlowed)
{
    frame();
    for (int i = 0; i < 50; ++i)
        frame(250);
    EXPECT_TRUE(onTitle());
    // The first long frame is dropped, the others step a tenth of a second each.
    EXPECT_NEAR(title->_time, kFrameMs / 1000 + 49 * 0.1, 1e-9);
}

TEST_F(TitleSceneTest, HeartbeatEveryEightTenthsOfASecond)
{
    frame();
    // 3.9 s takes in the beats near 0.8, 1.6, 2.4 and 3.2 s and stops before the fifth near 4.0 s.
    runUntil(3.9);
    // A beat comes once the timer is past 0.8 s: after 48 or 49 frames of 60 Hz, whichever way the sums round.
    EXPECT_EQ(sounds.count(Sound::TitlePulse), 4);
}

// Once a game starts, the title holds no key listener; starting the title again must reread the
// best score, clear the started flag, restart its clock and register a new listener.
TEST_F(TitleSceneTest, ComingBackMakesEverythingAnewWithOneListener)
{
    frame();
    runUntil(1);
    press(KeyCode::Space);
    frame();
    frame();
    ASSERT_FALSE(onTitle());
    // A listener id of 0 means none is held.
    EXPECT_EQ(title->_onKeyDown, 0u);
    // Written while the game runs, so reading 4200 afterwards shows the title reads the store on
    // each start.
    store.set("zenoblast-highscore", "4200");
    surface.startScene("TitleScene");
    frame();
    ASSERT_TRUE(onTitle());
    EXPECT_FALSE(title->_started);
    EXPECT_EQ(title->_highScore, 4200);
    EXPECT_NEAR(title->_time, kFrameMs / 1000, 1e-9);
    EXPECT_NE(title->_onKeyDown, 0u);
}

// A second create while a listener is still registered replaces it, and the old id is gone from
// the surface, which removePageKeyListener reports by returning false.
TEST_F(TitleSceneTest, AStaleListenerIsRemovedBeforeANewOneIsMade)
{
    frame();
    const ListenerId first = title->_onKeyDown;
    ASSERT_NE(first, 0u);
    title->create(); // as if a run had ended without its shutdown
    EXPECT_NE(title->_onKeyDown, first);
    EXPECT_FALSE(surface.removePageKeyListener(first));
}

// ---- Stored best score ----

struct HighScoreCase
{
    const char* name;
    std::optional<std::string> stored;
    std::optional<long long> expected;
    const char* line; // the high-score text shown, or null
};

class TitleHighScore : public TitleSceneTest, public testing::WithParamInterface<HighScoreCase>
{
};

// The stored text is in place before the first frame, when the title reads it. Leading space and a
// sign are accepted, reading stops at the first non-digit, text without digits or beyond 64 bits
// gives no value, and a missing key gives 0. The HIGH SCORE line appears only for a value above
// zero.
TEST_P(TitleHighScore, ReadsTheLeadingDigitsAndShowsOnlyAPositiveNumber)
{
    const HighScoreCase& c = GetParam();
    if (c.stored)
        store.set("zenoblast-highscore", *c.stored);
    frame();
    EXPECT_EQ(title->_highScore, c.expected);
    std::optional<std::string> shown;
    // At 3.0 s the prompt is dark but the score line is shown, so only the score decides whether
    // this line exists.
    for (const TitleText& text : titleTexts(3.0, title->_highScore))
        if (text.text.rfind("HIGH SCORE", 0) == 0)
            shown = text.text;
    EXPECT_EQ(shown, c.line ? std::optional<std::string>(c.line) : std::nullopt);
}

// A missing key reads as 0 but an empty string as no value; "Large" is 2^53 + 1, which a double
// cannot hold exactly, so the parse must keep a 64-bit integer.
INSTANTIATE_TEST_SUITE_P(Title, TitleHighScore,
    testing::Values(HighScoreCase { "Absent", std::nullopt, 0, nullptr }, HighScoreCase { "Zero", "0", 0, nullptr },
        HighScoreCase { "Empty", "", std::nullopt, nullptr }, HighScoreCase { "Letters", "abc", std::nullopt, nullptr },
        HighScoreCase { "DigitsThenLetters", "12abc", 12, "HIGH SCORE 12" },
        HighScoreCase { "LeadingSpace", " 42", 42, "HIGH SCORE 42" }, HighScoreCase { "Negative", "-7", -7, nullptr },
        HighScoreCase { "Plus", "+5", 5, "HIGH SCORE 5" },
        HighScoreCase { "Large", "9007199254740993", 9007199254740993LL, "HIGH SCORE 9007199254740993" },
        // Beyond any 64-bit score: no number, as the scoring rules read it too.
        HighScoreCase { "Huge", "99999999999999999999999", std::nullopt, nullptr }),
    test::CaseName {});

// ---- Texts, logo and orbiters over time ----

struct TextsCase
{
    const char* name;
    double t; // s
    std::vector<std::string> shown;
};

class TitleTexts : public testing::TestWithParam<TextsCase>
{
};

// titleTexts is pure: nothing up to 2.2 s, after that the score line and the notice stay while the
// PRESS FIRE prompt blinks.
TEST_P(TitleTexts, AppearAfterTwoPointTwoSecondsAndThePromptBlinks)
{
    const TextsCase& c = GetParam();
    std::vector<std::string> shown;
    for (const TitleText& text : titleTexts(c.t, 500))
        shown.push_back(text.text);
    EXPECT_EQ(shown, c.shown);
}

const std::string kNotice(TitleScene::MAKER_NOTICE);

// At 2.6 s sin(9.1) is about 0.32 and at 3.6 s sin(12.6) about 0.03, both above -0.3, so the
// prompt is lit; at 3.0 s sin(10.5) is about -0.88.
INSTANTIATE_TEST_SUITE_P(Title, TitleTexts,
    testing::Values(TextsCase { "Before", 2.2, {} },
        TextsCase { "PromptLit", 2.6, { "PRESS FIRE", "HIGH SCORE 500", kNotice } },
        // sin(3.5 t) <= -0.3 from about 2.78 s to 3.50 s.
        TextsCase { "PromptDark", 3.0, { "HIGH SCORE 500", kNotice } },
        TextsCase { "PromptBack", 3.6, { "PRESS FIRE", "HIGH SCORE 500", kNotice } }),
    test::CaseName {});

struct LogoCase
{
    const char* name;
    double t; // s
    float alpha;
    Color tint;
};

class TitleLogo : public testing::TestWithParam<LogoCase>
{
};

// Alpha is 0 up to 0.3 s, climbs to near 1 by 0.97 s, then rises and falls; the tint moves at each
// sampled time and is compared as an exact Color.
TEST_P(TitleLogo, FadesInBreathesAndDriftsInColour)
{
    const LogoCase& c = GetParam();
    EXPECT_NEAR(titleLogoAlpha(c.t), c.alpha, 1e-6);
    EXPECT_EQ(titleLogoTint(c.t), c.tint);
}

INSTANTIATE_TEST_SUITE_P(Title, TitleLogo,
    testing::Values(LogoCase { "Start", 0, 0, 0x99F8D2 }, LogoCase { "FadeBegins", 0.3, 0, 0xB1EECE },
        LogoCase { "FadingIn", 0.5, 0.292866194f, 0xC0E6CD }, LogoCase { "FadedIn", 0.97, 0.989892252f, 0xE0CDCC },
        LogoCase { "Breathing", 2.0, 0.736479626f, 0xFE90D5 }, LogoCase { "Later", 10, 0.986941788f, 0xFD88D7 }),
    test::CaseName {});

// x 384 is the middle of the 768-wide surface, and the scale draws a 2752-wide image 500 wide.
TEST_F(TitleSceneTest, TheLogoImageFollowsTheTitleClock)
{
    frame();
    runUntil(2.0);
    ASSERT_NE(title->_logo, nullptr);
    const ImageObject& logo = *title->_logo;
    EXPECT_EQ(logo.textureKey, "logo");
    EXPECT_FLOAT_EQ(logo.x, 384);
    EXPECT_FLOAT_EQ(logo.y, 155);
    EXPECT_FLOAT_EQ(logo.scale, 500.0f / 2752.0f);
    EXPECT_EQ(logo.depth, 1);
    EXPECT_EQ(logo.blendMode, BlendMode::Additive);
    // Alpha and tint come from the same pure functions at the title's current time, so the image
    // follows _time.
    EXPECT_NEAR(logo.alpha, titleLogoAlpha(title->_time), 1e-6);
    EXPECT_EQ(logo.tint, titleLogoTint(title->_time));
}

struct OrbiterCase
{
    const char* name;
    // Position in the vector titleOrbiters() returns.
    int index; // in the title's table
    double t; // s
    OrbiterPlacement expected;
};

class TitleOrbiter : public testing::TestWithParam<OrbiterCase>
{
};

// The test turns the table's starting angle by speed times t, as the running scene does, before
// placeOrbiter projects it to a screen position, size and rotation. At t = 0 the first orbiter
// sits at (524, 370) at scale 1.4 and rotation 0.
TEST_P(TitleOrbiter, CirclesInDepthThroughTheProjection)
{
    const OrbiterCase& c = GetParam();
    Orbiter orbiter = titleOrbiters()[static_cast<std::size_t>(c.index)];
    orbiter.angle += orbiter.speed * c.t;
    const OrbiterPlacement at = placeOrbiter(orbiter, c.t);
    EXPECT_NEAR(at.x, c.expected.x, 1e-6);
    EXPECT_NEAR(at.y, c.expected.y, 1e-6);
    EXPECT_NEAR(at.scale, c.expected.scale, 1e-9);
    EXPECT_NEAR(at.rotation, c.expected.rotation, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Title, TitleOrbiter,
    testing::Values(OrbiterCase { "GruntAtStart", 0, 0, { 524, 370, 1.4, 0 } },
        OrbiterCase { "GruntAfterOneSecond", 0, 1, { 505.31354533561, 381.276530306466, 1.347258989657954, 0.225 } },
        // The spinner turns on its own axis at 3 rad/s whatever its angle.
        OrbiterCase { "SpinnerAfterTwoSeconds", 3, 2, { 624.966081717776, 377.376768071974, 1.412693057716256, 6 } },
        OrbiterCase {
            "GuardianAfterTenSeconds", 6, 10, { 541.068919119402, 397.547077353492, 1.31509478699923, 0.4 } }),
    test::CaseName {});

// Seven orbiters: the first three on radius 140 turning at +0.45, the other four on radius 240 at
// -0.3, the opposite way; only index 3 spins and each has a model.
TEST(TitleOrbiters, TwoRingsTurningOppositeWays)
{
    const std::vector<Orbiter> orbiters = titleOrbiters();
    ASSERT_EQ(orbiters.size(), 7u);
    for (std::size_t i = 0; i < orbiters.size(); ++i) {
        EXPECT_FALSE(orbiters[i].model.empty()) << i;
        EXPECT_EQ(orbiters[i].radius, i < 3 ? 140 : 240) << i;
        EXPECT_EQ(orbiters[i].speed, i < 3 ? 0.45 : -0.3) << i;
        EXPECT_EQ(orbiters[i].spin, i == 3) << i;
    }
}

// ---- The attract cycle's tables ----

struct TablesCase
{
    const char* name;
    bool localRows; // this machine's table has a row
    std::optional<std::vector<ScoreRow>> world; // none: no scores server
    // The table showing 4, 12 and 18 s after the title starts (before the demo it starts when left alone): "local",
    // "world" or "".
    const char* shown[3];
};

class TitleTables : public TitleSceneTest, public testing::WithParamInterface<TablesCase>
{
};

// With the scores start data, the title shows the local table first when it has rows, then the
// world table when there is one with rows, then nothing; with no local rows the world table comes
// first.
TEST_P(TitleTables, TheLocalTableThenTheWorldsWhenThereIsOne)
{
    const TablesCase& c = GetParam();
    // One local row, stored as JSON under SCORE_TABLE_KEY.
    if (c.localRows)
        store.set(SCORE_TABLE_KEY, R"({"rows":[{"name":"ABC","score":100,"wave":2,"date":""}]})");
    if (c.world)
        surface.registry().set(kWorldTableKey, std::make_shared<const std::vector<ScoreRow>>(*c.world));
    Values data;
    // Without this flag the state dump shows showingScores false, as in DumpsItsState.
    data.set("scores", true);
    surface.startScene("TitleScene", std::move(data));
    for (int i = 0; i < 3; ++i) {
        // 240, then 480, then 360 frames of 1/60 s bring the title to 4, 12 and 18 s.
        for (int f = 0; f < (i == 0 ? 240 : i == 1 ? 480 : 360); ++f)
            frame();
        ASSERT_TRUE(onTitle());
        JsonWriter json;
        json.beginObject();
        title->writeState(json);
        json.endObject();
        // Only the showingTable member of writeState's output is checked.
        EXPECT_NE(json.str().find("\"showingTable\":\"" + std::string(c.shown[i]) + "\""), std::string::npos)
            << "at "
            << (i == 0          ? 4
                       : i == 1 ? 12
                                : 18)
            << " s: " << json.str();
    }
}

const std::vector<ScoreRow> kWorldRows { { "XY.", 900, 5, "2027-01-01" } };

INSTANTIATE_TEST_SUITE_P(Tables, TitleTables,
    testing::Values(TablesCase { "LocalThenWorld", true, kWorldRows, { "local", "world", "" } },
        TablesCase { "NoServer", true, std::nullopt, { "local", "", "" } },
        TablesCase { "ServerWithoutRows", true, std::vector<ScoreRow> {}, { "local", "", "" } },
        TablesCase { "WorldAlone", false, kWorldRows, { "world", "", "" } }),
    test::CaseName());

// With "abc" stored the best score is null, and after one frame every other field still has its
// starting value. Only the prefix "time":0 is compared, because the digits after it depend on how
// the writer formats 1/60.
TEST_F(TitleSceneTest, DumpsItsState)
{
    store.set("zenoblast-highscore", "abc");
    frame();
    JsonWriter json;
    json.beginObject();
    title->writeState(json);
    json.endObject();
    EXPECT_EQ(json.str().substr(0, 18), "{\"title\":{\"time\":0");
    EXPECT_NE(json.str().find("\"idleTimer\":0,\"started\":false,\"demoLaunched\":false,\"highScore\":null,"
                              "\"scoreTable\":[],\"showingScores\":false,\"showingTable\":\"\",\"worldTable\":null}"),
        std::string::npos)
        << json.str();
}

} // namespace
} // namespace zb
