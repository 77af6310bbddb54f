#pragma once

#include <string>
#include <string_view>
#include <vector>

// The game's state as JSON, for the headless runner's state dump and for tests that pin a run.

namespace zb {

class GameScene;

// A small streaming JSON writer: objects, arrays, keys and scalar values, with commas placed for the caller.
// Numbers are written in their shortest exact form; NaN and infinities become null.
class JsonWriter
{
public:
    explicit JsonWriter(std::string& out)
        : m_out(out)
    {
    }

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name); // inside an object, before each value
    JsonWriter& value(double v);
    JsonWriter& value(long long v);
    JsonWriter& value(int v) { return value(static_cast<long long>(v)); }
    JsonWriter& value(bool v);
    JsonWriter& value(std::string_view v);
    JsonWriter& value(const char* v) { return value(std::string_view(v)); }
    JsonWriter& null();

    template <typename T> JsonWriter& field(std::string_view name, const T& v) { return key(name).value(v); }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);

    std::string& m_out;
    std::vector<bool> m_hasItems; // one entry per open object or array
    bool m_afterKey = false;
};

// Writes the game's fields into an object the caller has opened: score, lives, wave, riskMultiplier, gameOver,
// isChallenge, player, enemies, bullets, capturedShips, hud (each HUD line's text) and stats.
void writeGameState(const GameScene& scene, JsonWriter& json);

// The same fields as one JSON object.
std::string gameStateJson(const GameScene& scene);

} // namespace zb
