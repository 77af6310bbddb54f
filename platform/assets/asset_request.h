#pragma once

#include "platform/assets/embedded_assets.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zb {

// The table the program embeds, without its terminating entry.
std::span<const EmbeddedAsset> embeddedAssetTable();

// %XX escapes decoded to their bytes; an escape that is not two hex digits stays as written.
std::string percentDecode(std::string_view text);

// The content type a file is served with, by its extension: "text/html", "font/ttf", "audio/mpeg" and so on,
// "application/octet-stream" for a kind not known here.
std::string_view contentTypeFor(std::string_view path);

// Which file of the table answers a page request.
struct AssetMatch
{
    std::string path; // the table's path
    std::string_view contentType;
    bool fellBack = false; // nothing matched: the page itself answers
};

// Looks a requested path up as a web view asks for it: percent-decoded, one leading "/" dropped, empty meaning
// "index.html"; then the path itself, the path with ".html", the path with "/index.html", and last "index.html"
// (logged as a fallback). Only the table's own entries can answer, so "../" in a request reaches nothing outside
// it. nullopt when even "index.html" is missing.
std::optional<AssetMatch> findAssetForRequest(std::string_view request, std::span<const EmbeddedAsset> table);

} // namespace zb
