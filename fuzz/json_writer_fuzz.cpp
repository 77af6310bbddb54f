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
        const std::size_t n = std::min<std::size_t>(byte() % 24, size);
        std::string out(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return out;
    }
    double number()
    {
        double value = 0;
        const std::size_t n = std::min(sizeof value, size);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80   ? 1
            : lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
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
    while (!in.empty() && stack.size() < 64) {
        const std::uint8_t op = in.byte() % 9;
        if (op == 1) { // close the innermost container
            if (stack.size() > 1) {
                if (stack.back() == Frame::Object)
                    json.endObject();
                else
                    json.endArray();
                stack.pop_back();
            }
            continue;
        }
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
            json.value(static_cast<int>(in.byte()) - 128);
            break;
        case 7:
            json.value(in.byte() % 2 == 0);
            break;
        default:
            json.null();
        }
    }
    while (!stack.empty()) {
        if (stack.back() == Frame::Object)
            json.endObject();
        else
            json.endArray();
        stack.pop_back();
    }
    const std::string& out = json.str();
    ZB_FUZZ_CHECK(isUtf8(out));
    ZB_FUZZ_CHECK(zb::test::parseJson(out).has_value());
    // A well-formed text goes through unchanged; in a document of it alone it reads back the same.
    for (const std::string& text : texts) {
        zb::JsonWriter single;
        single.value(text);
        const std::optional<zb::test::JsonValue> back = zb::test::parseJson(single.str());
        ZB_FUZZ_CHECK(back.has_value());
        if (isUtf8(text) && text.find('\0') == std::string::npos)
            ZB_FUZZ_CHECK(back->string() == text);
    }
    return 0;
}
