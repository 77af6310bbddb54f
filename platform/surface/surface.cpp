/*
 * Surface runs one scene at a time. refresh() queues the first scene if none was ever started,
 * performs any pending start, fires due timers, then calls the running scene's update(). A start
 * first shuts the current run down, which removes its handlers, timers, key-down listeners and
 * objects. Key events are tracked per source, so a release is only dispatched once no source still
 * holds the code. The display queries merge the run's layers, texts and images, sorted by depth
 * and then by a creation sequence shared across all three kinds.
 */
#include "platform/surface/surface.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace zb {

Surface::Surface(int width, int height, Clock& clock, Random& random, KeyValueStore& store)
    : m_width(width)
    , m_height(height)
    , m_clock(clock)
    , m_random(random)
    , m_store(store)
{
    assert(width > 0 && height > 0);
}

// The pending start is dropped first so nothing new starts while the surface is being destroyed;
// members are only destroyed after this body, so the shutdown handlers can still use them.
Surface::~Surface()
{
    m_pending.reset();
    shutdownCurrent();
}

Scene& Surface::addScene(std::unique_ptr<Scene> scene)
{
    assert(scene);
    assert(!this->scene(scene->key()) && "scene keys must be unique");
    assert(!scene->m_surface && "a scene belongs to one surface");
    scene->m_surface = this;
    scene->m_time.m_surface = this;
    m_scenes.push_back(std::move(scene));
    return *m_scenes.back();
}

Scene* Surface::scene(std::string_view key)
{
    for (const auto& scene : m_scenes) {
        if (scene->key() == key)
            return scene.get();
    }
    return nullptr;
}

// An unknown key leaves an already queued start untouched. A known key overwrites m_pending, so
// the last valid request before a refresh is the one that runs.
bool Surface::startScene(std::string_view key, Values data)
{
    Scene* target = scene(key);
    if (!target) {
        std::fprintf(stderr, "[SURFACE] no scene with the key \"%.*s\"; start ignored\n", static_cast<int>(key.size()),
            key.data());
        return false;
    }
    m_pending = PendingStart { target, std::move(data) };
    return true;
}

// The first refresh only picks the first scene when no start was queued, so a start asked for
// before it wins. Timers are checked against the clock's nowMs(), which is a separate time base
// from the m_timeMs that update() receives. fireDue only excludes ids issued during its own call,
// so a zero-delay timer made in create() is already eligible in this same refresh.
void Surface::refresh(double elapsedMs)
{
    m_timeMs += elapsedMs;
    if (!m_started && !m_pending && !m_scenes.empty())
        m_pending = PendingStart { m_scenes.front().get(), {} };
    runPendingStart();
    m_timers.fireDue(m_clock.nowMs());
    if (m_current)
        m_current->update(m_timeMs, elapsedMs);
}

void Surface::runPendingStart()
{
    if (!m_pending)
        return;
    // Taken out first: a scene's shutdown or create may itself ask for a start, which then waits for the next
    // refresh instead of being lost or run in the middle of this one.
    PendingStart start = std::move(*m_pending);
    m_pending.reset();
    // The recorder hook runs before shutdownCurrent, while the old scene and its objects still
    // hold their last-frame state.
    if (onSceneStarting)
        onSceneStarting(*start.scene, start.data);
    shutdownCurrent();
    m_keyboard.forgetPresses();
    m_started = true;
    m_current = start.scene;
    m_current->init(start.data);
    m_current->preload();
    m_current->create();
}

void Surface::shutdownCurrent()
{
    if (!m_current)
        return;
    // Moved out so a handler that registers another handler cannot change the list being run.
    std::vector<std::function<void()>> handlers = std::move(m_objects.shutdownHandlers);
    m_objects.shutdownHandlers.clear();
    for (auto& handler : handlers)
        handler();
    m_current->shutdown();
    m_timers.dropOwnedBy(TimerQueue::Owner::Scene);
    m_keyboard.removeSceneListeners();
    // This destroys the run's layers, texts and images, so references returned by
    // addGraphics/addText/addImage dangle from here on. m_nextObjectSequence is not reset and
    // keeps increasing across runs.
    m_objects = SceneObjects {};
    m_current = nullptr;
}

void Surface::keyDown(int code, bool repeat, KeySource source)
{
    // A repeated down from the same source leaves the set unchanged, but the event is still
    // dispatched. So is a down for a code another source already holds.
    m_heldBy[static_cast<std::size_t>(source)].insert(code);
    dispatchKey({ code, true, repeat });
}

void Surface::keyUp(int code, KeySource source)
{
    // Example: Keyboard and Pads both hold 32. When Pads releases it, heldElsewhere is true and
    // nothing is dispatched; when Keyboard then releases it, the up event goes out. An up for a
    // code no source holds is still dispatched.
    m_heldBy[static_cast<std::size_t>(source)].erase(code);
    // Still held by the other place: not a release for anyone, page listeners included.
    if (heldElsewhere(code, source))
        return;
    dispatchKey({ code, false, false });
}

bool Surface::heldElsewhere(int code, KeySource source) const
{
    for (std::size_t other = 0; other < m_heldBy.size(); ++other)
        if (other != static_cast<std::size_t>(source) && m_heldBy[other].contains(code))
            return true;
    return false;
}

