/*
 * Drives Surface's scene lifecycle through ProbeScene, which appends each lifecycle call to a
 * shared log so the tests can check the order of start, shutdown and restart. A start request is
 * queued and carried out at the next refresh. First come the old run's shutdown handlers and
 * shutdown(), then the new scene's init with the passed data, preload and create, then update.
 * Layers, texts, timers, key listeners and shutdown handlers made during a run end with that run,
 * while page key listeners and held keys stay with the surface. Other tests cover draw order by
 * depth, the first-in-line key filter and shutdown when the surface is destroyed.
 */
#include "platform/surface/surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zb {
namespace {

using testing::ElementsAre;

// A scene that writes down what the surface does to it, and owns one of everything a scene can own.
class ProbeScene final : public Scene
{
public:
    // The log is held by reference and must outlive the scene, since shutdown still writes to it.
    ProbeScene(std::string key, std::vector<std::string>& log)
        : Scene(std::move(key))
        , m_log(log)
    {
    }

    void init(const Values& data) override
    {
        // isTrue is false when the key is absent or holds a non-bool, so a start without data
        // gives demo=false.
        demo = data.isTrue("demo");
        // Counters reset here so a restarted run starts from zero.
        updates = 0;
        escapes = 0;
        note("init demo=" + std::string(demo ? "true" : "false"));
    }
    void preload() override { note("preload"); }
    void create() override
    {
        note("create");
        // create registers one object of each per-run kind, so later tests can check they all
        // vanish with the run.
        layer = &addGraphics();
        layer->setDepth(5);
        text = &addText(10, 20, "SCORE 0");
        // Due 1000 ms after create, on the surface's clock.
        time().delayedCall(1000, [this] { note("timer"); });
        keyboard().onKeyDown([this](int code, bool) {
            if (code == KeyCode::Escape)
                ++escapes;
        });
        onShutdown([this] { note("shutdown handler"); });
    }
    void update(double, double) override { ++updates; }
    void shutdown() override { note("shutdown"); }

    bool demo = false;
    int updates = 0;
    int escapes = 0;
    GraphicsLayer* layer = nullptr;
    TextObject* text = nullptr;

private:
    // Prefixes the scene key so entries from the two scenes can be told apart.
    void note(const std::string& what) { m_log.push_back(key() + " " + what); }

    std::vector<std::string>& m_log;
};

class SurfaceTest : public testing::Test
{
protected:
    // Title is added first, so it is the scene that starts by itself at the first refresh.
    SurfaceTest()
    {
        // addScene returns the stored scene as a Scene&; it is the ProbeScene just made, hence the
        // downcast.
        title = static_cast<ProbeScene*>(&surface.addScene(std::make_unique<ProbeScene>("TitleScene", log)));
        game = static_cast<ProbeScene*>(&surface.addScene(std::make_unique<ProbeScene>("GameScene", log)));
    }

    // Advances the clock before refreshing, because timers follow the clock while update gets the
    // value passed to refresh.
    void frame(double ms = 16)
    {
        clock.advance(ms);
        surface.refresh(ms);
    }

