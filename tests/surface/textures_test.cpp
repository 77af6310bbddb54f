#include "platform/surface/surface.h"
#include "platform/surface/textures.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <map>
#include <stb_image_write.h>
#include <string>
#include <vector>

namespace zb {
namespace {

std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* begin = static_cast<const std::uint8_t*>(data);
            bytes->insert(bytes->end(), begin, begin + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

// An asset reader over a few named files, counting its reads.
struct FakeAssets
{
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
    int reads = 0;

    Textures::AssetReader reader()
    {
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

TEST_P(TexturesLoad, ReadsAtLoadAndDecodesAtFirstUse)
{
    const LoadCase& c = GetParam();
    FakeAssets assets;
    assets.files["red.png"] = encodePng(2, 1, kTwoPixels);
    assets.files["junk.png"] = { 'n', 'o', 't', ' ', 'p', 'n', 'g' };
    Textures textures;
    textures.setAssetReader(assets.reader());

    std::string error;
    EXPECT_EQ(textures.load("pic", c.path, &error), c.loads) << error;
    EXPECT_EQ(textures.exists("pic"), c.loads);
    const Textures::Entry entry = textures.get("pic");
    ASSERT_EQ(entry.pixels != nullptr, c.decodes);
    if (c.decodes) {
        EXPECT_EQ(entry.pixels->width, 2);
        EXPECT_EQ(entry.pixels->height, 1);
        EXPECT_EQ(entry.pixels->rgba, kTwoPixels);
        EXPECT_NE(entry.id, 0u);
    }
    // Asking again neither reads nor decodes again, whatever the first answer was.
    EXPECT_TRUE(textures.load("pic", c.path) || !c.loads);
    EXPECT_EQ(textures.get("pic").pixels, entry.pixels);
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
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(textures.get("pic").pixels, nullptr);
    EXPECT_EQ(textures.get("other").pixels, nullptr);
}

TEST(Textures, AddedPixelsReplaceAndGetANewIdentity)
{
    Textures textures;
    textures.add("pic", ImagePixels { 2, 1, kTwoPixels });
    const std::uint64_t first = textures.get("pic").id;
    textures.add("pic", ImagePixels { 1, 1, { 1, 2, 3, 4 } });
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
    EXPECT_EQ(assets.reads, 1);
    const std::vector<DisplayItem> items = surface.displayList();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_NE(items[0].image, nullptr);
    EXPECT_EQ(items[0].image->textureKey, "pic");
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
    surface.keyDown(KeyCode::NumpadEnter);
    EXPECT_EQ(pageCodes, std::vector<int> { KeyCode::NumpadEnter });
    EXPECT_EQ(keyCodeName(pageCodes[0]), "NumpadEnter");
    EXPECT_TRUE(enter.isDown());
    EXPECT_TRUE(justDown(enter));
    surface.keyUp(KeyCode::NumpadEnter);
    EXPECT_FALSE(enter.isDown());
}

} // namespace
} // namespace zb
