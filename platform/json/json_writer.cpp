#include "platform/json/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zb {
namespace {

// Length of the well-formed UTF-8 sequence at the start of text (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when it is not one.
std::size_t validUtf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

} // namespace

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

std::string shortestDoubleText(double number)
{
    // The fewest significant digits that read back exactly, in scientific notation. A normal double holds any
    // 15-digit decimal, so for one a shorter text that reads back is the 15-digit one with its zeros dropped, and
    // the search starts there; a subnormal holds fewer digits and is searched from one.
    char buffer[40];
    const bool subnormal = number != 0 && std::fabs(number) < std::numeric_limits<double>::min();
    for (int digits = subnormal ? 1 : 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, number);
        if (std::strtod(buffer, nullptr) == number)
            break;
    }
    const std::string_view text(buffer);
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (const char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::atoi(buffer + e + 1); // the first digit's power of ten
    const int count = static_cast<int>(digits.size());

    std::string scientific = digits.substr(0, 1);
    if (count > 1)
        scientific += "." + digits.substr(1);
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += power;

    std::string fixed;
    if (exponent < 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 < count) {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "."
            + digits.substr(static_cast<std::size_t>(exponent + 1));
    } else if (exponent + 1 < static_cast<int>(sizeof buffer)) {
        // A whole number: to_chars writes its exact digits (as %.0f does) rather than the short ones padded with
        // zeros; the length is the same either way.
        std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(number));
        fixed = buffer;
    } else {
        fixed = std::string(static_cast<std::size_t>(exponent + 1), '0'); // far longer than scientific: not chosen
    }

    return (negative ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
}

JsonWriter& JsonWriter::value(double number)
{
    if (!std::isfinite(number))
        return null();
    beforeValue();
    // Shortest text that reads back as the same double.
#ifdef __cpp_lib_to_chars
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr);
#else
    m_out += shortestDoubleText(number);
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
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Stored values and file names come from outside; a byte that is not UTF-8 would make the whole
            // document unreadable, so it becomes U+FFFD.
            const std::size_t length = validUtf8Length(text.substr(i));
            if (length == 0) {
                m_out += "\\ufffd";
                ++i;
            } else {
                m_out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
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
                m_out += c;
            }
        }
    }
    m_out += '"';
}

} // namespace zb
