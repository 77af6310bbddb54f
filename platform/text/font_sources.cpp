/*
 * Builds FontSource callables: a fixed list of family-to-file pairs, the system's DejaVu
 * directory, an asset loader keyed by a derived path, and a chain that tries several sources in
 * order. None of them caches; FontSet keeps the faces made from what they return.
 */
#include "platform/text/font_sources.h"

#include <fstream>
#include <iterator>

namespace zb {
namespace {

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error part way through gives nullopt rather than a truncated font.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

FontSource fontFileSource(std::vector<std::pair<std::string, std::filesystem::path>> families)
{
    return [families = std::move(families)](std::string_view family) -> std::optional<std::vector<std::uint8_t>> {
        // Names match exactly and case-sensitively; the first pair for a name decides, and a
        // listed file that cannot be read ends the search with nullopt.
        for (const auto& [name, path] : families)
            if (name == family)
                return readFile(path);
        return std::nullopt;
    };
}

FontSource systemFontSource()
{
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
    return fontFileSource({
        { "DejaVu Sans", dejavu / "DejaVuSans.ttf" },
        { "DejaVu Sans Bold", dejavu / "DejaVuSans-Bold.ttf" },
        { "DejaVu Sans Mono", dejavu / "DejaVuSansMono.ttf" },
        { "DejaVu Sans Mono Bold", dejavu / "DejaVuSansMono-Bold.ttf" },
        { "DejaVu Serif", dejavu / "DejaVuSerif.ttf" },
        { "DejaVu Serif Bold", dejavu / "DejaVuSerif-Bold.ttf" },
    });
}

std::string fontAssetPath(std::string_view family)
{
    std::string path = "fonts/";
    for (const char c : family)
        path += c == ' ' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return path + ".ttf";
}

FontSource assetFontSource(AssetLoader loadAsset)
{
    return [loadAsset = std::move(loadAsset)](std::string_view family) { return loadAsset(fontAssetPath(family)); };
}

FontSource firstFontSource(std::vector<FontSource> sources)
{
    return [sources = std::move(sources)](std::string_view family) -> std::optional<std::vector<std::uint8_t>> {
        // Empty functions are skipped and the first answer that is not nullopt wins; an empty list
        // answers nullopt for every family.
        for (const FontSource& source : sources)
            if (source)
                if (std::optional<std::vector<std::uint8_t>> bytes = source(family))
                    return bytes;
        return std::nullopt;
    };
}

} // namespace zb
