// The game page's own settings and reactions: the stored sound setting and the M key, the pause when the window
// loses focus, and what a pad's Start stands for.

#include "game/host/startup.h"
#include "game/play/game_scene.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/offline_render.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "tests/support/case_name.h"
#include "tests/support/game_scene_test_api.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

// One frame at 60 Hz, about 16.67 ms; `frames()` uses it both to move the clock and as the
// refresh's elapsed time, so the host and the clock stay in step.
constexpr double FRAME_MS = 1000.0 / 60.0;

// Takes the largest absolute sample on either channel over every rendered frame, so all-silent
// audio gives exactly 0 and any sound gives something above it.
float peak(const RenderedAudio& audio)
{
    float p = 0;
    for (std::size_t f = 0; f < audio.frames(); ++f)
        p = std::max({ p, std::abs(audio.left(f)), std::abs(audio.right(f)) });
    return p;
}

// One game page built from its own manual clock, a random source seeded with 5, an in-memory store
// and an audio graph, so each test starts from the same state.
struct Page
{
    ManualClock clock;
    SeededRandom random { 5 };
    MemoryKeyValueStore store;
    AudioGraph audio;
    NullAudioOutput silent;
    OfflineAudioOutput offline; // its owner renders the graph: the test
    std::unique_ptr<GameHost> host;

    explicit Page(std::optional<std::string> storedSound = std::nullopt, bool withSound = false)
    {
        // The setting is written before the host is built, so the host finds it at construction
        // the way it would find a value left by an earlier run.
        if (storedSound)
            store.set(SOUND_KEY, *storedSound);
        // The cast gives both branches of the conditional the common type `AudioOutput&`; the
        // offline output is chosen only when the test means to render and hear the graph.
        AudioOutput& output = withSound ? static_cast<AudioOutput&>(offline) : silent;
        host = std::make_unique<GameHost>(clock, random, store, audio, output, StartupOptions {});
    }

    void frames(int n)
    {
        // Each step moves the clock first and then refreshes with the same 16.67 ms, so three
        // frames put the clock 50 ms further on.
        for (int i = 0; i < n; ++i) {
            clock.advance(FRAME_MS);
            host->refresh(FRAME_MS);
        }
    }

    void press(int code)
    {
        // Down and up with no frame between them, so a key pressed this way is never seen held
        // across a refresh.
        host->surface().keyDown(code);
        host->surface().keyUp(code);
    }

    // A real game or a demo, its first frame run.
    GameScene& startGame(bool demo)
    {
        Values data;
        data.set("demo", demo);
        // The scene is asked for here but run only by the following frame; the cast holds because
        // the scene just started is a `GameScene`.
        host->surface().startScene("GameScene", std::move(data));
        frames(1);
        return static_cast<GameScene&>(*host->surface().currentScene());
    }
};

TEST(GameHost, OnlyAShipsKeyInTheQueryAsksForTheViewer)
{
    // "ships" counts only as a whole key, with or without a leading '?' and with or without a
    // value; keys that merely contain it ("partnerships", "allships", "shipsx") do not count, nor
    // does "ship", nor an empty query.
    const std::pair<std::string_view, bool> cases[] = {
        { "?ships", true },
        { "?stepped&ships", true },
        { "ships=1&stepped", true },
        { "?utm_campaign=partnerships", false },
        { "?view=allships", false },
        { "?shipsx&ship", false },
        { "", false },
    };
    for (const auto& [query, asks] : cases)
        EXPECT_EQ(queryAsksForShips(query), asks) << query;
}

// The keyboard, the pads and a touch zone each hold keys; one letting go must not release what another still holds.
enum class Holder : std::uint8_t { Keyboard, Pad, Touch };

// One pairing of two holders of the Space key; every ordered pair of the three holders appears
// once below.
struct SharedKeyCase
{
    const char* name;
    Holder first; // holds the key throughout
    Holder second; // presses and lets go while the first still holds
};

