// Gamepads through SDL's virtual joysticks: real SDL events, from a controller SDL believes is plugged in, reach a
// real game page as the keys it already knows.

#include "game/host/startup.h"
#include "game/play/game_scene.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/pad/sdl_gamepads.h"
#include "platform/store/key_value_store.h"
#include "tests/support/case_name.h"
#include "tests/support/game_scene_test_api.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zb {
namespace {

// One frame at 60 Hz, about 16.67 ms. The clock and the host's refresh advance by the same amount,
// so game time and the clock stay together.
constexpr double FRAME_MS = 1000.0 / 60.0;

// A controller that exists only in SDL's memory, with the standard layout.
class VirtualPad
{
public:
    // Attaches a virtual joystick typed as a game controller, with as many axes and buttons as
    // SDL's standard controller enums. EXPECT is used instead of ASSERT because a constructor
    // cannot return out of the test.
    VirtualPad()
    {
        SDL_VirtualJoystickDesc desc;
        // Zeroes every descriptor field this constructor does not set.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        // The returned value is a device index, valid only until pads are added or removed, which
        // is why the instance id is kept for the detach.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(index);
        EXPECT_NE(m_joystick, nullptr) << SDL_GetError();
        m_id = SDL_JoystickInstanceID(m_joystick);
    }
    // Unplugs on destruction, so a pad that leaves scope is detached from SDL.
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void button(SDL_GameControllerButton button, bool down)
    {
        // The controller button enum value is passed directly as the joystick button index.
        SDL_JoystickSetVirtualButton(m_joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    // value spans the Sint16 range, -32768 to 32767.
    void axis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(m_joystick, axis, value); }

    void unplug()
    {
        // This early return lets an explicit unplug() and the destructor both run without closing
        // or detaching twice.
        if (!m_joystick)
            return;
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        // Device indices move as pads come and go; the instance id does not.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == m_id)
                SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick* m_joystick = nullptr;
    SDL_JoystickID m_id = -1;
};

// Builds a GameHost on a manual clock, a seeded random source, an in-memory store and a null audio
// output. It then opens SdlGamepads on the host's pads and polls them from inside each host
// refresh.
class PadGame : public testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<GameHost>(clock, random, store, audio, output, StartupOptions {});
        std::string error;
        pads = SdlGamepads::open(host->pads(), &error);
        // Stops the test early when SDL cannot open gamepads, with SDL's reason attached.
        ASSERT_TRUE(pads) << error;
        // Polling runs inside each host->refresh, so SDL events reach PadKeys once per frame.
        host->setInputPoll([this] { pads->poll(); });
    }

    // Destroys the virtual pad before the SdlGamepads it was reported to.
    void TearDown() override
    {
        pad.reset();
        pads.reset();
    }

    // One frame lets the poll see the attach, after which exactly one pad must be connected.
    void plugIn()
    {
        pad = std::make_unique<VirtualPad>();
        frames(1);
        ASSERT_EQ(pads->connected(), 1u);
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.advance(FRAME_MS);
            host->refresh(FRAME_MS);
        }
    }

    // The demo flag goes to the scene in its start data. One frame follows so the scene actually
    // starts.
    void startScene(const char* key, bool demo = false)
    {
        Values data;
        data.set("demo", demo);
        host->surface().startScene(key, std::move(data));
        frames(1);
    }

    std::string scene() { return host->surface().currentScene()->key(); }
    GameSceneTestApi game() { return GameSceneTestApi(static_cast<GameScene&>(*host->surface().scene("GameScene"))); }
    // Reads whether the surface's keyboard has this key down.
    bool held(int code) { return host->surface().keyboard().addKey(code).isDown(); }

    // These are declared before host, so they exist before the host is built from them in SetUp
    // and outlive it.
    ManualClock clock;
    SeededRandom random { 11 };
    MemoryKeyValueStore store;
    AudioGraph audio;
    NullAudioOutput output;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<SdlGamepads> pads;
    std::unique_ptr<VirtualPad> pad;
};

struct SteerCase
{
    std::string name;
    bool stick; // else the d-pad
    // 30000 of 32767 is about 0.92 of full travel, well past the 0.45 press travel.
    int direction; // -1 left, +1 right; for the stick the travel is 30000 of 32767
    int moved; // the sign of the fighter's move
};

