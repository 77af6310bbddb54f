#include "platform/json/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zb {

void JsonWriter::beforeValue()
{
    if (m_keyPending) {
        m_keyPending = false;
        return;
    }
    assert((m_stack.empty() || m_stack.back() == Frame::Array) && "a value inside an object needs a key");
    if (m_needComma)
        m_out += ',';
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    m_stack.push_back(Frame::Object);
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    assert(!m_stack.empty() && m_stack.back() == Frame::Object && !m_keyPending);
    m_stack.pop_back();
    m_out += '}';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_stack.push_back(Frame::Array);
    m_needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    assert(!m_stack.empty() && m_stack.back() == Frame::Array);
    m_stack.pop_back();
    m_out += ']';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    assert(!m_stack.empty() && m_stack.back() == Frame::Object && !m_keyPending);
    if (m_needComma)
        m_out += ',';
    writeString(name);
    m_out += ':';
    m_keyPending = true;
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    beforeValue();
    writeString(text);
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    if (!std::isfinite(number))
        return null();
    beforeValue();
    char buffer[32];
    // Shortest text that reads back as the same double.
#ifdef __cpp_lib_to_chars
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr);
#else
    // Standard libraries without floating-point to_chars (the browser build's): the fewest significant digits, from
    // 15 up, that read back exactly.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, number);
        if (std::strtod(buffer, nullptr) == number)
            break;
    }
    m_out += buffer;
#endif
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(int number)
{
    beforeValue();
    m_out += std::to_string(number);
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    beforeValue();
    m_out += flag ? "true" : "false";
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::null()
{
    beforeValue();
    m_out += "null";
    m_needComma = true;
    return *this;
}

void JsonWriter::writeString(std::string_view text)
{
    m_out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                m_out += escaped;
            } else {
                m_out += c; // UTF-8 passes through unchanged
            }
        }
    }
    m_out += '"';
}

} // namespace zb
