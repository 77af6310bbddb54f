/*
 * Serves a web view's requests from the embedded asset table. A request is percent-decoded, loses
 * one leading "/", and is tried as written, with ".html" and with "/index.html". If none of those
 * is in the table, the page itself answers. Content types come from the file extension alone.
 */
#include "platform/assets/asset_request.h"

#include <array>
#include <cstdio>

namespace zb {

std::span<const EmbeddedAsset> embeddedAssetTable()
{
    std::size_t count = 0;
    // Counts entries up to the empty-path terminator, which stays outside the span: three files
    // and the terminator give a count of 3.
    while (!kEmbeddedAssets[count].path.empty())
        ++count;
    return { kEmbeddedAssets, count };
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool inTable(std::span<const EmbeddedAsset> table, std::string_view path)
{
    for (const EmbeddedAsset& asset : table)
        if (asset.path == path)
            return true;
    return false;
}

constexpr std::string_view kPage = "index.html";

} // namespace

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a%20b" becomes "a b". "%zz", or a "%4" at the end, is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string_view contentTypeFor(std::string_view path)
{
    struct Kind
    {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr std::array<Kind, 12> kKinds { {
        { ".html", "text/html" },
        { ".js", "text/javascript" },
        { ".css", "text/css" },
        { ".json", "application/json" },
        { ".png", "image/png" },
        { ".svg", "image/svg+xml" },
        { ".ttf", "font/ttf" },
        { ".woff2", "font/woff2" },
        { ".mp3", "audio/mpeg" },
        { ".wav", "audio/wav" },
        { ".wasm", "application/wasm" },
        { ".txt", "text/plain" },
    } };
    // The match is by suffix and case-sensitive, so "x.ttf" gives "font/ttf" but "x.PNG" falls
    // through.
    for (const Kind& kind : kKinds)
        if (path.ends_with(kind.extension))
            return kind.type;
    return "application/octet-stream";
}

std::optional<AssetMatch> findAssetForRequest(std::string_view request, std::span<const EmbeddedAsset> table)
{
    std::string path = percentDecode(request);
    if (path.starts_with('/'))
        path.erase(0, 1);
    if (path.empty())
        path = kPage;
    // For "/about" the candidates are "about", "about.html" and "about/index.html", and the first
    // one in the table wins.
    for (const std::string& candidate : { path, path + ".html", path + "/index.html" })
        if (inTable(table, candidate))
            return AssetMatch { candidate, contentTypeFor(candidate), false };
    // Logged before the page answers in the request's place.
    std::fprintf(stderr, "[SHELL] asset %s not found; fallback to index.html\n", path.c_str());
    if (inTable(table, kPage))
        return AssetMatch { std::string(kPage), contentTypeFor(kPage), true };
    return std::nullopt;
}

} // namespace zb