void Surface::dispatchKey(const KeyEvent& event)
{
    // A filter that returns true stops the event before onKeyPassed, the page listeners and the
    // keyboard.
    if (m_firstInLine) {
        // A copy, so the filter may replace or remove itself while it runs.
        const KeyFilter filter = m_firstInLine;
        if (filter(event))
            return;
    }
    if (onKeyPassed)
        onKeyPassed(event);
    passKey(event);
}

void Surface::passKey(const KeyEvent& event)
{
    m_pageListeners.call(event);
    // Only the keyboard sees NumpadEnter folded into Enter; the page listeners, and onKeyPassed
    // before them, receive the original code.
    const int code = event.code == KeyCode::NumpadEnter ? KeyCode::Enter : event.code;
    if (event.down)
        m_keyboard.keyDown(code, event.repeat);
    else
        m_keyboard.keyUp(code);
}

// Timers tagged Surface are not removed by dropOwnedBy(Scene), so they survive scene changes.
TimerId Surface::after(double delayMs, std::function<void()> callback)
{
    return m_timers.add(m_clock.nowMs() + delayMs, TimerQueue::Owner::Surface, std::move(callback));
}

bool Surface::cancel(TimerId id)
{
    return m_timers.cancel(id);
}

TimerId Surface::addSceneTimer(double delayMs, std::function<void()> callback)
{
    assert(m_current && "scene timers belong to a running scene");
    return m_timers.add(m_clock.nowMs() + delayMs, TimerQueue::Owner::Scene, std::move(callback));
}

void Surface::addSceneShutdownHandler(std::function<void()> handler)
{
    assert(m_current && handler);
    m_objects.shutdownHandlers.push_back(std::move(handler));
}

GraphicsLayer& Surface::addSceneGraphics()
{
    assert(m_current && "layers belong to a running scene");
    // emplace_back on a deque leaves earlier elements in place, so references handed out before
    // stay valid until shutdownCurrent resets m_objects.
    return m_objects.layers.emplace_back(Sequenced<MeshLayer> { m_nextObjectSequence++, {} }).object;
}

TextObject& Surface::addSceneText(TextObject text)
{
    assert(m_current && "texts belong to a running scene");
    return m_objects.texts.emplace_back(Sequenced<TextObject> { m_nextObjectSequence++, std::move(text) }).object;
}

ImageObject& Surface::addSceneImage(ImageObject image)
{
    assert(m_current && "images belong to a running scene");
    return m_objects.images.emplace_back(Sequenced<ImageObject> { m_nextObjectSequence++, std::move(image) }).object;
}

namespace {

struct Ordered
{
    int depth;
    std::uint64_t sequence;
    DisplayItem item;
};

// std::sort is not stable, but each object has a unique sequence, so the order is total. Example:
// (depth 1, seq 0), (0, 2), (0, 1) sorts to seq 1, seq 2, seq 0.
void sortByDepth(std::vector<Ordered>& items)
{
    std::sort(items.begin(), items.end(), [](const Ordered& a, const Ordered& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.sequence < b.sequence;
    });
}

} // namespace

// A layer's depth comes from its depth() method; texts and images use their depth field.
std::vector<const MeshLayer*> Surface::layersInDrawOrder() const
{
    std::vector<Ordered> ordered;
    ordered.reserve(m_objects.layers.size());
    for (const auto& entry : m_objects.layers)
        ordered.push_back({ entry.object.depth(), entry.sequence, { .layer = &entry.object } });
    sortByDepth(ordered);
    std::vector<const MeshLayer*> out;
    out.reserve(ordered.size());
    for (const Ordered& entry : ordered)
        out.push_back(entry.item.layer);
    return out;
}

std::vector<const TextObject*> Surface::textsInDrawOrder() const
{
    std::vector<Ordered> ordered;
    ordered.reserve(m_objects.texts.size());
    for (const auto& entry : m_objects.texts)
        ordered.push_back({ entry.object.depth, entry.sequence, { .text = &entry.object } });
    sortByDepth(ordered);
    std::vector<const TextObject*> out;
    out.reserve(ordered.size());
    for (const Ordered& entry : ordered)
        out.push_back(entry.item.text);
    return out;
}

// Each DisplayItem has exactly one of its pointers set. The pointers stay valid only until the
// running scene shuts down.
std::vector<DisplayItem> Surface::displayList() const
{
    std::vector<Ordered> ordered;
    ordered.reserve(m_objects.layers.size() + m_objects.texts.size() + m_objects.images.size());
    for (const auto& entry : m_objects.layers)
        ordered.push_back({ entry.object.depth(), entry.sequence, { .layer = &entry.object } });
    for (const auto& entry : m_objects.texts)
        ordered.push_back({ entry.object.depth, entry.sequence, { .text = &entry.object } });
    for (const auto& entry : m_objects.images)
        ordered.push_back({ entry.object.depth, entry.sequence, { .image = &entry.object } });
    sortByDepth(ordered);
    std::vector<DisplayItem> out;
    out.reserve(ordered.size());
    for (const Ordered& entry : ordered)
        out.push_back(entry.item);
    return out;
}

} // namespace zb
