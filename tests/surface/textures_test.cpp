/*
 * Covers the texture cache: loading through an injected asset reader, decoding PNG data, caching
 * the outcome per key, replacing pixels with add, and sharing textures across scene runs.
 * encodePng builds pictures in memory so decoding can be checked byte for byte. FakeAssets serves
 * named files and counts reads, so the tests can see when the cache skips a read. A last test
 * checks that the keypad Enter keeps its own code for page listeners yet drives the Enter key.
 */
#include "platform/surface/surface.h"
#include "platform/surface/textures.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace zb {
namespace {

// A PNG of RGBA pixels, deflated with stored blocks only: small, exact, and needing no encoder library.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    // Bit-by-bit reflected CRC-32: the mask 0u - (crc & 1u) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is XORed in only then.
    const auto crc32 = [](const std::uint8_t* data, std::size_t size) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    // Writes v big-endian, as PNG lengths and header fields require.
    const auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    std::vector<std::uint8_t> out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // The CRC covers the four type bytes plus the data but not the length, hence typeAt and
    // data.size() + 4.
    const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(out, static_cast<std::uint32_t>(data.size()));
        const std::size_t typeAt = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        put32(out, crc32(&out[typeAt], data.size() + 4));
    };
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), { 8, 6, 0, 0, 0 }); // 8 bits, RGBA, deflate, no filter method, no interlace
    chunk("IHDR", header);
    std::vector<std::uint8_t> raw; // each row: filter type 0, then its pixels
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        // Row y starts at byte y * width * 4; for a 2-wide picture, row 1 starts at byte 8.
        const auto row = rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
        raw.insert(raw.end(), row, row + width * 4);
    }
    std::vector<std::uint8_t> zlib = { 0x78, 0x01, 1 }; // one final stored block (rows stay under 64 kB here)
    const auto length = static_cast<std::uint16_t>(raw.size());
    // Stored-block header: LEN then its one's complement NLEN, both little-endian, unlike the PNG
    // fields.
    zlib.insert(zlib.end(),
        { static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(~length),
            static_cast<std::uint8_t>((~length) >> 8) });
    zlib.insert(zlib.end(), raw.begin(), raw.end());
    // Adler-32 over the raw row bytes, appended big-endian after the block as zlib requires.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(zlib, (b << 16) | a);
    chunk("IDAT", zlib);
    // IEND carries no data, so its CRC covers only the type.
    chunk("IEND", {});
    return out;
}

// An asset reader over a few named files, counting its reads.
struct FakeAssets
{
    // std::less<> lets find take the string_view path without building a string.
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
    int reads = 0;

    // The reader captures this, so the FakeAssets must outlive any Textures using it.
    Textures::AssetReader reader()
    {
        // For a missing path it writes the error when one is asked for and returns nullopt;
        // otherwise it returns the file's bytes.
        return [this](std::string_view path, std::string* error) -> std::optional<std::vector<std::uint8_t>> {
            ++reads;
            const auto found = files.find(path);
            if (found == files.end()) {
                if (error)
                    *error = "no asset " + std::string(path);
                return std::nullopt;
            }
            return found->second;
        };
    }
};

// Two RGBA pixels at four bytes each, the whole content of a 2 by 1 picture.
const std::vector<std::uint8_t> kTwoPixels = { 255, 0, 0, 255, 0, 0, 255, 128 };

struct LoadCase
{
    const char* name;
    const char* path;
    bool loads; // the asset could be read
    bool decodes; // ...and is a picture
};

class TexturesLoad : public testing::TestWithParam<LoadCase>
{
};

