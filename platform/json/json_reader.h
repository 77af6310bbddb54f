#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zb {

// A parsed JSON document: what the program keeps in the store (the score table), and in tests what it wrote (state
// dumps).
struct JsonValue
{
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue, std::less<>>;

    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }
    double number() const { return std::get<double>(value); }
    bool boolean() const { return std::get<bool>(value); }
    const std::string& string() const { return std::get<std::string>(value); }
    const Array& array() const { return std::get<Array>(value); }
    const Object& object() const { return std::get<Object>(value); }
    bool has(std::string_view key) const
    {
        const auto* object = std::get_if<Object>(&value);
        return object && object->find(key) != object->end();
    }
    // The member `key` of an object, or null when this is not an object or has no such member.
    const JsonValue* find(std::string_view key) const;
    // Throws std::out_of_range for a missing key, so a test fails with a message instead of crashing; code that
    // reads outside input uses find().
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue& operator[](std::size_t index) const { return array().at(index); }
};

// Arrays and objects nested deeper than this are refused, so a hostile file cannot exhaust the stack.
inline constexpr int kJsonMaxDepth = 64;

// nullopt when the text is not one valid JSON value (or nests deeper than kJsonMaxDepth).
std::optional<JsonValue> parseJson(std::string_view text);

} // namespace zb
