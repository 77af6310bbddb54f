#include "host/state_dump.h"

#include "game/front/title_scene.h"
#include "game/play/game_scene.h"
#include "platform/json/json_writer.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"

namespace zb {

std::string dumpState(Surface& surface, int frame)
{
    JsonWriter json;
    json.beginObject();
    const Scene* scene = surface.currentScene();
    json.key("scene").value(scene ? std::string_view(scene->key()) : std::string_view());
    json.key("frame").value(frame);
    if (const auto* game = dynamic_cast<const GameScene*>(scene))
        game->writeState(json);
    else if (const auto* title = dynamic_cast<const TitleScene*>(scene))
        title->writeState(json);
    json.key("store").beginObject();
    for (const std::string& key : surface.store().keys()) {
        json.key(key);
        if (const auto value = surface.store().get(key))
            json.value(*value);
        else
            json.null();
    }
    json.endObject();
    json.endObject();
    return json.str() + "\n";
}

} // namespace zb
