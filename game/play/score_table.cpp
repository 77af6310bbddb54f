#include "game/play/score_table.h"

#include "game/play/scoring.h"
#include "platform/json/json_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zb {
namespace {

bool validName(std::string_view name)
{
    if (name == UNKNOWN_INITIALS)
        return true;
    return name.size() == INITIALS_LENGTH && std::all_of(name.begin(), name.end(), [](char c) {
        return INITIALS_ALPHABET.find(c) != std::string_view::npos;
    });
}

// A whole number from a JSON number, within [low, high].
template <typename T> std::optional<T> wholeNumber(const JsonValue* value, T low, T high)
{
    if (!value || !std::holds_alternative<double>(value->value))
        return std::nullopt;
    const double number = value->number();
    if (!(number >= static_cast<double>(low) && number <= static_cast<double>(high)) || std::floor(number) != number)
        return std::nullopt;
    return static_cast<T>(number);
}

} // namespace

ScoreTable::ScoreTable(std::vector<ScoreRow> rows)
{
    for (ScoreRow& row : rows)
        insert(std::move(row));
}

std::optional<int> ScoreTable::rankOf(long long score) const
{
    if (score <= 0)
        return std::nullopt;
    const auto at
        = std::find_if(m_rows.begin(), m_rows.end(), [score](const ScoreRow& row) { return row.score < score; });
    const int rank = static_cast<int>(at - m_rows.begin());
    if (rank >= SCORE_TABLE_ROWS)
        return std::nullopt;
    return rank;
}

std::optional<int> ScoreTable::insert(ScoreRow row)
{
    const std::optional<int> rank = rankOf(row.score);
    if (!rank)
        return std::nullopt;
    m_rows.insert(m_rows.begin() + *rank, std::move(row));
    if (m_rows.size() > static_cast<std::size_t>(SCORE_TABLE_ROWS))
        m_rows.resize(SCORE_TABLE_ROWS);
    return rank;
}

namespace {

void writeTableRows(const std::vector<ScoreRow>& rows, JsonWriter& json, bool withDates)
{
    json.beginArray();
    for (const ScoreRow& row : rows) {
        json.beginObject();
        json.key("name").value(row.name);
        json.key("score").value(static_cast<double>(row.score));
        json.key("wave").value(row.wave);
        if (withDates)
            json.key("date").value(row.date);
        json.endObject();
    }
    json.endArray();
}

} // namespace

void ScoreTable::writeRows(JsonWriter& json) const
{
    writeTableRows(m_rows, json, false);
}

std::string ScoreTable::toJson() const
{
    JsonWriter json;
    json.beginObject();
    json.key("rows");
    writeTableRows(m_rows, json, true);
    json.endObject();
    return json.str();
}

