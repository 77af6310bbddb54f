#include "game/play/game_state_json.h"

#include "game/play/game_scene.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zb {

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_out += ',';
        m_hasItems.back() = true;
    }
}

void JsonWriter::open(char bracket)
{
    separate();
    m_out += bracket;
    m_hasItems.push_back(false);
}

void JsonWriter::close(char bracket)
{
    assert(!m_hasItems.empty() && !m_afterKey);
    m_hasItems.pop_back();
    m_out += bracket;
}

JsonWriter& JsonWriter::beginObject()
{
    open('{');
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    open('[');
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    assert(!m_afterKey);
    value(name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(double v)
{
    if (!std::isfinite(v))
        return null();
    separate();
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    m_out.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(long long v)
{
    separate();
    m_out += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::value(bool v)
{
    separate();
    m_out += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view v)
{
    separate();
    m_out += '"';
    for (const char ch : v) {
        switch (ch) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(ch));
                m_out += escaped;
            } else {
                m_out += ch;
            }
        }
    }
    m_out += '"';
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    m_out += "null";
    return *this;
}

namespace {

void writePlayer(const Player& p, JsonWriter& json)
{
    json.beginObject()
        .field("x", p.x)
        .field("y", p.y)
        .field("alive", p.alive)
        .field("dualFighter", p.dualFighter)
        .field("captured", p.captured)
        .field("shieldActive", p.shieldActive)
        .field("invulnerable", p.invulnerable)
        .endObject();
}

void writeEnemies(const WaveSystem& waves, JsonWriter& json)
{
    json.beginArray();
    for (const Enemy& e : waves.enemies)
        json.beginObject()
            .field("type", e.typeName())
            .field("state", e.stateName())
            .field("row", e.row)
            .field("col", e.col)
            .field("x", e.x)
            .field("y", e.y)
            .field("z", e.z)
            .field("hp", e.hp)
            .field("alive", e.alive)
            .endObject();
    json.endArray();
}

void writeBullets(const BulletManager& shots, JsonWriter& json)
{
    json.beginArray();
    for (const Bullet& b : shots.bullets)
        json.beginObject()
            .field("x", b.x)
            .field("y", b.y)
            .field("z", b.z)
            .field("vx", b.vx)
            .field("vy", b.vy)
            .field("isPlayer", b.isPlayer)
            .field("alive", b.alive)
            .endObject();
    json.endArray();
}

void writeCapturedShips(const WaveSystem& waves, JsonWriter& json)
{
    json.beginArray();
    for (const auto& ship : waves.capturedShips)
        if (ship)
            json.beginObject()
                .field("state", ship->stateName())
                .field("x", ship->x)
                .field("y", ship->y)
                .field("alive", ship->alive)
                .endObject();
    json.endArray();
}

void writeStats(const GameStats& stats, JsonWriter& json)
{
    json.beginObject().field("shotsFired", stats.shotsFired).field("shotsHit", stats.shotsHit);
    json.key("enemiesKilledByType").beginObject();
    for (const auto& [type, count] : stats.enemiesKilledByType)
        json.field(type, count);
    json.endObject().field("wavesCleared", stats.wavesCleared).endObject();
}

} // namespace

void writeGameState(const GameScene& scene, JsonWriter& json)
{
    const WaveSystem* waves = scene.waveSystem.get();
    json.field("score", scene.score)
        .field("lives", scene.player.lives)
        .field("wave", waves ? waves->waveNumber : 0)
        .field("riskMultiplier", scene.riskMultiplier)
        .field("gameOver", scene.gameOver)
        .field("isChallenge", waves && waves->isChallenge);
    json.key("player");
    writePlayer(scene.player, json);
    json.key("enemies");
    if (waves)
        writeEnemies(*waves, json);
    else
        json.beginArray().endArray();
    json.key("bullets");
    writeBullets(scene.bulletManager, json);
    json.key("capturedShips");
    if (waves)
        writeCapturedShips(*waves, json);
    else
        json.beginArray().endArray();
    json.key("hud").beginObject();
    if (scene.hud)
        for (const auto& [name, text] : scene.hud->texts())
            json.field(name, text->text);
    json.endObject();
    json.key("stats");
    writeStats(scene._stats, json);
}

std::string gameStateJson(const GameScene& scene)
{
    std::string out;
    JsonWriter json(out);
    json.beginObject();
    writeGameState(scene, json);
    json.endObject();
    return out;
}

} // namespace zb