    // Declared before surface so it is destroyed after it; the surface's destructor shuts the
    // running scene down, which still writes here.
    std::vector<std::string> log;
    ManualClock clock;
    SeededRandom random { 7 };
    MemoryKeyValueStore store;
    Surface surface { 768, 672, clock, random, store };
    ProbeScene* title = nullptr;
    ProbeScene* game = nullptr;
};

TEST_F(SurfaceTest, FirstSceneStartsByItselfAtTheFirstRefresh)
{
    // No scene runs until the first refresh.
    EXPECT_EQ(surface.currentScene(), nullptr);
    frame();
    EXPECT_EQ(surface.currentScene(), title);
    EXPECT_THAT(log, ElementsAre("TitleScene init demo=false", "TitleScene preload", "TitleScene create"));
    EXPECT_EQ(title->updates, 1);
}

TEST_F(SurfaceTest, StartAskedBeforeTheFirstRefreshReplacesTheFirstScene)
{
    surface.startScene("GameScene", { { "demo", true } });
    frame();
    EXPECT_EQ(surface.currentScene(), game);
    EXPECT_TRUE(game->demo);
    // Title never ran: no lifecycle calls and no update.
    EXPECT_EQ(title->updates, 0);
}

TEST_F(SurfaceTest, StartShutsTheOldSceneDownBeforeTheNewOneSeesItsData)
{
    frame();
    log.clear();
    title->startScene("GameScene", { { "demo", true } });
    EXPECT_EQ(surface.currentScene(), title); // queued, not done at once
    frame();
    EXPECT_THAT(log,
        ElementsAre("TitleScene shutdown handler", "TitleScene shutdown", "GameScene init demo=true",
            "GameScene preload", "GameScene create"));
    EXPECT_EQ(surface.currentScene(), game);
    EXPECT_TRUE(game->demo);
    EXPECT_EQ(game->updates, 1);
}

TEST_F(SurfaceTest, OldScenesLayersTextsTimersAndKeyListenersAreGone)
{
    frame();
    surface.startScene("GameScene");
    frame();
    // Only the new scene's own objects remain.
    ASSERT_EQ(surface.layersInDrawOrder().size(), 1u);
    // Both scenes put a layer at depth 5; only the game's remains.
    EXPECT_EQ(surface.layersInDrawOrder()[0], game->layer);
    ASSERT_EQ(surface.textsInDrawOrder().size(), 1u);
    EXPECT_EQ(surface.textsInDrawOrder()[0], game->text);

    log.clear();
    frame(1000);
    EXPECT_THAT(log, ElementsAre("GameScene timer")); // the title's timer was due too, but died with it

    surface.keyDown(KeyCode::Escape);
    // Escape reaches only the game's listener.
    EXPECT_EQ(title->escapes, 0);
    EXPECT_EQ(game->escapes, 1);
}

TEST_F(SurfaceTest, RestartingTheSameSceneRunsItAfresh)
{
    surface.startScene("GameScene", { { "demo", true } });
    frame();
    surface.keyDown(KeyCode::Escape);
    log.clear();
    surface.startScene("GameScene");
    frame();
    EXPECT_THAT(log,
        ElementsAre("GameScene shutdown handler", "GameScene shutdown", "GameScene init demo=false",
            "GameScene preload", "GameScene create"));
    EXPECT_FALSE(game->demo);
    // init reset the counter, and the Escape pressed in the first run is not counted again.
    EXPECT_EQ(game->escapes, 0);
    EXPECT_EQ(surface.layersInDrawOrder().size(), 1u);
    // One key-down listener, not two: the first run's listener went with it.
    surface.keyDown(KeyCode::Escape);
    EXPECT_EQ(game->escapes, 1);
    // Shutdown handlers belong to one run: the next shutdown runs only this run's handler.
    log.clear();
    surface.startScene("TitleScene");
    frame();
    EXPECT_EQ(std::count(log.begin(), log.end(), "GameScene shutdown handler"), 1);
}

TEST_F(SurfaceTest, ALaterStartInTheSameFrameReplacesAnEarlierOne)
{
    frame();
    log.clear();
    surface.startScene("GameScene", { { "demo", true } });
    // The second request replaces the first, so GameScene never sees init and TitleScene restarts
    // without data.
    surface.startScene("TitleScene");
    frame();
    EXPECT_THAT(log,
        ElementsAre("TitleScene shutdown handler", "TitleScene shutdown", "TitleScene init demo=false",
            "TitleScene preload", "TitleScene create"));
}

TEST_F(SurfaceTest, UnknownSceneKeyIsRefused)
{
    frame();
    // startScene returns false for an unknown key and queues nothing, so the title keeps running.
    EXPECT_FALSE(surface.startScene("NoSuchScene"));
    frame();
    EXPECT_EQ(surface.currentScene(), title);
}

TEST_F(SurfaceTest, UpdateGetsAccumulatedTimeAndElapsed)
{
    struct TimeScene final : Scene
    {
        TimeScene()
            : Scene("TimeScene")
        {
        }
        void update(double time, double delta) override { calls.emplace_back(time, delta); }
        std::vector<std::pair<double, double>> calls;
    };
    ManualClock localClock;
    Surface local(768, 672, localClock, random, store);
    auto& scene = static_cast<TimeScene&>(local.addScene(std::make_unique<TimeScene>()));
    local.refresh(16);
    local.refresh(20);
    // time accumulates the values passed to refresh, 16 then 16 + 20 = 36, while delta is each
    // refresh's own value.
    const std::vector<std::pair<double, double>> expected = { { 16, 16 }, { 36, 20 } };
    EXPECT_EQ(scene.calls, expected);
}

TEST_F(SurfaceTest, PressesNobodyTestedAreForgottenAtSceneStartButHeldKeysStayHeld)
{
    frame();
    // Keys added to the surface's keyboard stay registered across the scene change.
    Key& space = surface.keyboard().addKey(KeyCode::Space);
    Key& left = surface.keyboard().addKey(KeyCode::Left);
    surface.keyDown(KeyCode::Space); // the press that starts the game
    surface.keyDown(KeyCode::Left);
    surface.startScene("GameScene");
    frame();
    // The Space press was never tested before the start, so starting the scene drops it.
    EXPECT_FALSE(justDown(space));
    EXPECT_TRUE(left.isDown());
}

TEST_F(SurfaceTest, LayersAreDrawnByDepthThenCreationOrder)
{
    struct LayerScene final : Scene
    {
        LayerScene()
            : Scene("LayerScene")
        {
        }
        void create() override
        {
            a = &addGraphics();
            b = &addGraphics();
            c = &addGraphics();
            hud = &addText(0, 0, "HUD");
            a->setDepth(2);
            b->setDepth(0);
            c->setDepth(2);
            hud->depth = 1;
        }
        GraphicsLayer* a = nullptr;
        GraphicsLayer* b = nullptr;
        GraphicsLayer* c = nullptr;
        TextObject* hud = nullptr;
    };
    Surface local(768, 672, clock, random, store);
    auto& scene = static_cast<LayerScene&>(local.addScene(std::make_unique<LayerScene>()));
    local.refresh(16);
    // b at depth 0 comes first, then a and c, both at depth 2, in creation order.
    const std::vector<const MeshLayer*> expected
        = { static_cast<MeshLayer*>(scene.b), static_cast<MeshLayer*>(scene.a), static_cast<MeshLayer*>(scene.c) };
    EXPECT_EQ(local.layersInDrawOrder(), expected);

    // The display list merges layers and texts by depth, so hud at depth 1 falls between b and a.
    const std::vector<DisplayItem> items = local.displayList();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].layer, expected[0]);
    EXPECT_EQ(items[1].text, scene.hud);
    EXPECT_EQ(items[2].layer, expected[1]);
    EXPECT_EQ(items[3].layer, expected[2]);

    // Depth is read at draw time, so a later setDepth reorders.
    scene.b->setDepth(3);
    EXPECT_EQ(local.layersInDrawOrder().back(), static_cast<MeshLayer*>(scene.b));
}