void PrintTo(const SharedKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharedKey : public testing::TestWithParam<SharedKeyCase>
{
};

TEST_P(SharedKey, StaysHeldWhileAnyHolderHoldsIt)
{
    Page page;
    Surface& surface = page.host->surface();
    Key& space = surface.keyboard().addKey(KeyCode::Space);
    const auto hold = [&](Holder holder, bool down) {
        switch (holder) {
        case Holder::Keyboard:
            down ? surface.keyDown(KeyCode::Space) : surface.keyUp(KeyCode::Space);
            break;
        case Holder::Pad:
            // Pad 1's South button is expected to drive the same Space key that the keyboard and
            // touch paths press.
            page.host->pads().button(1, PadButton::South, down);
            break;
        case Holder::Touch:
            down ? surface.keyDown(KeyCode::Space, false, Surface::KeySource::Touch)
                 : surface.keyUp(KeyCode::Space, Surface::KeySource::Touch);
            break;
        }
    };

    // The second holder presses and lets go while the first still holds, so the key must stay
    // down; only when the first lets go too does it come up.
    hold(GetParam().first, true);
    hold(GetParam().second, true);
    hold(GetParam().second, false);
    EXPECT_TRUE(space.isDown());
    hold(GetParam().first, false);
    EXPECT_FALSE(space.isDown());
}

// The name lambda names each instance after its case, such as `keyboard_holds_pad_taps`.
INSTANTIATE_TEST_SUITE_P(GameHost, SharedKey,
    testing::Values(SharedKeyCase { "keyboard_holds_pad_taps", Holder::Keyboard, Holder::Pad },
        SharedKeyCase { "pad_holds_keyboard_taps", Holder::Pad, Holder::Keyboard },
        SharedKeyCase { "keyboard_holds_touch_taps", Holder::Keyboard, Holder::Touch },
        SharedKeyCase { "touch_holds_keyboard_taps", Holder::Touch, Holder::Keyboard },
        SharedKeyCase { "pad_holds_touch_taps", Holder::Pad, Holder::Touch },
        SharedKeyCase { "touch_holds_pad_taps", Holder::Touch, Holder::Pad }),
    [](const testing::TestParamInfo<SharedKeyCase>& row) { return std::string(row.param.name); });

struct StoredSoundCase
{
    std::string name;
    std::optional<std::string> stored;
    bool on;
};

void PrintTo(const StoredSoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredSound : public testing::TestWithParam<StoredSoundCase>
{
};

TEST_P(StoredSound, DecidesWhetherTheGameStartsMuted)
{
    const StoredSoundCase& c = GetParam();
    Page page(c.stored);
    EXPECT_EQ(page.host->soundOn(), c.on);
    // The host's flag and the audio graph's mute must agree: sound on means the graph is not
    // muted.
    EXPECT_EQ(page.audio.muted(), !c.on);
    EXPECT_EQ(page.store.get(SOUND_KEY), c.stored) << "reading the setting must not write it";
}

INSTANTIATE_TEST_SUITE_P(GameHost, StoredSound,
    testing::Values(StoredSoundCase { "absent", std::nullopt, true }, StoredSoundCase { "on", "on", true },
        StoredSoundCase { "off", "off", false }, StoredSoundCase { "upper_case_is_not_off", "OFF", true },
        StoredSoundCase { "anything_else", "quiet", true }),
    test::CaseName());

TEST(GameHost, TheMKeyTogglesTheSoundStoresItAndTellsTheHost)
{
    Page page;
    std::vector<bool> told;
    // Records every report of a change, in order: the first M gives false, the second M gives
    // true, `setSoundOn(true)` while already on gives nothing, and `setSoundOn(false)` gives
    // false.
    page.host->onSoundChanged = [&told](bool on) { told.push_back(on); };
    page.frames(1);
    page.press(KeyCode::M);
    EXPECT_FALSE(page.host->soundOn());
    EXPECT_TRUE(page.audio.muted());
    EXPECT_EQ(page.store.get(SOUND_KEY), "off");
    // The second argument marks the key-down as a repeat.
    page.host->surface().keyDown(KeyCode::M, true); // auto-repeat of a held M changes nothing
    EXPECT_FALSE(page.host->soundOn());
    page.press(KeyCode::M);
    EXPECT_TRUE(page.host->soundOn());
    EXPECT_FALSE(page.audio.muted());
    EXPECT_EQ(page.store.get(SOUND_KEY), "on");
    page.host->setSoundOn(true); // no change, no news
    page.host->setSoundOn(false);
    EXPECT_EQ(told, (std::vector<bool> { false, true, false }));
}

// A game started muted and unmuted 0.2 s later sounds, once the fade is over, exactly like the same game never
// muted: the intro went on playing unheard instead of waiting.
TEST(GameHost, SoundComesBackInStepWithTheGame)
{
    Page heard(std::nullopt, true), muted("off", true);
    heard.startGame(false);
    muted.startGame(false);
    // The reference covers 0.4 s. The muted page renders 0.2 s, is unmuted, then appends 0.2 s
    // more into `out`, so both buffers end with the same number of frames.
    const RenderedAudio reference = renderOffline(heard.audio, 0.4);
    RenderedAudio out = renderOffline(muted.audio, 0.2);
    EXPECT_EQ(peak(out), 0.0f);
    muted.press(KeyCode::M);
    renderOffline(muted.audio, 0.2, out);
    ASSERT_EQ(out.frames(), reference.frames());
    EXPECT_GT(peak(reference), 0.01f) << "the intro should be playing";
    // The comparison starts at 48000 * 25 / 100 = 12000 frames; earlier frames, where the unmute
    // fade may still run, are not compared.
    for (std::size_t f = 48000 * 25 / 100; f < out.frames(); ++f)
        ASSERT_EQ(out.left(f), reference.left(f)) << "frame " << f;
}

TEST(GameHost, MInADemoNeitherEndsItNorPausesIt)
{
    Page page;
    GameScene& game = page.startGame(true);
    // M is pressed and never released; three frames later the demo still runs unpaused, and only
    // the sound has changed.
    page.host->surface().keyDown(KeyCode::M);
    page.frames(3);
    EXPECT_EQ(page.host->surface().currentScene()->key(), "GameScene");
    EXPECT_FALSE(game.isPaused());
    EXPECT_FALSE(page.host->soundOn());
}

enum class Where { Title, Game, Demo, GameOver };

struct FocusCase
{
    std::string name;
    Where where;
    bool paused; // after the focus is lost
    // Holds a `KeyCode` value.
    int startKey; // what a pad's Start stands for there
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class FocusAndStart : public testing::TestWithParam<FocusCase>
{
};

TEST_P(FocusAndStart, FollowTheGameThatIsRunning)
{
    const FocusCase& c = GetParam();
    Page page;
    page.frames(1);
    GameScene* game = nullptr;
    if (c.where != Where::Title) {
        game = &page.startGame(c.where == Where::Demo);
        // The test API marks the game as over, so the "after game over" case needs no real loss.
        GameSceneTestApi(*game).gameOver = c.where == Where::GameOver;
    }
    // A pad's Start means Pause only in a real game still in play; on the title screen, in a demo
    // and after game over it means Enter.
    EXPECT_EQ(page.host->padStartKey(), c.startKey);
    page.host->pauseForFocusLoss();
    // Two frames give the focus loss time to take effect; on the title screen, with no game, the
    // test only checks that the title stays.
    page.frames(2);
    if (game)
        EXPECT_EQ(game->isPaused(), c.paused);
    else
        EXPECT_EQ(page.host->surface().currentScene()->key(), "TitleScene");
}

INSTANTIATE_TEST_SUITE_P(GameHost, FocusAndStart,
    testing::Values(FocusCase { "title", Where::Title, false, KeyCode::Enter },
        FocusCase { "real_game", Where::Game, true, KeyCode::Pause },
        FocusCase { "demo", Where::Demo, false, KeyCode::Enter },
        FocusCase { "after_game_over", Where::GameOver, false, KeyCode::Enter }),
    test::CaseName());

TEST(GameHost, APauseFromLostFocusStaysUntilThePlayerResumes)
{
    Page page;
    GameScene& game = page.startGame(false);
    page.host->pauseForFocusLoss();
    // A second focus loss must leave the game paused, so the pause does not act as a toggle.
    page.host->pauseForFocusLoss(); // losing the focus twice does not resume
    page.frames(30);
    EXPECT_TRUE(game.isPaused());
    // Escape then one frame resumes the game: after 30 frames with no input it stayed paused, so
    // only the player's key ends it.
    page.press(KeyCode::Escape);
    page.frames(1);
    EXPECT_FALSE(game.isPaused());
}

} // namespace
} // namespace zb