TEST_P(TexturesLoad, ReadsAndDecodesOnce)
{
    const LoadCase& c = GetParam();
    FakeAssets assets;
    assets.files["red.png"] = encodePng(2, 1, kTwoPixels);
    // Readable but not a PNG, so the read succeeds while decoding fails.
    assets.files["junk.png"] = { 'n', 'o', 't', ' ', 'p', 'n', 'g' };
    Textures textures;
    textures.setAssetReader(assets.reader());

    std::string error;
    // load reports whether the asset was read, not whether it decoded; on failure the error is
    // added to the message.
    EXPECT_EQ(textures.load("pic", c.path, &error), c.loads) << error;
    EXPECT_EQ(textures.exists("pic"), c.loads);
    const Textures::Entry entry = textures.get("pic");
    // get gives null pixels for a missing or undecodable asset.
    ASSERT_EQ(entry.pixels != nullptr, c.decodes);
    if (c.decodes) {
        EXPECT_EQ(entry.pixels->width, 2);
        EXPECT_EQ(entry.pixels->height, 1);
        EXPECT_EQ(entry.pixels->rgba, kTwoPixels);
        EXPECT_NE(entry.id, 0u);
    }
    // Once decoded, a look that does not wait finds the same picture.
    EXPECT_EQ(textures.peek("pic").pixels, entry.pixels);
    // Asking again neither reads nor decodes again, whatever the first answer was.
    EXPECT_TRUE(textures.load("pic", c.path) || !c.loads);
    EXPECT_EQ(textures.get("pic").pixels, entry.pixels);
    // A read but undecodable file is still cached, so one read; a missing one is read again on the
    // second load, so two.
    EXPECT_EQ(assets.reads, c.loads ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Textures, TexturesLoad,
    testing::Values(LoadCase { "Picture", "red.png", true, true }, LoadCase { "Missing", "gone.png", false, false },
        LoadCase { "NotAPicture", "junk.png", true, false }),
    test::CaseName {});

TEST(Textures, WithoutAReaderNothingLoads)
{
    Textures textures;
    std::string error;
    EXPECT_FALSE(textures.load("pic", "red.png", &error));
    // Without a reader, load fails and fills in the error.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(textures.get("pic").pixels, nullptr);
    EXPECT_EQ(textures.get("other").pixels, nullptr);
    EXPECT_EQ(textures.peek("other").pixels, nullptr);
}

TEST(Textures, AddedPixelsReplaceAndGetANewIdentity)
{
    Textures textures;
    textures.add("pic", ImagePixels { 2, 1, kTwoPixels });
    const std::uint64_t first = textures.get("pic").id;
    textures.add("pic", ImagePixels { 1, 1, { 1, 2, 3, 4 } });
    // Each add gives a fresh id, even under the same key.
    EXPECT_NE(textures.get("pic").id, first);
    EXPECT_EQ(textures.get("pic").pixels->width, 1);
}

// A scene's loadImage goes through the surface's textures, which outlive the scene.
TEST(Textures, ScenesShareTheSurfacesPicturesAcrossStarts)
{
    struct Loader final : Scene
    {
        Loader()
            : Scene("Loader")
        {
        }
        bool loaded = false;
        // preload runs in both starts, but the second load finds the cached entry.
        void preload() override { loaded = loadImage("pic", "red.png"); }
        void create() override { addImage(10, 20, "pic"); }
    };
    FakeAssets assets;
    assets.files["red.png"] = encodePng(2, 1, kTwoPixels);
    ManualClock clock;
    SeededRandom random(1);
    MemoryKeyValueStore store;
    Surface surface(768, 672, clock, random, store);
    surface.textures().setAssetReader(assets.reader());
    auto& scene = static_cast<Loader&>(surface.addScene(std::make_unique<Loader>()));
    surface.refresh(16);
    surface.startScene("Loader");
    surface.refresh(16);
    EXPECT_TRUE(scene.loaded);
    // Two runs, one read.
    EXPECT_EQ(assets.reads, 1);
    const std::vector<DisplayItem> items = surface.displayList();
    // Only the second run's image remains in the display list.
    ASSERT_EQ(items.size(), 1u);
    ASSERT_NE(items[0].image, nullptr);
    EXPECT_EQ(items[0].image->textureKey, "pic");
    // addImage leaves the tint at its default when none is given.
    EXPECT_EQ(items[0].image->tint, 0xFFFFFFu);
}

TEST(Keys, TheKeypadsEnterIsItsOwnKeyOnlyAtThePageLevel)
{
    ManualClock clock;
    SeededRandom random(1);
    MemoryKeyValueStore store;
    Surface surface(768, 672, clock, random, store);
    std::vector<int> pageCodes;
    surface.addPageKeyListener([&](const KeyEvent& event) { pageCodes.push_back(event.code); });
    Key& enter = surface.keyboard().addKey(KeyCode::Enter);
    // The page listener sees NumpadEnter, while the keyboard maps it onto the Enter key.
    surface.keyDown(KeyCode::NumpadEnter);
    EXPECT_EQ(pageCodes, std::vector<int> { KeyCode::NumpadEnter });
    EXPECT_EQ(keyCodeName(pageCodes[0]), "NumpadEnter");
    EXPECT_TRUE(enter.isDown());
    EXPECT_TRUE(justDown(enter));
    surface.keyUp(KeyCode::NumpadEnter);
    // Releasing NumpadEnter releases Enter too.
    EXPECT_FALSE(enter.isDown());
}

} // namespace
} // namespace zb