TEST_F(SurfaceTest, FirstInLineFilterCanStopAKeyFromReachingAnythingElse)
{
    frame();
    std::vector<int> pageSeen;
    surface.addPageKeyListener([&](const KeyEvent& e) {
        if (e.down)
            pageSeen.push_back(e.code);
    });
    bool fullScreen = true;
    // Returning true swallows the key; only Escape is swallowed, and only while fullScreen.
    surface.setFirstInLineKeyFilter([&](const KeyEvent& e) { return fullScreen && e.code == KeyCode::Escape; });
    Key& escape = surface.keyboard().addKey(KeyCode::Escape);

    surface.keyDown(KeyCode::Escape);
    surface.keyDown(KeyCode::Space);
    EXPECT_EQ(title->escapes, 0);
    // A swallowed key reaches no scene listener, Key state or page listener.
    EXPECT_FALSE(escape.isDown());
    EXPECT_FALSE(justDown(escape));
    EXPECT_EQ(pageSeen, std::vector<int> { KeyCode::Space });

    fullScreen = false;
    // With the filter now letting Escape through, the release then the down make a fresh press.
    surface.keyUp(KeyCode::Escape);
    surface.keyDown(KeyCode::Escape);
    EXPECT_EQ(title->escapes, 1);
    EXPECT_TRUE(justDown(escape));
    EXPECT_EQ(pageSeen, (std::vector<int> { KeyCode::Space, KeyCode::Escape }));
}

TEST_F(SurfaceTest, PageListenersLiveAcrossScenesAndMayRemoveThemselves)
{
    frame();
    int unlocks = 0;
    int presses = 0;
    ListenerId unlock = 0;
    // unlock is captured by reference, so the lambda sees the id assigned once addPageKeyListener
    // returns.
    unlock = surface.addPageKeyListener([&](const KeyEvent&) {
        ++unlocks;
        surface.removePageKeyListener(unlock); // removing itself while being called
    });
    surface.addPageKeyListener([&](const KeyEvent& e) { presses += e.down ? 1 : 0; });
    surface.keyDown(KeyCode::Space);
    surface.startScene("GameScene");
    frame();
    surface.keyDown(KeyCode::Enter);
    // unlock ran once and removed itself; presses counted both Space and Enter, across the scene
    // change.
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(presses, 2);
}

TEST_F(SurfaceTest, DestroyingTheSurfaceShutsTheRunningSceneDown)
{
    {
        Surface local(768, 672, clock, random, store);
        local.addScene(std::make_unique<ProbeScene>("Solo", log));
        local.refresh(16);
        log.clear();
    }
    // Leaving the block destroys local, which runs the handler and then shutdown.
    EXPECT_THAT(log, ElementsAre("Solo shutdown handler", "Solo shutdown"));
}

} // namespace
} // namespace zb
