// The real menu bar's display items, driven the way the page and the player drive them: the sync command from the
// page, and activations from the menu or its shortcuts.

#include "game/host/shell_link.h"
#include "shell/display_menu.h"
#include "shell/menu_bar.h"
#include "tests/shell/qt_environment.h"
#include "tests/support/case_name.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zb {
namespace {

// This registers at static initialization, so gtest sets up test::QtEnvironment before the tests
// that build Qt widgets; the pointer itself is never read, hence maybe_unused.
[[maybe_unused]] testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// These are the same values that the app-description test expects from makeAppDescription, given
// in field order.
const AppDescription kDescription { "Zenoblast", "0.1.0", "Vector-style arcade shooter", "zenoblast",
    "org.zenoblast.zenoblast" };

// The window with its menu bar, the display menu state and the bridge, wired as the program wires them.
class ShellMenuFixture : public testing::Test
{
protected:
    ShellMenuFixture()
    {
        // Each activation is recorded before handleMenuActivation sees it, so tests can compare
        // what was triggered with what the bridge sent; the last callback does nothing.
        m_menu = buildMenuBar(
            m_window, kDescription,
            [this](std::string_view id) {
                m_activated.emplace_back(id);
                handleMenuActivation(id, m_displayMenu.vectorDisplay, m_displayMenu.crtDisplay, m_bridge);
            },
            [] {});
        // The display menu keeps its own copies of the two check-item pointers, taken once the
        // menu bar exists; both the sync command and the handler act through them.
        m_displayMenu.vectorDisplay = m_menu.vectorDisplay;
        m_displayMenu.crtDisplay = m_menu.crtDisplay;
        // The sync command is registered by name so that tests reach it through invoke, as the
        // page does.
        m_bridge.registerCommand(std::string(kSyncDisplayModeCommand),
            [this](const BridgeArgs& args) { return syncDisplayMode(m_displayMenu, args); });
        // Every menu-event payload is kept in order for the tests to read.
        m_bridge.listen(kMenuEvent, [this](const BridgeValue& payload) { m_events.push_back(payload); });
    }

    std::pair<bool, bool> checks() const
    {
        return { m_menu.vectorDisplay->isChecked(), m_menu.crtDisplay->isChecked() };
    }

    // m_window is declared first, so it exists before buildMenuBar runs in the constructor body
    // and is destroyed after the other members.
    QMainWindow m_window;
    ShellMenu m_menu;
    DisplayMenu m_displayMenu;
    ShellBridge m_bridge;
    std::vector<std::string> m_activated;
    std::vector<BridgeValue> m_events;
};

TEST_F(ShellMenuFixture, HasTheThreeMenusWithTheirItemsAndShortcuts)
{
    EXPECT_EQ(m_menu.application->title(), "Zenoblast");
    EXPECT_EQ(m_menu.view->title(), "View");
    EXPECT_EQ(m_menu.window->title(), "Window");

    struct Item
    {
        QAction* action;
        const char* text;
        const char* id;
        QKeySequence shortcut; // the first one
        bool checkable;
    };
    const std::vector<Item> items {
        { m_menu.about, "About Zenoblast", "about", {}, false },
        { m_menu.quit, "Quit", "quit", QKeySequence(Qt::CTRL | Qt::Key_Q), false },
        { m_menu.vectorDisplay, "Vector Display", "display_vector", QKeySequence(Qt::CTRL | Qt::Key_1), true },
        { m_menu.crtDisplay, "CRT Display", "display_crt", QKeySequence(Qt::CTRL | Qt::Key_2), true },
        { m_menu.minimize, "Minimize", "minimize", {}, false },
        { m_menu.fullScreen, "Full Screen", "full_screen", QKeySequence(Qt::Key_F11), false },
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.id);
        ASSERT_NE(item.action, nullptr);
        EXPECT_EQ(item.action->text(), item.text);
        EXPECT_EQ(item.action->objectName(), item.id);
        // QAction::shortcut returns only the first shortcut; an empty QKeySequence means the item
        // has none.
        EXPECT_EQ(item.action->shortcut(), item.shortcut);
        EXPECT_EQ(item.action->isCheckable(), item.checkable);
        EXPECT_FALSE(item.action->isChecked()) << "unchecked until the page's first sync";
        EXPECT_TRUE(item.action->isEnabled());
        // Held by the window too, so the shortcut works with the menu bar hidden in full screen.
        EXPECT_TRUE(m_window.actions().contains(item.action));
    }
    // The View menu holds only the two display items, vector first.
    EXPECT_EQ(m_menu.view->actions(), (QList<QAction*> { m_menu.vectorDisplay, m_menu.crtDisplay }));
}

TEST_F(ShellMenuFixture, AboutNamesTheProgramAndItsVersion)
{
    const QString text = aboutText(kDescription);
    EXPECT_TRUE(text.contains("Zenoblast"));
    EXPECT_TRUE(text.contains("0.1.0"));
}

