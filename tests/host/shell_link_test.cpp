// The page's side of the desktop shell: the bridge's contract, the sync sent at wiring and the menu's mode choices.

#include "game/effects/overlay/shader_overlay.h"
#include "game/host/shell_link.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

// An unregistered command gets a failed answer whose error text names the command.
TEST(ShellBridge, AnswersUnknownCommandsWithAnErrorNamingThem)
{
    ShellBridge bridge;
    const BridgeAnswer answer = bridge.invoke("no_such_command");
    EXPECT_FALSE(answer.ok());
    EXPECT_NE(answer.error.find("no_such_command"), std::string::npos);
}

// Listeners are keyed by event name and run in the order they were added; unlisten by id removes
// just that one and reports true.
TEST(ShellBridge, DeliversEventsOnlyToTheirListenersInOrder)
{
    ShellBridge bridge;
    std::vector<std::string> heard;
    bridge.listen("menu-event", [&](const BridgeValue& v) { heard.push_back("a:" + std::get<std::string>(v)); });
    bridge.listen("other", [&](const BridgeValue&) { heard.push_back("other"); });
    const ListenerId second
        = bridge.listen("menu-event", [&](const BridgeValue& v) { heard.push_back("b:" + std::get<std::string>(v)); });
    bridge.emitEvent("menu-event", std::string("display_crt"));
    EXPECT_TRUE(bridge.unlisten(second));
    bridge.emitEvent("menu-event", std::string("display_vector"));
    EXPECT_EQ(heard, (std::vector<std::string> { "a:display_crt", "b:display_crt", "a:display_vector" }));
}

struct ArgumentCase
{
    const char* name;
    std::optional<BridgeValue> mode; // none: the argument is missing
    bool isText;
    const char* problem; // in the error when it is not text
};

class TextArgument : public testing::TestWithParam<ArgumentCase>
{
};

// textArgument returns a pointer to the string in args, or null with error filled in; the error
// names the argument in backticks and says whether it is missing or not text. An empty string
// still counts as text.
TEST_P(TextArgument, IsTextOrAnErrorNamingTheArgument)
{
    const ArgumentCase& c = GetParam();
    BridgeArgs args;
    if (c.mode)
        args.emplace("mode", *c.mode);
    BridgeAnswer error;
    const std::string* text = textArgument(args, "sync_display_mode", "mode", &error);
    EXPECT_EQ(text != nullptr, c.isText);
    if (!c.isText) {
        EXPECT_NE(error.error.find("`mode`"), std::string::npos) << error.error;
        EXPECT_NE(error.error.find(c.problem), std::string::npos) << error.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, TextArgument,
    testing::Values(ArgumentCase { "Text", BridgeValue(std::string("crt")), true, "" },
        ArgumentCase { "EmptyText", BridgeValue(std::string()), true, "" },
        ArgumentCase { "Missing", std::nullopt, false, "missing" },
        ArgumentCase { "Number", BridgeValue(2.0), false, "not text" },
        ArgumentCase { "Null", BridgeValue(nullptr), false, "not text" },
        ArgumentCase { "Boolean", BridgeValue(true), false, "not text" }),
    test::CaseName());

// A window whose state only the test changes: setFullScreen does nothing and the viewport stays
// 1440 by 900.
class StillWindow final : public ShellWindow
{
public:
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool) override { }
    DisplaySize viewport() const override { return { 1440, 900 }; }
    bool fullScreen = false;
};

class ShellLinkFixture : public testing::Test
{
protected:
    // The surface is 768 by 672. The registered sync_display_mode command only records its mode
    // argument, so m_synced lists every sync the link sends.
    ShellLinkFixture()
        : m_surface(768, 672, m_clock, m_random, m_store)
    {
        m_bridge.registerCommand("sync_display_mode", [this](const BridgeArgs& args) {
            m_synced.push_back(std::get<std::string>(args.at("mode")));
            return BridgeAnswer::null();
        });
    }

    // Declared before m_surface, which is built from them.
    ManualClock m_clock;
    SeededRandom m_random { 1 };
    MemoryKeyValueStore m_store;
    Surface m_surface;
    ShellBridge m_bridge;
    StillWindow m_window;
    std::vector<std::string> m_synced;
};

// A second wire() sends no second sync; the mode synced is the one already in the store.
TEST_F(ShellLinkFixture, SyncsTheStoredModeOnceWhenWired)
{
    m_store.set(ShaderOverlay::kStoreKey, "crt");
    ShaderOverlay overlay(m_store);
    DesktopShellLink link(m_surface, m_bridge, m_window);
    EXPECT_TRUE(m_synced.empty()); // nothing before the delayed set-up
    link.wire(&overlay);
    link.wire(&overlay);
    EXPECT_EQ(m_synced, (std::vector<std::string> { "crt" }));
}

TEST_F(ShellLinkFixture, WithoutAnOverlaySyncsTheVectorMode)
{
    DesktopShellLink link(m_surface, m_bridge, m_window);
    link.wire(nullptr);
    EXPECT_EQ(m_synced, (std::vector<std::string> { "vector" }));
    m_bridge.emitEvent(kMenuEvent, std::string("display_crt")); // nothing to switch, nothing breaks
}

struct MenuEventCase
{
    const char* name;
    BridgeValue payload;
    const char* storedAfter; // the stored mode, which starts as "vector"
};

class MenuEvents : public ShellLinkFixture, public testing::WithParamInterface<MenuEventCase>
{
};

// Only the menu ids display_crt and display_vector switch the mode; other ids, a bare mode name
// and a number leave it at "vector".
TEST_P(MenuEvents, SwitchAndStoreTheMode)
{
    const MenuEventCase& c = GetParam();
    m_store.set(ShaderOverlay::kStoreKey, "vector");
    ShaderOverlay overlay(m_store);
    DesktopShellLink link(m_surface, m_bridge, m_window);
    link.wire(&overlay);
    m_bridge.emitEvent(kMenuEvent, c.payload);
    EXPECT_EQ(overlay.getShaderName(), c.storedAfter);
    EXPECT_EQ(m_store.get(ShaderOverlay::kStoreKey), std::optional<std::string>(c.storedAfter));
    EXPECT_EQ(m_synced.size(), 1u) << "a menu choice is never answered with a sync";
}

INSTANTIATE_TEST_SUITE_P(Payloads, MenuEvents,
    testing::Values(MenuEventCase { "Crt", std::string("display_crt"), "crt" },
        MenuEventCase { "Vector", std::string("display_vector"), "vector" },
        MenuEventCase { "OtherId", std::string("full_screen"), "vector" },
        MenuEventCase { "ModeNameInsteadOfId", std::string("crt"), "vector" },
        MenuEventCase { "Number", 2.0, "vector" }),
    test::CaseName());

TEST_F(ShellLinkFixture, FollowsAWindowAlreadyInFullScreenWhenWired)
{
    m_window.fullScreen = true; // started with --fullscreen, before the delayed set-up
    DesktopShellLink link(m_surface, m_bridge, m_window);
    link.windowResized(); // before wiring: ignored
    EXPECT_EQ(link.fullScreen(), nullptr);
    link.wire(nullptr);
    ASSERT_NE(link.fullScreen(), nullptr);
    // 1029 by 900 is the 768 by 672 game scaled to the viewport's full height of 900: 900 × 768 /
    // 672 ≈ 1028.6, rounded to 1029, well under the width of 1440.
    EXPECT_EQ(link.fullScreen()->displaySize(), (DisplaySize { 1029, 900 }));
    EXPECT_TRUE(link.fullScreen()->hint().visible());
}

} // namespace
} // namespace zb
