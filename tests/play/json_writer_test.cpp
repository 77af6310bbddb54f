/*
 * Checks JsonWriter, which appends JSON to a string the caller owns through chained calls: commas
 * between siblings at every depth, escaped strings, null for non-finite doubles, and numbers in
 * shortest exact form.
 */
#include "game/play/game_state_json.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zb {
namespace {

TEST(JsonWriter, PlacesCommasAndEscapes)
{
    std::string out;
    JsonWriter json(out);
    json.beginObject()
        .field("a", 1)
        .field("b", 0.1)
        .field("c", true)
        .field("s", "q\"\\\n\x01")
        .key("list")
        .beginArray()
        .value(1.5)
        .beginObject()
        .endObject()
        .beginArray()
        .endArray()
        .null()
        .endArray()
        .field("nan", std::nan(""))
        .field("inf", std::numeric_limits<double>::infinity())
        .endObject();
    EXPECT_EQ(out, R"({"a":1,"b":0.1,"c":true,"s":"q\"\\\n\u0001","list":[1.5,{},[],null],"nan":null,"inf":null})");
}

TEST(JsonWriter, NumbersRoundTrip)
{
    std::string out;
    JsonWriter json(out);
    // Integral doubles drop their fraction, and -2/3 needs 16 digits to round-trip.
    json.beginArray().value(384.0).value(-2.0 / 3).value(1e-300).value(1234567890123LL).endArray();
    EXPECT_EQ(out, "[384,-0.6666666666666666,1e-300,1234567890123]");
}

} // namespace
} // namespace zb
