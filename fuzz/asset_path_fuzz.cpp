// The page-file lookup: any request a web view can make, percent escapes and "../" included, must be answered by
// an entry of the embedded table and by nothing else.

#include "fuzz/fuzz_check.h"
#include "platform/assets/asset_request.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    ZB_FUZZ_CHECK(zb::percentDecode(request).size() <= request.size());

    const auto table = zb::embeddedAssetTable();
    const std::optional<zb::AssetMatch> match = zb::findAssetForRequest(request, table);
    const bool hasPage = std::any_of(
        table.begin(), table.end(), [](const zb::EmbeddedAsset& asset) { return asset.path == "index.html"; });
    // No answer only when the page itself is missing; an answer is always an entry of the table.
    if (!match) {
        ZB_FUZZ_CHECK(!hasPage);
        return 0;
    }
    ZB_FUZZ_CHECK(std::any_of(
        table.begin(), table.end(), [&](const zb::EmbeddedAsset& asset) { return match->path == asset.path; }));
    ZB_FUZZ_CHECK(!match->contentType.empty());
    if (match->fellBack)
        ZB_FUZZ_CHECK(match->path == "index.html");
    return 0;
}
