/*
 * Turns the game scene's state into JSON for the state dump. Each free helper writes one value (an
 * object, an array or null) after the caller has written its key. writePowerUps and
 * writeInitialsEntry are members because they read private fields. writeState writes its keys
 * straight into an object the caller opened, so gameStateJson can wrap it, and the keys come out
 * in the order of the calls.
 */
#include "game/play/game_state_json.h"

#include "game/play/game_scene.h"

namespace zb {

namespace {

// Only the fighter's flags and position; lives are written by writeState at the top level.
void writePlayer(const Player& p, JsonWriter& json)
{
    json.beginObject()
        .key("x")
        .value(p.x)
        .key("y")
        .value(p.y)
        .key("alive")
        .value(p.alive)
        .key("dualFighter")
        .value(p.dualFighter)
        .key("captured")
        .value(p.captured)
        .key("shieldActive")
        .value(p.shieldActive)
        .key("invulnerable")
        .value(p.invulnerable)
        .endObject();
}

void writeEnemies(const WaveSystem& waves, JsonWriter& json)
{
    json.beginArray();
    // Every entry in the wave system's list is written, dead ones too, with alive telling them
    // apart, in the list's own order.
    for (const Enemy& e : waves.enemies)
        json.beginObject()
            .key("type")
            .value(e.typeName())
            .key("state")
            .value(e.stateName())
            .key("row")
            .value(e.row)
            .key("col")
            .value(e.col)
            .key("x")
            .value(e.x)
            .key("y")
            .value(e.y)
            .key("z")
            .value(e.z)
            .key("hp")
            .value(e.hp)
            .key("alive")
            .value(e.alive)
            .endObject();
    json.endArray();
}

void writeBullets(const BulletManager& shots, JsonWriter& json)
{
    json.beginArray();
    // As for enemies: every shot from either side, alive or not, in the manager's order.
    for (const Bullet& b : shots.bullets)
        json.beginObject()
            .key("x")
            .value(b.x)
            .key("y")
            .value(b.y)
            .key("z")
            .value(b.z)
            .key("vx")
            .value(b.vx)
            .key("vy")
            .value(b.vy)
            .key("isPlayer")
            .value(b.isPlayer)
            .key("alive")
            .value(b.alive)
            .endObject();
    json.endArray();
}

void writeCapturedShips(const WaveSystem& waves, JsonWriter& json)
{
    json.beginArray();
    // Null entries are skipped, so the array can be shorter than the container.
    for (const auto& ship : waves.capturedShips)
        if (ship)
            json.beginObject()
                .key("state")
                .value(ship->stateName())
                .key("x")
                .value(ship->x)
                .key("y")
                .value(ship->y)
                .key("alive")
                .value(ship->alive)
                .endObject();
    json.endArray();
}

void writeFloatingTexts(const std::vector<FloatingText>& texts, JsonWriter& json)
{
    json.beginArray();
    for (const FloatingText& t : texts)
        json.beginObject()
            .key("text")
            .value(t.text)
            .key("x")
            .value(t.x)
            .key("y")
            .value(t.y)
            .key("timer")
            .value(t.timer)
            .endObject();
    json.endArray();
}

void writeUfo(const std::optional<Ufo>& ufo, JsonWriter& json)
{
    // With no saucer in flight this writes null, so the ufo key is present in every dump.
    if (!ufo) {
        json.null();
        return;
    }
    json.beginObject()
        .key("x")
        .value(ufo->x)
        .key("y")
        .value(ufo->y)
        .key("z")
        .value(ufo->z)
        .key("speed")
        .value(ufo->speed)
        .key("alive")
        .value(ufo->alive)
        .endObject();
}

} // namespace

// The timers are in ms; maxBulletsBonus is the extra shot slot that rapid fire opens.
void GameScene::writePowerUps(JsonWriter& json) const
{
    const GameScene& scene = *this;
    json.beginObject()
        .key("rapidFireTimer")
        .value(scene._rapidFireTimer)
        .key("rapidFireCooldown")
        .value(scene._rapidFireCooldown)
        .key("slowdownTimer")
        .value(scene._slowdownTimer)
        .key("magnetTimer")
        .value(scene._magnetTimer)
        .key("timeFreezeTimer")
        .value(scene._timeFreezeTimer)
        .key("maxBulletsBonus")
        .value(scene.bulletManager.maxBulletsBonus)
        .endObject();
}

namespace {

void writeStats(const GameStats& stats, JsonWriter& json)
{
    json.beginObject().key("shotsFired").value(stats.shotsFired).key("shotsHit").value(stats.shotsHit);
    json.key("enemiesKilledByType").beginObject();
    // A std::map iterates in key order, so the type names come out sorted whatever order the kills
    // came in.
    for (const auto& [type, count] : stats.enemiesKilledByType)
        json.key(type).value(count);
    json.endObject().key("wavesCleared").value(stats.wavesCleared).endObject();
}

} // namespace

void GameScene::writeInitialsEntry(JsonWriter& json) const
{
    // Null whenever no entry was opened; the key itself is always written when shown is set.
    if (!_initials) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("letters").value(_initials->letters());
    json.key("cursor").value(_initials->cursor());
    json.key("rank").value(_initials->rank() + 1); // as shown: 1 is the top row
    json.endObject();
}

void GameScene::writeState(JsonWriter& json, bool shown) const
{
    const GameScene& scene = *this;
    // Null before the wave system is made; the lines below then write wave 0, isChallenge false
    // and empty arrays, so the dump keeps one shape.
    const WaveSystem* waves = scene.waveSystem.get();
    // Scores stay far below 2^53, so a double holds them exactly and prints them without a fraction.
    json.key("score").value(static_cast<double>(scene.score));
    json.key("lives").value(scene.player.lives);
    json.key("wave").value(waves ? waves->waveNumber : 0);
    json.key("riskMultiplier").value(scene.riskMultiplier);
    json.key("gameOver").value(scene.gameOver);
    json.key("demo").value(scene._demoMode);
    json.key("paused").value(scene.isPaused());
    json.key("isChallenge").value(waves && waves->isChallenge);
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
    json.key("ufo");
    writeUfo(scene._ufo, json);
    json.key("ufoTimer").value(scene._ufoTimer);
    json.key("powerUps");
    writePowerUps(json);
    // Without shown, three things are left out: the play time, the HUD texts and the initials
    // entry. Everything else is written either way.
    if (shown) {
        // Follows from the frame times alone, which a replay holds already; hashing it would add nothing.
        json.key("time").value(scene._playedTime);
        json.key("hud").beginObject();
        // With no HUD yet this writes an empty object; otherwise one key per line, named as
        // Hud::texts names them, the statistics lines included.
        if (scene.hud)
            for (const auto& [name, text] : scene.hud->texts())
                json.key(name).value(text->text);
        json.endObject();
        json.key("initialsEntry");
        writeInitialsEntry(json);
    }
    json.key("floatingTexts");
    writeFloatingTexts(scene._floatingTexts, json);
    json.key("stats");
    writeStats(scene._stats, json);
}

std::string gameStateJson(const GameScene& scene)
{
    JsonWriter json;
    // Opens and closes the outer object around writeState with shown left on, so this string
    // carries the HUD and initials fields too.
    json.beginObject();
    scene.writeState(json);
    json.endObject();
    return json.str();
}

} // namespace zb
