#pragma once

#include "platform/base/background.h"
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
// A picture starts decoding when it is loaded, in the background where the build has threads, so a large one
// (the title's logo) is decoded while the program starts and the first frames are drawn, not in one of them.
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
        // Holds the pixels for work that may outlive the key (a key loaded again drops its old pixels).
        std::shared_ptr<const ImagePixels> owner;
    };

    void setAssetReader(AssetReader reader) { m_reader = std::move(reader); }

    // Registers the PNG asset at path under key. True when the key is already there or the asset's bytes were
    // read (their decoding then starts); false, with the reason in *error, when there is no reader or no such
    // asset.
    bool load(const std::string& key, std::string_view path, std::string* error = nullptr);
    // Pixels decoded elsewhere, under key, replacing what was there.
    void add(const std::string& key, ImagePixels pixels);

    bool exists(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }
    // The picture under key, waiting for its decoding if it is not done yet; an empty entry for an unknown key or
    // data that does not decode (said once, in a tagged log line).
    Entry get(std::string_view key) const;
    // The picture under key if it is decoded by now, without waiting; otherwise an empty entry.
    Entry peek(std::string_view key) const;

private:
    struct Decoded
    {
        std::optional<ImagePixels> pixels;
        std::string error;
    };
    struct Slot
    {
        std::uint64_t id;
        BackgroundResult<Decoded> decoding; // taken once done
        std::shared_ptr<const ImagePixels> pixels; // null until decoded, or when decoding failed
    };

    // Takes the slot's decoded picture, waiting for it, and says once when it did not decode.
    static void finishDecoding(std::string_view key, Slot& slot);
    static Entry entryOf(const Slot& slot);

    AssetReader m_reader;
    mutable std::map<std::string, Slot, std::less<>> m_entries;
    std::uint64_t m_nextId = 1;
};

} // namespace zb
