#include "platform/json/json_writer.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace zb {
namespace {

TEST(JsonWriter, NestsWithCommasInTheRightPlaces)
{
    JsonWriter json;
    json.beginObject();
    json.key("scene").value("GameScene");
    json.key("score").value(1200);
    json.key("x").value(384.5);
    json.key("alive").value(true);
    json.key("touchX").null();
    json.key("enemies").beginArray();
    json.beginObject().key("type").value("grunt").endObject();
    json.beginObject().key("type").value("boss").endObject();
    json.endArray();
    json.key("empty").beginArray().endArray();
    json.endObject();
    EXPECT_EQ(json.str(),
        R"({"scene":"GameScene","score":1200,"x":384.5,"alive":true,"touchX":null,)"
        R"("enemies":[{"type":"grunt"},{"type":"boss"}],"empty":[]})");
}

TEST(JsonWriter, EscapesStringsAndWritesNonFiniteAsNull)
{
    JsonWriter json;
    json.beginArray();
    json.value("a\"b\\c\nd\x01 \u00A9");
    json.value(std::numeric_limits<double>::infinity());
    json.value(std::numeric_limits<double>::quiet_NaN());
    json.value(0.1);
    json.endArray();
    EXPECT_EQ(json.str(), "[\"a\\\"b\\\\c\\nd\\u0001 \u00A9\",null,null,0.1]");
}

struct Utf8Case
{
    const char* name;
    std::string in;
    std::string out; // between the quotes
};

class JsonStringBytes : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(JsonStringBytes, WellFormedUtf8PassesAndEveryOtherByteBecomesAReplacement)
{
    JsonWriter json;
    json.value(GetParam().in);
    EXPECT_EQ(json.str(), "\"" + GetParam().out + "\"");
}

INSTANTIATE_TEST_SUITE_P(JsonWriter, JsonStringBytes,
    testing::Values(Utf8Case { "two_byte", "\xC2\xA9", "\xC2\xA9" },
        Utf8Case { "three_byte", "\xE2\x82\xAC", "\xE2\x82\xAC" },
        Utf8Case { "four_byte", "\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80" },
        Utf8Case { "last_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF" },
        Utf8Case { "lone_continuation", "a\x80z", "a\\ufffdz" }, Utf8Case { "latin1_byte", "caf\xE9", "caf\\ufffd" },
        Utf8Case { "overlong_slash", "\xC0\xAF", "\\ufffd\\ufffd" },
        Utf8Case { "overlong_three_byte", "\xE0\x80\xAF", "\\ufffd\\ufffd\\ufffd" },
        Utf8Case { "surrogate", "\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd" },
        Utf8Case { "above_last_code_point", "\xF4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd" },
        Utf8Case { "cut_short_at_the_end", "ok\xE2\x82", "ok\\ufffd\\ufffd" },
        Utf8Case { "cut_short_before_ascii", "\xE2\x82\"", "\\ufffd\\ufffd\\\"" },
        Utf8Case { "ff_byte", "\xFF", "\\ufffd" }),
    [](const testing::TestParamInfo<Utf8Case>& row) { return std::string(row.param.name); });

} // namespace
} // namespace zb
