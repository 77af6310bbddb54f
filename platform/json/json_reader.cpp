/*
 * Parses JSON by recursive descent with one cursor over the text. value() picks object, array,
 * string, literal or number by the first character, and each reader moves m_pos past what it read
 * or returns nullopt, which every caller passes straight up, so one error fails the whole
 * document. document() then allows only whitespace after the top value. A depth counter kept
 * around each object and array stops nesting at kJsonMaxDepth. JsonValue's lookups search the
 * Object map, whose std::less<> comparator lets string_view keys be found without copying them
 * into a std::string.
 */
#include "platform/json/json_reader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace zb {
namespace {

class Parser
{
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    std::optional<JsonValue> document()
    {
        std::optional<JsonValue> v = value();
        skipSpace();
        // Trailing text fails: for "1 2" the cursor stops at the "2", not at the end.
        if (!v || m_pos != m_text.size())
            return std::nullopt;
        return v;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    bool consume(std::string_view word)
    {
        // m_pos never passes the end, so substr only shortens near the end and the comparison
        // simply fails.
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    std::optional<JsonValue> value()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return std::nullopt;
        const char c = m_text[m_pos];
        if (c == '{' || c == '[') {
            // The check comes before the increment, so 64 nested openings are accepted and the
            // 65th is refused.
            if (m_depth == kJsonMaxDepth)
                return std::nullopt;
            ++m_depth;
            std::optional<JsonValue> nested = c == '{' ? object() : array();
            --m_depth;
            return nested;
        }
        if (c == '"') {
            std::optional<std::string> s = string();
            return s ? std::optional<JsonValue>(JsonValue { *s }) : std::nullopt;
        }
        // Literals match by prefix: "trueish" reads true and leaves "ish", which the enclosing
        // reader then rejects.
        if (consume("true"))
            return JsonValue { true };
        if (consume("false"))
            return JsonValue { false };
        if (consume("null"))
            return JsonValue { nullptr };
        // Anything else must be a number; number() refuses text that does not begin with "-" or a
        // digit.
        return number();
    }

    // JSON's number and nothing else (no "inf", "nan", leading "+" or bare "."), then its value.
    std::optional<JsonValue> number()
    {
        const std::size_t start = m_pos;
        const auto digits = [&] {
            const std::size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos > from;
        };
        consume("-");
        // A leading "0" is taken alone, so "01" reads 0 and leaves "1" for the caller to reject.
        if (!consume("0") && !digits())
            return std::nullopt;
        // A dot needs digits after it: "1." fails, as does an exponent with no digits, such as
        // "2e".
        if (consume(".") && !digits())
            return std::nullopt;
        if (consume("e") || consume("E")) {
            if (!consume("+"))
                consume("-");
            if (!digits())
                return std::nullopt;
        }
        const std::string_view text = m_text.substr(start, m_pos - start);
        double value = 0;
#if defined(__cpp_lib_to_chars)
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc())
            return std::nullopt;
#else
        // The browser build's C++ library has no floating-point from_chars; its C library reads numbers in the "C"
        // locale, the only one it has.
        value = std::strtod(std::string(text).c_str(), nullptr);
#endif
        // strtod gives infinity on overflow where from_chars reports an error, so this makes
        // "1e999" fail in both builds.
        if (!std::isfinite(value)) // beyond a double: refused alike in every build
            return std::nullopt;
        return JsonValue { value };
    }

    std::optional<std::string> string()
    {
        // Callers call this only with the cursor on a quote.
        ++m_pos; // opening quote
        std::string out;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return out;
            // Unescaped bytes, including non-ASCII ones, are copied as they are.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return std::nullopt;
            const char e = m_text[m_pos++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                unsigned code = 0;
                if (m_pos + 4 > m_text.size())
                    return std::nullopt;
                const char* digits = m_text.data() + m_pos;
                const auto read = std::from_chars(digits, digits + 4, code, 16);
                if (read.ec != std::errc() || read.ptr != digits + 4)
                    return std::nullopt;
                m_pos += 4;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    // Codes up to 0xFFFF take three bytes; each escape is encoded on its own.
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                out += e; // \" \\ \/
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::optional<JsonValue> array()
    {
        ++m_pos;
        JsonValue::Array items;
        skipSpace();
        if (consume("]"))
            return JsonValue { std::move(items) };
        while (true) {
            std::optional<JsonValue> item = value();
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
            skipSpace();
            if (consume("]"))
                return JsonValue { std::move(items) };
            // A trailing comma, as in "[1,]", fails because value() then sees "]" and refuses it
            // as a number.
            if (!consume(","))
                return std::nullopt;
        }
    }

    std::optional<JsonValue> object()
    {
        ++m_pos;
        JsonValue::Object members;
        skipSpace();
        if (consume("}"))
            return JsonValue { std::move(members) };
        while (true) {
            skipSpace();
            // Keys must be strings; a bare word or number here fails.
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return std::nullopt;
            std::optional<std::string> key = string();
            skipSpace();
            if (!key || !consume(":"))
                return std::nullopt;
            std::optional<JsonValue> item = value();
            if (!item)
                return std::nullopt;
            // On a duplicate key the later value wins: {"a":1,"a":2} keeps a = 2.
            members.insert_or_assign(std::move(*key), std::move(*item));
            skipSpace();
            if (consume("}"))
                return JsonValue { std::move(members) };
            if (!consume(","))
                return std::nullopt;
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_depth = 0; // arrays and objects open around the current position
};

} // namespace

const JsonValue* JsonValue::find(std::string_view key) const
{
    const auto* members = std::get_if<Object>(&value);
    if (!members)
        return nullptr;
    const auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

const JsonValue& JsonValue::operator[](std::string_view key) const
{
    // A value that is not an object throws std::bad_variant_access here, before any key is looked
    // up.
    const Object& members = object();
    const auto it = members.find(key);
    if (it == members.end())
        throw std::out_of_range("no key \"" + std::string(key) + "\" in the JSON object");
    return it->second;
}

std::optional<JsonValue> parseJson(std::string_view text)
{
    return Parser(text).document();
}

} // namespace zb
