#include "platform/json/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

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

} // namespace
} // namespace zb