std::optional<ScoreTable> ScoreTable::parse(std::string_view text)
{
    const std::optional<JsonValue> doc = parseJson(text);
    const JsonValue* rows = doc ? doc->find("rows") : nullptr;
    if (!rows || !std::holds_alternative<JsonValue::Array>(rows->value))
        return std::nullopt;
    std::vector<ScoreRow> read;
    for (const JsonValue& item : rows->array()) {
        const JsonValue* name = item.find("name");
        const JsonValue* date = item.find("date");
        // Scores as the game can make them: whole points, exact in a double.
        const auto score = wholeNumber<long long>(item.find("score"), 1, 1LL << 53);
        const auto wave = wholeNumber<int>(item.find("wave"), 0, 1'000'000'000);
        if (!name || !std::holds_alternative<std::string>(name->value) || !validName(name->string()) || !score || !wave)
            return std::nullopt;
        ScoreRow row { name->string(), *score, *wave, {} };
        if (date && std::holds_alternative<std::string>(date->value) && date->string().size() <= 10)
            row.date = date->string();
        read.push_back(std::move(row));
    }
    // Sorted again (stably, so ties keep their order) rather than trusted: a hand-edited table still ranks right.
    std::stable_sort(read.begin(), read.end(), [](const ScoreRow& a, const ScoreRow& b) { return a.score > b.score; });
    if (read.size() > static_cast<std::size_t>(SCORE_TABLE_ROWS))
        read.resize(SCORE_TABLE_ROWS);
    ScoreTable table;
    table.m_rows = std::move(read);
    return table;
}

namespace {

// The table a stored text stands for: none when there is a text that is not a table, `absent` when there is none.
std::optional<ScoreTable> tableOf(const StoredText& stored, const ScoreTable& absent)
{
    if (stored.state == StoredText::State::Present)
        return ScoreTable::parse(stored.text);
    if (stored.state == StoredText::State::Unreadable)
        return std::nullopt;
    return absent;
}

} // namespace

ScoreTable loadScoreTable(const KeyValueStore& store)
{
    // No table yet: the best score of an earlier version is its first row.
    ScoreTable fromBest;
    const std::optional<std::string> best = store.get(HIGH_SCORE_KEY);
    if (const std::optional<long long> score = best ? parseHighScore(*best) : std::nullopt; score && *score > 0)
        fromBest.insert({ std::string(UNKNOWN_INITIALS), *score, 0, {} });
    return tableOf(store.read(SCORE_TABLE_KEY), fromBest).value_or(ScoreTable {});
}

std::optional<int> storeScoreRow(KeyValueStore& store, const ScoreRow& row, const ScoreTable& loaded)
{
    // A table that is there but is not one is copied aside first (its own locked step: a store's set cannot run
    // inside its update), so the new table never stands where the only copy of the old one was.
    std::string setAside;
    if (const StoredText stored = store.read(SCORE_TABLE_KEY);
        stored.state == StoredText::State::Present && !ScoreTable::parse(stored.text)) {
        // Another game that found the same damaged table may have set it aside a moment ago: the copy is there,
        // and this game's row still belongs in the new table.
        bool copied = false;
        const auto kept
            = store.update(SCORE_TABLE_ASIDE_KEY, [&](const StoredText& aside) -> std::optional<std::string> {
                  copied = aside.state == StoredText::State::Present && aside.text == stored.text;
                  if (aside.state != StoredText::State::Absent)
                      return std::nullopt;
                  return stored.text;
              });
        if (kept != KeyValueStore::UpdateResult::Written && !copied) {
            std::fprintf(stderr, "[GAME] stored score table cannot be read or set aside; left as it is\n");
            return std::nullopt;
        }
        std::fprintf(stderr, "[GAME] stored score table cannot be read; kept as %.*s, a new one begins\n",
            static_cast<int>(SCORE_TABLE_ASIDE_KEY.size()), SCORE_TABLE_ASIDE_KEY.data());
        setAside = stored.text;
    }
    std::optional<int> rank;
    const auto result = store.update(SCORE_TABLE_KEY, [&](const StoredText& stored) -> std::optional<std::string> {
        std::optional<ScoreTable> table = tableOf(stored, loaded);
        if (stored.state == StoredText::State::Absent
            && store.read(HIGH_SCORE_KEY).state == StoredText::State::Unreadable) {
            // The first table would leave out a best it cannot see, which might be higher than every row.
            std::fprintf(stderr, "[GAME] stored high score cannot be read; no score table is begun\n");
            return std::nullopt;
        }
        if (!table && stored.state == StoredText::State::Present && stored.text == setAside)
            table = ScoreTable {};
        if (!table) {
            std::fprintf(stderr, "[GAME] stored score table cannot be read; left as it is\n");
            return std::nullopt;
        }
        rank = table->insert(row);
        if (!rank)
            return std::nullopt;
        return table->toJson();
    });
    if (result == KeyValueStore::UpdateResult::Failed) {
        std::fprintf(stderr, "[GAME] could not store the score table\n");
        return std::nullopt;
    }
    return result == KeyValueStore::UpdateResult::Written ? rank : std::nullopt;
}

} // namespace zb
