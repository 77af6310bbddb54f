#pragma once

#include <span>
#include <string_view>

namespace zb {

// One file of the asset table compiled into the program, Brotli-compressed.
struct EmbeddedAsset
{
    std::string_view path; // relative to assets/, '/'-separated; empty ends the table
    std::span<const unsigned char> compressed;
    std::size_t size; // bytes once decompressed
};

// Generated at build time from every file under assets/.
extern const EmbeddedAsset kEmbeddedAssets[];

} // namespace zb