struct SyncCase
{
    const char* name;
    std::optional<BridgeValue> mode; // none: missing
    std::pair<bool, bool> before; // vector, crt
    std::pair<bool, bool> after;
    bool ok;
};

class SyncDisplayMode : public ShellMenuFixture, public testing::WithParamInterface<SyncCase>
{
};

TEST_P(SyncDisplayMode, ChecksExactlyTheMatchingItem)
{
    const SyncCase& c = GetParam();
    // Both checks are set by hand first, so a case can show a check being cleared as well as set.
    m_menu.vectorDisplay->setChecked(c.before.first);
    m_menu.crtDisplay->setChecked(c.before.second);
    BridgeArgs args;
    if (c.mode)
        args.emplace("mode", *c.mode);
    // invoke runs the registered handler; its answer's ok flag and error text come from
    // syncDisplayMode.
    const BridgeAnswer answer = m_bridge.invoke(kSyncDisplayModeCommand, args);
    EXPECT_EQ(answer.ok(), c.ok) << answer.error;
    if (!c.ok) {
        EXPECT_NE(answer.error.find("`mode`"), std::string::npos) << answer.error;
    }
    EXPECT_EQ(checks(), c.after);
    EXPECT_TRUE(m_events.empty()) << "a sync never sends menu-event";
}

// Only exact lower-case vector or crt checks an item. Any other string, upper case and empty
// included, clears both and still succeeds. A missing or non-string mode fails, names `mode`, and
// leaves both checks as they were.
INSTANTIATE_TEST_SUITE_P(Modes, SyncDisplayMode,
    testing::Values(SyncCase { "Vector", std::string("vector"), { false, false }, { true, false }, true },
        SyncCase { "Crt", std::string("crt"), { true, false }, { false, true }, true },
        SyncCase { "UpperCase", std::string("VECTOR"), { true, false }, { false, false }, true },
        SyncCase { "Empty", std::string(""), { false, true }, { false, false }, true },
        SyncCase { "TrailingSpace", std::string("vector "), { true, false }, { false, false }, true },
        SyncCase { "Missing", std::nullopt, { false, true }, { false, true }, false },
        SyncCase { "Number", 1.0, { true, false }, { true, false }, false }),
    test::CaseName());

struct ActivationCase
{
    const char* name;
    std::vector<std::string> ids; // activated in turn, starting from the vector mode synced
    std::pair<bool, bool> after;
    std::vector<std::string> events;
};

class MenuActivation : public ShellMenuFixture, public testing::WithParamInterface<ActivationCase>
{
};

TEST_P(MenuActivation, ChecksTheChoiceAndTellsThePageEveryTime)
{
    const ActivationCase& c = GetParam();
    // Each case starts with vector checked, as the page's first sync would leave it.
    ASSERT_TRUE(m_bridge.invoke(kSyncDisplayModeCommand, { { "mode", std::string("vector") } }).ok());
    // Triggering the action is what a click or the shortcut does; a check item toggles itself first.
    for (const std::string& id : c.ids)
        m_window.findChild<QAction*>(QString::fromStdString(id))->trigger();
    // In CrtTwice, Qt's own toggle would leave CRT unchecked after the second trigger (on, then
    // off); the expected {false, true} shows that the handler checks the choice again and clears
    // the other.
    EXPECT_EQ(checks(), c.after);
    std::vector<std::string> events;
    for (const BridgeValue& payload : m_events)
        events.push_back(std::get<std::string>(payload));
    EXPECT_EQ(events, c.events);
}

// A display activation sends its id every time, even when nothing changes, while minimize sends no
// menu-event.
INSTANTIATE_TEST_SUITE_P(Choices, MenuActivation,
    testing::Values(ActivationCase { "CrtTwice", { "display_crt", "display_crt" }, { false, true },
                        { "display_crt", "display_crt" } },
        ActivationCase { "VectorWhileChecked", { "display_vector" }, { true, false }, { "display_vector" } },
        ActivationCase { "CrtThenVector", { "display_crt", "display_vector" }, { true, false },
            { "display_crt", "display_vector" } },
        ActivationCase { "MinimizeIsNotADisplayChoice", { "minimize" }, { true, false }, {} }),
    test::CaseName());

TEST(DisplayMenuHandler, IgnoresOtherIds)
{
    ShellBridge bridge;
    int events = 0;
    bridge.listen(kMenuEvent, [&](const BridgeValue&) { ++events; });
    // Plain checkable actions are enough here, because the handler is given only the two item
    // pointers and the bridge.
    QAction vector, crt;
    vector.setCheckable(true);
    crt.setCheckable(true);
    // Matching is exact: upper case, empty and the other menu ids leave both items unchecked and
    // send nothing.
    for (const char* id : { "about", "quit", "full_screen", "DISPLAY_CRT", "" })
        handleMenuActivation(id, &vector, &crt, bridge);
    EXPECT_FALSE(vector.isChecked());
    EXPECT_FALSE(crt.isChecked());
    EXPECT_EQ(events, 0);
}

} // namespace
} // namespace zb
