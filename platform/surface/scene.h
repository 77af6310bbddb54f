#pragma once

#include "platform/gfx/graphics_layer.h"
#include "platform/surface/image_object.h"
#include "platform/surface/keyboard.h"
#include "platform/surface/text_object.h"
#include "platform/surface/timer_queue.h"
#include "platform/surface/values.h"

#include <functional>
#include <string>
#include <string_view>

namespace zb {

class Clock;
class KeyValueStore;
class Random;
class Surface;

// The running scene's timers: they fire during the surface's refresh on the surface's clock and are dropped when
// the scene shuts down.
class SceneTime
{
public:
    TimerId delayedCall(double delayMs, std::function<void()> callback);
    bool removeEvent(TimerId id);
    double nowMs() const; // the surface clock

private:
    friend class Surface;
    Surface* m_surface = nullptr;
};

// A screen of the game, started by its key. Scene objects are made once and reused: every start runs init(data),
// preload() and create() again, so init must reset all of the scene's state. Everything a scene makes through the
// operations below (layers, texts, images, timers, key-down listeners, shutdown handlers) belongs to that run and
// is gone after shutdown.
class Scene
{
public:
    explicit Scene(std::string key);
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& key() const { return m_key; }

    virtual void init(const Values& data) { (void)data; }
    virtual void preload() { }
    virtual void create() { }
    virtual void update(double time, double delta) // time: ms since the surface's first refresh; delta: ms
    {
        (void)time;
        (void)delta;
    }
    // Runs when another scene (or this one again) is started, after the onShutdown handlers.
    virtual void shutdown() { }

    // Handlers for this run's shutdown, called in registration order, then forgotten.
    void onShutdown(std::function<void()> handler);

    // The surface this scene was added to. Calling these before addScene is a bug.
    Surface& surface();
    Registry& registry();
    Keyboard& keyboard();
    Clock& clock();
    Random& random();
    KeyValueStore& store();
    SceneTime& time();

    // Makes the PNG asset at path available under key for addImage (surface.textures()); a key already loaded is
    // kept. False, with a tagged log line, when the asset cannot be read: images naming the key then draw nothing.
    bool loadImage(const std::string& key, std::string_view path);

    // Queued; done at the start of the next refresh.
    void startScene(std::string_view key, Values data = {});

    // A new layer owned by this run of the scene: normal blending, depth 0, no offset until the caller sets them.
    GraphicsLayer& addGraphics();
    // A text or picture owned by this run of the scene; change its fields directly.
    TextObject& addText(TextObject text);
    TextObject& addText(float x, float y, std::string text);
    ImageObject& addImage(float x, float y, std::string textureKey);

private:
    friend class Surface;

    std::string m_key;
    Surface* m_surface = nullptr;
    SceneTime m_time;
};

} // namespace zb
