// The JSON writer of the state dump: any sequence of values, keys and texts (store values come from outside) must
// give one document that parses, in valid UTF-8, with every well-formed text back as it went in.

#include "fuzz/fuzz_check.h"
#include "platform/json/json_writer.h"
#include "tests/support/json_value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands out the fuzzer's bytes front to back, each read shrinking size; once they run out, byte
// gives 0, text gives an empty string and number gives 0.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;

    bool empty() const { return size == 0; }
    std::uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::string text()
    {
        // The length byte mod 24 is clipped to what is left: a byte of 30 asks for 6, but with
        // only 4 bytes remaining the text takes those 4.
        const std::size_t n = std::min<std::size_t>(byte() % 24, size);
        std::string out(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return out;
    }
    double number()
    {
        double value = 0;
        // With fewer than 8 bytes left only the first bytes of the double are filled and the rest
        // stay zero; any bit pattern can come out, NaN and infinities included.
        const std::size_t n = std::min(sizeof value, size);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = at(i);
        std::size_t length = 1;
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // An E0 lead needs a second byte from A0, so "\xE0\x80\x80" is refused as an overlong
            // form; an ED lead stops at 9F, which shuts out the surrogates.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // An F0 lead needs a second byte from 90 (no overlong four-byte form), and an F4 lead
            // stops at 8F, which keeps code points at or below U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The bounds test comes first so a sequence cut short at the end is refused before its
        // second byte is read.
        if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if (at(i + k) < 0x80 || at(i + k) > 0xBF)
                return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in { data, size };
    zb::JsonWriter json;
    enum class Frame { Object, Array };
    std::vector<Frame> stack;
    std::vector<std::string> texts; // the texts written as values, to find again
    json.beginArray();
    stack.push_back(Frame::Array);
    // The loop ends when the bytes run out or nesting reaches 64 open containers.
    while (!in.empty() && stack.size() < 64) {
        // 1 closes; 0 and 2 open an object or array; 3 and 4 both write a text, so texts come up
        // twice as often; 5 a double, 6 an int, 7 a bool, 8 null.
        const std::uint8_t op = in.byte() % 9;
        if (op == 1) { // close the innermost container
            // The outer array is never closed here, so the stack keeps at least one frame and
            // stack.back() below always has one to read.
            if (stack.size() > 1) {
                if (stack.back() == Frame::Object)
                    json.endObject();
                else
                    json.endArray();
                stack.pop_back();
            }
            continue;
        }
        // Inside an object every value, containers included, gets a key first, so keys too carry
        // arbitrary bytes: empty, repeated or malformed.
        if (stack.back() == Frame::Object)
            json.key(in.text());
        switch (op) {
        case 0:
            json.beginObject();
            stack.push_back(Frame::Object);
            break;
        case 2:
            json.beginArray();
            stack.push_back(Frame::Array);
            break;
        case 3:
        case 4:
            texts.push_back(in.text());
            json.value(texts.back());
            break;
        case 5:
            json.value(in.number());
            break;
        case 6:
            // The byte 0..255 becomes -128..127.
            json.value(static_cast<int>(in.byte()) - 128);
            break;
        case 7:
            json.value(in.byte() % 2 == 0);
            break;
        default:
            json.null();
        }
    }
    // Closing what is still open, innermost first and the outer array last, makes the output one
    // complete document.
    while (!stack.empty()) {
        if (stack.back() == Frame::Object)
            json.endObject();
        else
            json.endArray();
        stack.pop_back();
    }
    const std::string& out = json.str();
    // This holds even when texts carried malformed bytes, so the writer must not pass such bytes
    // through raw.
    ZB_FUZZ_CHECK(isUtf8(out));
    ZB_FUZZ_CHECK(zb::test::parseJson(out).has_value());
    // A well-formed text goes through unchanged; in a document of it alone it reads back the same.
    for (const std::string& text : texts) {
        zb::JsonWriter single;
        single.value(text);
        const std::optional<zb::test::JsonValue> back = zb::test::parseJson(single.str());
        ZB_FUZZ_CHECK(back.has_value());
        // A text with malformed UTF-8 or a NUL only has to give a parseable document, not read
        // back equal.
        if (isUtf8(text) && text.find('\0') == std::string::npos)
            ZB_FUZZ_CHECK(back->string() == text);
    }
    return 0;
}
