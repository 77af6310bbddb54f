/*
 * Scene and SceneTime hold no resources of their own: each call is forwarded to the Surface that
 * Surface::addScene linked them to, and that step sets both pointers. Before it, every call stops
 * on an assert. Layers, texts, images, timers and shutdown handlers are stored on the surface for
 * the current run, not in the scene.
 */
#include "platform/surface/scene.h"

#include "platform/surface/surface.h"

#include <cassert>
#include <cstdio>

namespace zb {

// The delay is added to the surface clock's current time, and the timer is tagged as a scene
// timer, so the surface drops it when this run shuts down.
TimerId SceneTime::delayedCall(double delayMs, std::function<void()> callback)
{
    assert(m_surface);
    return m_surface->addSceneTimer(delayMs, std::move(callback));
}

// Surface::cancel accepts any timer id, so this also cancels a surface timer made with
// Surface::after.
bool SceneTime::removeEvent(TimerId id)
{
    assert(m_surface);
    return m_surface->cancel(id);
}

double SceneTime::nowMs() const
{
    assert(m_surface);
    return m_surface->clock().nowMs();
}

Scene::Scene(std::string key)
    : m_key(std::move(key))
{
}

Scene::~Scene() = default;

void Scene::onShutdown(std::function<void()> handler)
{
    surface().addSceneShutdownHandler(std::move(handler));
}

Surface& Scene::surface()
{
    assert(m_surface && "scene used before Surface::addScene");
    return *m_surface;
}

Registry& Scene::registry()
{
    return surface().registry();
}
Keyboard& Scene::keyboard()
{
    return surface().keyboard();
}
Clock& Scene::clock()
{
    return surface().clock();
}
Random& Scene::random()
{
    return surface().random();
}
KeyValueStore& Scene::store()
{
    return surface().store();
}

// The assert stands in for the one inside SceneTime: both pointers are set together in addScene,
// so an unlinked scene is caught here first.
SceneTime& Scene::time()
{
    assert(m_surface);
    return m_time;
}

// True also covers a key that was already loaded and an asset whose bytes were read but whose
// decoding fails later; Textures logs that failure itself when the picture is first fetched.
bool Scene::loadImage(const std::string& key, std::string_view path)
{
    std::string error;
    if (surface().textures().load(key, path, &error))
        return true;
    std::fprintf(stderr, "[SURFACE] cannot load the picture \"%s\": %s\n", key.c_str(), error.c_str());
    return false;
}

void Scene::startScene(std::string_view key, Values data)
{
    surface().startScene(key, std::move(data));
}

GraphicsLayer& Scene::addGraphics()
{
    return surface().addSceneGraphics();
}

TextObject& Scene::addText(TextObject text)
{
    return surface().addSceneText(std::move(text));
}

// Only position and text are set; every other field keeps the TextObject defaults (16 px, white,
// depth 0).
TextObject& Scene::addText(float x, float y, std::string text)
{
    TextObject object;
    object.x = x;
    object.y = y;
    object.text = std::move(text);
    return addText(std::move(object));
}

ImageObject& Scene::addImage(float x, float y, std::string textureKey)
{
    ImageObject image;
    image.x = x;
    image.y = y;
    image.textureKey = std::move(textureKey);
    return surface().addSceneImage(std::move(image));
}

} // namespace zb
