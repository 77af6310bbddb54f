// Page requests answered from the embedded table: decoding, the variants tried, the fallback to the page.

#include "platform/assets/asset_request.h"
#include "platform/assets/assets.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <optional>

namespace zb {
namespace {

// The page's layout: the page, a folder page, the font and the music. Contents do not matter to the lookup.
const EmbeddedAsset kPageTable[] {
    { "index.html", {}, 0 },
    { "docs/index.html", {}, 0 },
    { "fonts/hyperspace.ttf", {}, 0 },
    { "music/intro.mp3", {}, 0 },
    { "manifest.json", {}, 0 },
};

// One request and the entry expected to answer it; fellBack is true when the page answered only
// because nothing matched.
struct RequestCase
{
    const char* name;
    const char* request;
    const char* path; // the entry that answers
    const char* contentType;
    bool fellBack;
};

class AssetRequest : public testing::TestWithParam<RequestCase>
{
};

// Every case must find an entry; only its path, content type and fallback flag are compared.
TEST_P(AssetRequest, FindsTheEntryThatAnswers)
{
    const RequestCase& c = GetParam();
    const std::optional<AssetMatch> match = findAssetForRequest(c.request, kPageTable);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->path, c.path);
    EXPECT_EQ(match->contentType, c.contentType);
    EXPECT_EQ(match->fellBack, c.fellBack);
}

// "" and "/" map to index.html without falling back; "/index" matches once ".html" is appended.
// "/docs" finds its folder page, while "/fonts" has none and falls back. Escapes are decoded
// before the lookup, so "%2F" acts as "/". "/../x", a broken escape and a change of case all miss
// and fall back to the page.
INSTANTIATE_TEST_SUITE_P(Requests, AssetRequest,
    testing::Values(RequestCase { "Root", "/", "index.html", "text/html", false },
        RequestCase { "Empty", "", "index.html", "text/html", false },
        RequestCase { "FolderWithoutPage", "/fonts", "index.html", "text/html", true },
        RequestCase { "Font", "/fonts/hyperspace.ttf", "fonts/hyperspace.ttf", "font/ttf", false },
        RequestCase { "EncodedSlashes", "%2Ffonts%2Fhyperspace.ttf", "fonts/hyperspace.ttf", "font/ttf", false },
        RequestCase { "ParentFolder", "/../x", "index.html", "text/html", true },
        RequestCase { "HtmlAppended", "/index", "index.html", "text/html", false },
        RequestCase { "FolderPage", "/docs", "docs/index.html", "text/html", false },
        RequestCase { "Manifest", "/manifest.json", "manifest.json", "application/json", false },
        RequestCase { "Music", "music/intro.mp3", "music/intro.mp3", "audio/mpeg", false },
        // Only one leading "/" goes.
        RequestCase { "TwoSlashes", "//fonts/hyperspace.ttf", "index.html", "text/html", true },
        RequestCase { "BadEscapeStays", "/fonts%2/hyperspace.ttf", "index.html", "text/html", true },
        RequestCase { "CaseMatters", "/FONTS/hyperspace.ttf", "index.html", "text/html", true }),
    test::CaseName());

// Falling back needs index.html in the table: without it, "/" and "/fonts" give nothing, while an
// exact entry still answers.
TEST(AssetRequest, FailsOnlyWhenThePageItselfIsMissing)
{
    const EmbeddedAsset noPage[] { { "fonts/hyperspace.ttf", {}, 0 } };
    EXPECT_TRUE(findAssetForRequest("/fonts/hyperspace.ttf", noPage));
    EXPECT_FALSE(findAssetForRequest("/", noPage));
    EXPECT_FALSE(findAssetForRequest("/fonts", noPage));
}

// This runs against the program's real embedded table; the loaded font must exceed 1000 bytes, and
// the table must list as many entries as assetPaths.
TEST(AssetRequest, TheProgramsOwnTableServesItsFont)
{
    for (const char* request : { "/fonts/hyperspace.ttf", "%2Ffonts%2Fhyperspace.ttf" }) {
        const std::optional<AssetMatch> match = findAssetForRequest(request, embeddedAssetTable());
        ASSERT_TRUE(match) << request;
        EXPECT_EQ(match->path, "fonts/hyperspace.ttf");
        EXPECT_EQ(match->contentType, "font/ttf");
        const auto bytes = loadAsset(match->path);
        ASSERT_TRUE(bytes);
        EXPECT_GT(bytes->size(), 1000u);
    }
    EXPECT_EQ(embeddedAssetTable().size(), assetPaths().size());
}

// One text and the exact string percentDecode must return for it.
struct DecodeCase
{
    const char* name;
    const char* text;
    const char* decoded;
};

class PercentDecode : public testing::TestWithParam<DecodeCase>
{
};

// Only "%" followed by two hex digits, in either case, is decoded; a short, non-hex or lone escape
// is copied unchanged.
TEST_P(PercentDecode, DecodesOnlyWholeEscapes)
{
    EXPECT_EQ(percentDecode(GetParam().text), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Texts, PercentDecode,
    testing::Values(DecodeCase { "Plain", "fonts/a.ttf", "fonts/a.ttf" }, DecodeCase { "Slash", "%2F", "/" },
        DecodeCase { "LowerHex", "%2f%41", "/A" }, DecodeCase { "Space", "a%20b", "a b" },
        DecodeCase { "ShortAtEnd", "a%2", "a%2" }, DecodeCase { "NotHex", "%zz", "%zz" },
        DecodeCase { "LonePercent", "%", "%" }),
    test::CaseName());

} // namespace
} // namespace zb