void PrintTo(const SteerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PadSteering : public PadGame, public testing::WithParamInterface<SteerCase>
{
};

TEST_P(PadSteering, MovesTheFighter)
{
    const SteerCase& c = GetParam();
    plugIn();
    startScene("GameScene");
    const double x0 = game().player.x;
    if (c.stick)
        pad->axis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(c.direction * 30000));
    else
        pad->button(c.direction < 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    frames(20);
    const double moved = game().player.x - x0;
    // Movement within ±1 px counts as 0. For example, moved = -37 gives 0 - 1 = -1.
    EXPECT_EQ((moved > 1) - (moved < -1), c.moved) << "moved " << moved;
}

INSTANTIATE_TEST_SUITE_P(Pads, PadSteering,
    testing::Values(SteerCase { "dpad_left", false, -1, -1 }, SteerCase { "dpad_right", false, 1, 1 },
        SteerCase { "stick_left", true, -1, -1 }, SteerCase { "stick_right", true, 1, 1 }),
    test::CaseName());

TEST_F(PadGame, AStickInsideItsDeadZoneLeavesTheFighterWhereItIs)
{
    plugIn();
    startScene("GameScene");
    const double x0 = game().player.x;
    // -12000 of 32767 is about -0.37, short of the 0.45 travel needed to press.
    pad->axis(SDL_CONTROLLER_AXIS_LEFTX, -12000);
    frames(20);
    EXPECT_EQ(game().player.x, x0);
}

TEST_F(PadGame, SouthAndWestFire)
{
    plugIn();
    startScene("GameScene");
    frames(5);
    // A and X are the South and West buttons, which PadKeys maps to Space and Z.
    for (const SDL_GameControllerButton button : { SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X }) {
        const int before = game()._stats.shotsFired;
        pad->button(button, true);
        // One frame lets the poll carry the press to the game before the release.
        frames(1);
        pad->button(button, false);
        frames(40); // the shot leaves the field, so the next one is allowed
        EXPECT_EQ(game()._stats.shotsFired, before + 1) << SDL_GameControllerGetStringForButton(button);
    }
}

// Diverted, as while a replay plays, a real pad's buttons (B and Back among them) reach the host as buttons and
// hold no key.
TEST_F(PadGame, DivertedButtonsReachTheHostAndHoldNoKey)
{
    plugIn();
    startScene("GameScene");
    std::vector<PadButton> heard;
    // The sink keeps only button-downs, so heard is the list of presses in order.
    host->pads().divert([&heard](PadButton button, bool down) {
        if (down)
            heard.push_back(button);
    });
    for (const SDL_GameControllerButton button : { SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
             SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_DPAD_RIGHT }) {
        pad->button(button, true);
        frames(1);
        for (const int code : { KeyCode::Space, KeyCode::Pause, KeyCode::Enter, KeyCode::Escape, KeyCode::Right })
            EXPECT_FALSE(held(code)) << SDL_GameControllerGetStringForButton(button) << " held key " << code;
        pad->button(button, false);
        frames(1);
    }
    // B arrives as East and Back as Back, even though neither plays a key when the pads are not
    // diverted.
    EXPECT_EQ(heard,
        (std::vector<PadButton> {
            PadButton::South, PadButton::East, PadButton::Back, PadButton::Start, PadButton::DpadRight }));
}

TEST_F(PadGame, StartOnTheTitleStartsARealGame)
{
    plugIn();
    frames(30); // past the title's start cooldown
    ASSERT_EQ(scene(), "TitleScene");
    pad->button(SDL_CONTROLLER_BUTTON_START, true);
    // Start stays down for two frames before the release, and the test expects only one action,
    // the game start, from that press.
    frames(2);
    pad->button(SDL_CONTROLLER_BUTTON_START, false);
    frames(1);
    ASSERT_EQ(scene(), "GameScene");
    EXPECT_FALSE(game()._demoMode);
    EXPECT_FALSE(game().isPaused()) << "the Start that began the game must not also pause it";
}

TEST_F(PadGame, StartInAGamePausesAndResumes)
{
    plugIn();
    startScene("GameScene");
    // Each full press and release toggles the pause: on, off, then on again.
    for (const bool paused : { true, false, true }) {
        pad->button(SDL_CONTROLLER_BUTTON_START, true);
        frames(1);
        pad->button(SDL_CONTROLLER_BUTTON_START, false);
        frames(1);
        EXPECT_EQ(game().isPaused(), paused);
    }
}

// Start is a start key: in the demo it starts a real game at once.
TEST_F(PadGame, StartInADemoStartsARealGame)
{
    plugIn();
    startScene("GameScene", true);
    pad->button(SDL_CONTROLLER_BUTTON_START, true);
    frames(3);
    EXPECT_EQ(scene(), "GameScene");
    EXPECT_FALSE(game().isDemo());
}

TEST_F(PadGame, APadUnpluggedWhileADirectionIsHeldLetsGoOfIt)
{
    plugIn();
    startScene("GameScene");
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    frames(5);
    ASSERT_TRUE(held(KeyCode::Left));
    // Unplugged by hand here; the destructor later returns early because the joystick is already
    // closed.
    pad->unplug();
    frames(1);
    EXPECT_EQ(pads->connected(), 0u);
    EXPECT_FALSE(held(KeyCode::Left));
    const double x = game().player.x;
    // Ten more frames must leave the fighter where it stopped.
    frames(10);
    EXPECT_EQ(game().player.x, x) << "the fighter still steers after the pad is gone";
}

TEST_F(PadGame, PadsPluggedInDuringTheGameShareTheKeys)
{
    plugIn();
    startScene("GameScene");
    // The second pad is destroyed at the end of this test, which unplugs it before TearDown runs.
    VirtualPad second;
    frames(1);
    ASSERT_EQ(pads->connected(), 2u);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    // Full right travel on the second pad, so both pads now hold Right.
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frames(1);
    pad->unplug();
    frames(1);
    EXPECT_TRUE(held(KeyCode::Right)) << "the second pad still holds it";
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    frames(1);
    EXPECT_FALSE(held(KeyCode::Right));
}

// A window in full screen, as the desktop shell's would be: Escape there leaves full screen.
class FullScreenWindow final : public ShellWindow
{
public:
    // setFullScreen records into fullScreen, so the test can see whether anything took the window
    // out of full screen.
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override { fullScreen = on; }
    DisplaySize viewport() const override { return { 1440, 900 }; }
    bool fullScreen = true;
};

// In full screen a pad's Start pauses and resumes the game and never takes the window out of full screen.
TEST(PadFullScreen, StartPausesAndResumesAndFullScreenStays)
{
    ManualClock clock;
    SeededRandom random { 11 };
    MemoryKeyValueStore store;
    AudioGraph audio;
    NullAudioOutput output;
    ShellBridge bridge;
    FullScreenWindow window;
    // Unlike PadGame, this host gets the shell bridge and the full-screen window through its
    // startup options.
    GameHost host(clock, random, store, audio, output, StartupOptions { false, &bridge, &window });
    std::string error;
    const std::unique_ptr<SdlGamepads> pads = SdlGamepads::open(host.pads(), &error);
    ASSERT_TRUE(pads) << error;
    host.setInputPoll([&pads] { pads->poll(); });
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(FRAME_MS);
            host.refresh(FRAME_MS);
        }
    };
    // The assertion confirms full screen before any pad input, so a later change could only come
    // from Start.
    host.overlayReady(nullptr);
    host.shellLink()->windowResized();
    ASSERT_TRUE(host.shellLink()->fullScreen()->isFullScreen());
    VirtualPad pad;
    Values data;
    data.set("demo", false);
    host.surface().startScene("GameScene", std::move(data));
    frames(5);
    auto& game = static_cast<GameScene&>(*host.surface().scene("GameScene"));
    // Two rounds: the first press must pause and the second resume, with full screen kept after
    // each.
    for (const bool paused : { true, false }) {
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
        frames(2);
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        frames(2);
        EXPECT_EQ(game.isPaused(), paused);
        EXPECT_TRUE(window.fullScreen) << "Start left full screen";
    }
}

} // namespace
} // namespace zb
