#pragma once

#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/gfx/mesh_layer.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/display_list.h"
#include "platform/surface/image_object.h"
#include "platform/surface/keyboard.h"
#include "platform/surface/listener_list.h"
#include "platform/surface/scene.h"
#include "platform/surface/text_object.h"
#include "platform/surface/textures.h"
#include "platform/surface/timer_queue.h"
#include "platform/surface/values.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

// The game surface: a fixed logical size, the registered scenes with one running at a time, the shared registry,
// keyboard state, timers and the running scene's display list. The host drives it: refresh() once per display
// refresh, keyDown()/keyUp() between refreshes, and draws what layersInDrawOrder()/displayList() return.
//
// A key event passes through, in order: the first-in-line filter (which may stop it from going further), the
// page-level key listeners, the keyboard's key state, and the running scene's key-down listeners.
class Surface
{
public:
    Surface(int width, int height, Clock& clock, Random& random, KeyValueStore& store);
    ~Surface(); // shuts the running scene down, so its handlers run while everything they use still exists
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return m_width; } // logical px
    int height() const { return m_height; } // logical px

    // Scenes in registration order; the first one starts by itself at the first refresh unless a start was asked
    // for before it. Keys must be unique.
    Scene& addScene(std::unique_ptr<Scene> scene);
    Scene* scene(std::string_view key);

    // Queued and done at the start of the next refresh; a later request replaces an earlier one not yet done.
    // The running scene shuts down first (its shutdown handlers run, then its layers, texts, images, timers and
    // key-down listeners go); the new one runs init(data), preload() and create(). False for an unknown key.
    bool startScene(std::string_view key, Values data = {});

    // One display refresh: pending scene start, due timers, then the running scene's update(time, elapsedMs).
    void refresh(double elapsedMs);
    double time() const { return m_timeMs; } // ms, the sum of all elapsedMs so far

    // A key may be held from several places at once (the keyboard, the pads, a touch zone): it stays held while any
    // of them holds it, so one letting go does not release another's key. Each place's fresh key-down is a press.
    enum class KeySource : std::uint8_t { Keyboard, Pads, Touch };
    static constexpr std::size_t KEY_SOURCES = 3;
    void keyDown(int code, bool repeat = false, KeySource source = KeySource::Keyboard);
    void keyUp(int code, KeySource source = KeySource::Keyboard);

    Scene* currentScene() { return m_current; }
    const Scene* currentScene() const { return m_current; }

    Registry& registry() { return m_registry; }
    Keyboard& keyboard() { return m_keyboard; }
    Clock& clock() { return m_clock; }
    Random& random() { return m_random; }
    KeyValueStore& store() { return m_store; }
    // Pictures by key for image objects; they live as long as the surface.
    Textures& textures() { return m_textures; }
    const Textures& textures() const { return m_textures; }

    // Surface timers on the clock, living as long as the surface.
    TimerId after(double delayMs, std::function<void()> callback);
    bool cancel(TimerId id);

    // Page-level listeners see every key event that the first-in-line filter lets through, in every scene, until
    // removed.
    using PageKeyListener = std::function<void(const KeyEvent&)>;
    ListenerId addPageKeyListener(PageKeyListener listener) { return m_pageListeners.add(std::move(listener)); }
    bool removePageKeyListener(ListenerId id) { return m_pageListeners.remove(id); }

    // The one filter that sees every key event before anything else; returning true stops the event there.
    // Setting another replaces it; an empty function removes it.
    using KeyFilter = std::function<bool(const KeyEvent&)>;
    void setFirstInLineKeyFilter(KeyFilter filter) { m_firstInLine = std::move(filter); }

    // For a recorder: each key event the first-in-line filter let through, as it goes on to the page listeners and
    // the keyboard; and each scene start, before the running scene shuts down (its state is still that of its last
    // frame) and the new one's init.
    std::function<void(const KeyEvent&)> onKeyPassed;
    std::function<void(Scene& scene, const Values& data)> onSceneStarting;
    // A key event as if the first-in-line filter had let it through (a recorded one played back): the page
    // listeners and the keyboard see it, the held-by-place bookkeeping does not.
    void passKey(const KeyEvent& event);

    // The running scene's display list. Layers are ordered by depth, equal depths by creation order; displayList()
    // orders layers, texts and images together the same way.
    std::vector<const MeshLayer*> layersInDrawOrder() const;
    std::vector<const TextObject*> textsInDrawOrder() const;
    std::vector<DisplayItem> displayList() const;

    // Used by Scene; a scene that is not running has nothing to own.
    GraphicsLayer& addSceneGraphics();
    TextObject& addSceneText(TextObject text);
    ImageObject& addSceneImage(ImageObject image);
    TimerId addSceneTimer(double delayMs, std::function<void()> callback);
    void addSceneShutdownHandler(std::function<void()> handler);

private:
    struct PendingStart
    {
        Scene* scene;
        Values data;
    };

    template <typename T> struct Sequenced
    {
        std::uint64_t sequence; // creation order across layers, texts and images
        T object;
    };

    // Everything one run of a scene owns. Deques keep element addresses stable as items are added.
    struct SceneObjects
    {
        std::deque<Sequenced<MeshLayer>> layers;
        std::deque<Sequenced<TextObject>> texts;
        std::deque<Sequenced<ImageObject>> images;
        std::vector<std::function<void()>> shutdownHandlers;
    };

    void runPendingStart();
    void shutdownCurrent();
    void dispatchKey(const KeyEvent& event);
    bool heldElsewhere(int code, KeySource source) const;

    int m_width;
    int m_height;
    Clock& m_clock;
    Random& m_random;
    KeyValueStore& m_store;
    Registry m_registry;
    Textures m_textures;
    Keyboard m_keyboard;
    TimerQueue m_timers;
    ListenerList<const KeyEvent&> m_pageListeners;
    KeyFilter m_firstInLine;
    std::array<std::set<int>, KEY_SOURCES> m_heldBy; // by KeySource: the codes each place holds down

    std::vector<std::unique_ptr<Scene>> m_scenes;
    Scene* m_current = nullptr;
    std::optional<PendingStart> m_pending;
    bool m_started = false; // a scene has been started at least once
    SceneObjects m_objects;
    std::uint64_t m_nextObjectSequence = 0;
    double m_timeMs = 0.0; // ms
};

} // namespace zb
