/*
 * Finds an asset by walking the table to its empty-path terminator and returns a fresh copy of its
 * bytes. It decompresses them with Brotli, or copies them as stored under ZB_ASSETS_STORED. Either
 * way the result must match the recorded size.
 */
#include "platform/assets/assets.h"

#include "platform/assets/embedded_assets.h"

#ifndef ZB_ASSETS_STORED
#include <brotli/decode.h>
#endif

namespace zb {

std::optional<std::vector<std::uint8_t>> loadAsset(std::string_view path, std::string* error)
{
    for (const EmbeddedAsset* asset = kEmbeddedAssets; !asset->path.empty(); ++asset) {
        if (asset->path != path)
            continue;
#ifdef ZB_ASSETS_STORED
        // The browser build keeps its assets as they are: the page's download is compressed on the way anyway.
        const std::vector<std::uint8_t> out(asset->compressed.begin(), asset->compressed.end());
        const bool intact = out.size() == asset->size;
#else
        // The output is sized to the recorded size, and `size` comes back as the count of bytes
        // written.
        std::vector<std::uint8_t> out(asset->size);
        std::size_t size = out.size();
        const BrotliDecoderResult result
            = BrotliDecoderDecompress(asset->compressed.size(), asset->compressed.data(), &size, out.data());
        // Any result other than success, or a short output, counts as damaged.
        const bool intact = result == BROTLI_DECODER_RESULT_SUCCESS && size == asset->size;
#endif
        if (!intact) {
            if (error)
                *error = "asset " + std::string(path) + " is damaged";
            return std::nullopt;
        }
        return out;
    }
    if (error)
        *error = "no asset " + std::string(path);
    return std::nullopt;
}

std::vector<std::string> assetPaths()
{
    std::vector<std::string> paths;
    for (const EmbeddedAsset* asset = kEmbeddedAssets; !asset->path.empty(); ++asset)
        paths.emplace_back(asset->path);
    return paths;
}

} // namespace zb
