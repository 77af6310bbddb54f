/*
 * load() reads an asset's bytes through the reader and starts a background decode in a new slot.
 * get() takes the decoded result, waiting if needed; peek() takes it only once it is ready. add()
 * stores pixels directly. Every stored slot gets a fresh id, starting at 1, so an empty Entry's id
 * 0 never matches a real picture.
 */
#include "platform/surface/textures.h"

#include <cstdio>

namespace zb {

bool Textures::load(const std::string& key, std::string_view path, std::string* error)
{
    // An existing key returns true without reading again, even when path names a different asset.
    if (exists(key))
        return true;
    if (!m_reader) {
        if (error)
            *error = "no asset reader for " + std::string(path);
        return false;
    }
    std::optional<std::vector<std::uint8_t>> bytes = m_reader(path, error);
    // The reader has already filled *error, so it is passed through unchanged.
    if (!bytes)
        return false;
    // The bytes are moved into the task, so the background decode owns its input.
    auto decoding = BackgroundResult<Decoded>::start([encoded = std::move(*bytes)] {
        Decoded decoded;
        decoded.pixels = decodePng(encoded, &decoded.error);
        return decoded;
    });
    m_entries.insert_or_assign(key, Slot { m_nextId++, std::move(decoding), nullptr });
    return true;
}

void Textures::add(const std::string& key, ImagePixels pixels)
{
    // Unlike load(), this replaces an existing key under a new id. Old pixels stay alive through
    // any Entry::owner still held.
    m_entries.insert_or_assign(key, Slot { m_nextId++, {}, std::make_shared<const ImagePixels>(std::move(pixels)) });
}

void Textures::finishDecoding(std::string_view key, Slot& slot)
{
    Decoded decoded = slot.decoding.take();
    if (decoded.pixels)
        slot.pixels = std::make_shared<const ImagePixels>(std::move(*decoded.pixels));
    else
        std::fprintf(stderr, "[SURFACE] the picture \"%.*s\" cannot be shown: %s\n", static_cast<int>(key.size()),
            key.data(), decoded.error.c_str());
}

Textures::Entry Textures::entryOf(const Slot& slot)
{
    // A slot still decoding or whose decode failed yields an empty Entry (id 0, null pixels).
    return slot.pixels ? Entry { slot.id, slot.pixels.get(), slot.pixels } : Entry {};
}

Textures::Entry Textures::get(std::string_view key) const
{
    // Declared const; the slots are updated through the mutable map when a decode result is taken.
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return {};
    if (found->second.decoding.started())
        finishDecoding(found->first, found->second);
    return entryOf(found->second);
}

Textures::Entry Textures::peek(std::string_view key) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return {};
    if (found->second.decoding.ready())
        finishDecoding(found->first, found->second);
    return entryOf(found->second);
}

} // namespace zb
