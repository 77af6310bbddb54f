#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zb {

// The shortest text that reads back as the same double, laid out as std::to_chars lays it out: fixed or scientific,
// whichever is shorter, fixed on a tie ("100" and "1e+05", "0.001" and "1e-04"). Built from snprintf and strtod
// alone, for standard libraries without floating-point to_chars (the browser build's), so a number is written the
// same in every build and a state dump, or a hash of one, does not depend on where the game ran.
std::string shortestDoubleText(double number);

// Writes compact JSON into a string, one value at a time, with commas and nesting kept by the writer:
//
//     JsonWriter json;
//     json.beginObject();
//     json.key("score").value(1200);
//     json.key("enemies").beginArray();
//     ...
//     json.endArray();
//     json.endObject();
//     std::string text = json.str();
//
// Non-finite numbers are written as null, since JSON has no spelling for them. Misuse (a value where a key is
// due, unbalanced ends) is a bug and asserts.
class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(double number);
    JsonWriter& value(int number);
    JsonWriter& value(bool flag);
    JsonWriter& null();

    const std::string& str() const { return m_out; }

private:
    enum class Frame { Object, Array };

    void beforeValue();
    void writeString(std::string_view text);

    std::string m_out;
    std::vector<Frame> m_stack;
    bool m_needComma = false;
    bool m_keyPending = false; // a key was written and awaits its value
};

} // namespace zb
