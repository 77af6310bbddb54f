#include "platform/json/json_reader.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace zb {
namespace {

// Depth opening brackets, then as many closing ones: nested(2) is "[[]]".
std::string nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonReader, ReadsWhatTheStoreKeeps)
{
    const auto doc = parseJson(R"( {"rows": [{"name": "A\u00e9-", "score": 1200, "ok": true, "gone": null}]} )");
    ASSERT_TRUE(doc);
    const JsonValue* rows = doc->find("rows");
    ASSERT_TRUE(rows);
    const JsonValue& row = rows->array().at(0);
    EXPECT_EQ(row.find("name")->string(), "A\xC3\xA9-");
    EXPECT_EQ(row.find("score")->number(), 1200);
    EXPECT_TRUE(row.find("ok")->boolean());
    EXPECT_TRUE(row.find("gone")->isNull());
    EXPECT_EQ(row.find("missing"), nullptr);
    EXPECT_EQ(rows->find("rows"), nullptr) << "an array has no members";
}

TEST(JsonReader, RefusesWhatIsNotExactlyOneValue)
{
    // Also refused: leading zeros or a plus sign, bare dots, exponents without digits,
    // out-of-range numbers, inf and nan.
    for (const std::string& text :
        std::initializer_list<std::string> { "", "{", "[1,]", "{\"a\" 1}", "\"open", "1 2", "{} x", "\"\\u12\"",
            "\"\\uZZZZ\"", "tru", "+1", "01", ".5", "1.", "1e", "-", "inf", "nan", "1e400", nested(kJsonMaxDepth + 1) })
        EXPECT_FALSE(parseJson(text)) << text;
    EXPECT_TRUE(parseJson(nested(kJsonMaxDepth))) << "as deep as allowed";
}

} // namespace
} // namespace zb
