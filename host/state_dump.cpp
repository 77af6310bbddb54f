#include "host/state_dump.h"

#include "game/front/title_scene.h"
#include "game/play/game_scene.h"
#include "platform/json/json_writer.h"
#include "platform/store/key_value_store.h"
#include "platform/surface/surface.h"

#include <cstdio>
#include <cstring>

namespace zb {

std::string dumpState(Surface& surface, int frame, const ReplayDumpInfo& replays)
{
    JsonWriter json;
    json.beginObject();
    const Scene* scene = surface.currentScene();
    json.key("scene").value(scene ? std::string_view(scene->key()) : std::string_view());
    json.key("frame").value(frame);
    // The key codes the game sees held, whichever places (keyboard, pads, touch zones) hold them.
    json.key("keysHeld").beginArray();
    for (const int code : surface.keyboard().heldCodes())
        json.value(code);
    json.endArray();
    if (const auto* game = dynamic_cast<const GameScene*>(scene)) {
        game->writeState(json);
        json.key("replay");
        if (replays.playing) {
            json.beginObject();
            json.key("source").value(replays.playing->source);
            json.key("frame").value(replays.playing->frame);
            json.key("frames").value(replays.playing->frames);
            // As text: JSON numbers are doubles in most readers, and a 64-bit hash would lose its low bits.
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(replays.playing->hash));
            json.key("hash").value(std::string_view(hash));
            json.key("parted");
            if (replays.playing->parted)
                json.value(*replays.playing->parted);
            else
                json.null();
            json.endObject();
        } else {
            json.null();
        }
    } else if (const auto* title = dynamic_cast<const TitleScene*>(scene)) {
        title->writeState(json);
        json.key("bestReplay").value(replays.bestReplayKept);
    }
    json.key("scoresServer");
    if (replays.scoresServer) {
        json.beginObject();
        json.key("answered").value(replays.scoresServer->answered);
        json.key("pending").value(replays.scoresServer->pending);
        json.endObject();
    } else {
        json.null();
    }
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

std::uint64_t gameStateHash(const GameScene& scene)
{
    JsonWriter json;
    json.beginObject();
    scene.writeState(json, false);
    json.endObject();
    // FNV-1a's step over eight bytes at a time (then the tail byte by byte): the byte-wise loop's chain of
    // multiplications was a third of the hash's cost, and the hash runs once a second of every replay checked.
    const std::string& text = json.str();
    std::uint64_t hash = 0xcbf29ce484222325ull;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        hash ^= word;
        hash *= 0x100000001b3ull;
    }
    for (; at < text.size(); ++at) {
        hash ^= static_cast<unsigned char>(text[at]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace zb
