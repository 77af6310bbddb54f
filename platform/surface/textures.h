#pragma once

#include "platform/image/image.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

// The surface's pictures by key, for image objects to name. A picture is loaded once for the surface's lifetime:
// scenes come and go, and a scene that loads the same key again (every start runs preload) finds it there.
// Pictures are decoded at first use, so a run that never draws one never pays for decoding it.
class Textures
{
public:
    // Reads an asset's bytes by path; nullopt, with the reason in *error, when there is none.
    using AssetReader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view path, std::string*)>;

    // A picture and the identity under which the renderer caches what it made of it: a key loaded again with other
    // pixels gets a new id.
    struct Entry
    {
        std::uint64_t id = 0;
        const ImagePixels* pixels = nullptr;
    };

    void setAssetReader(AssetReader reader) { m_reader = std::move(reader); }

    // Registers the PNG asset at path under key. True when the key is already there or the asset's bytes were
    // read; false, with the reason in *error, when there is no reader or no such asset. The bytes are decoded at
    // the first get().
    bool load(const std::string& key, std::string_view path, std::string* error = nullptr);
    // Pixels decoded elsewhere, under key, replacing what was there.
    void add(const std::string& key, ImagePixels pixels);

    bool exists(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }
    // The picture under key, decoded now if it was not yet; an empty entry for an unknown key or data that does
    // not decode (said once, in a tagged log line).
    Entry get(std::string_view key) const;

private:
    struct Slot
    {
        std::uint64_t id;
        std::vector<std::uint8_t> encoded; // emptied once decoded
        std::unique_ptr<ImagePixels> pixels; // null until decoded, or when decoding failed
        bool failed = false;
    };

    AssetReader m_reader;
    mutable std::map<std::string, Slot, std::less<>> m_entries;
    std::uint64_t m_nextId = 1;
};

} // namespace zb
