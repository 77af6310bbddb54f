/*
 * Checks that JsonWriter builds JSON text from nested begin and end calls with keys and values,
 * places commas only between siblings, escapes strings, replaces ill-formed UTF-8 and writes
 * non-finite numbers as null. Numbers are written as the shortest text that reads back as the same
 * double. shortestDoubleText must agree with the writer and, where the library has std::to_chars,
 * with it as well, over random bit patterns and game-sized values.
 */
#include "platform/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zb {
namespace {

// The texts std::to_chars gives, which the browser build's writer must give too: the same state dump, byte for byte,
// in every build.
TEST(JsonWriter, NumbersReadTheSameInEveryBuild)
{
    const struct
    {
        double number;
        const char* text;
    } cases[] = {
        { 0.0, "0" },
        { -0.0, "-0" },
        { 1.0, "1" },
        { 100000.0, "1e+05" }, // scientific is shorter
        { 123456.0, "123456" },
        { 1200.0, "1200" }, // a tie of length goes to fixed
        { 0.001, "0.001" },
        { 0.0001, "1e-04" },
        { 0.5, "0.5" },
        { -2.25, "-2.25" },
        { 0.1, "0.1" },
        { 0.30000000000000004, "0.30000000000000004" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { 383.99999999999994, "383.99999999999994" },
        { 1e21, "1e+21" },
        { 1.5e300, "1.5e+300" },
        { 5e-324, "5e-324" },
        { std::numeric_limits<double>::max(), "1.7976931348623157e+308" },
        { 2.2250738585072014e-308, "2.2250738585072014e-308" },
    };
    for (const auto& c : cases) {
        JsonWriter json;
        json.value(c.number);
        EXPECT_EQ(json.str(), c.text);
        // The free function must give the same text as the writer in every case.
        EXPECT_EQ(shortestDoubleText(c.number), c.text);
    }
}

#ifdef __cpp_lib_to_chars
// Where the standard library has to_chars, the portable text is checked against it over doubles of every kind.
TEST(JsonWriter, PortableNumberTextMatchesToChars)
{
    // A fixed-seed 64-bit linear congruential step, so every run checks the same numbers.
    std::uint64_t state = 7;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state;
    };
    std::vector<double> numbers;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Non-finite patterns are skipped, since the writer writes them as null.
        if (std::isfinite(d))
            numbers.push_back(d);
    }
    for (int i = 0; i < 20000; ++i) { // game-sized values: positions, timers, scores
        // 24 random bits over 1024 give values below 16384 in steps of 1/1024.
        numbers.push_back(static_cast<double>(next() >> 40) / 1024.0);
        // 20-bit whole numbers, below 1048576.
        numbers.push_back(static_cast<double>(next() >> 44));
        // 53 bits times 2^-53 lie in [0, 1), scaled here to [0, 768).
        numbers.push_back(static_cast<double>(next() >> 11) * 0x1p-53 * 768);
    }
    // Every power of ten from 1e-20 to 1e25, across the switch between the fixed and scientific
    // forms.
    for (int p = -20; p <= 25; ++p)
        numbers.push_back(std::stod("1e" + std::to_string(p)));
    for (const double d : numbers) {
        // 40 characters hold the longest form, such as the 24 of "-2.2250738585072014e-308".
        char buffer[40];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
        // ASSERT stops at the first mismatch, which the message names by its value.
        ASSERT_EQ(shortestDoubleText(d), std::string(buffer, result.ptr)) << "bits of " << d;
    }
}
#endif

// Each value or nested begin that follows a sibling gets its comma; an empty array stays "[]".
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
