#include "platform/surface/textures.h"

#include <cstdio>

namespace zb {

bool Textures::load(const std::string& key, std::string_view path, std::string* error)
{
    if (exists(key))
        return true;
    if (!m_reader) {
        if (error)
            *error = "no asset reader for " + std::string(path);
        return false;
    }
    std::optional<std::vector<std::uint8_t>> bytes = m_reader(path, error);
    if (!bytes)
        return false;
    m_entries.insert_or_assign(key, Slot { m_nextId++, std::move(*bytes), nullptr });
    return true;
}

void Textures::add(const std::string& key, ImagePixels pixels)
{
    m_entries.insert_or_assign(key, Slot { m_nextId++, {}, std::make_unique<ImagePixels>(std::move(pixels)) });
}

Textures::Entry Textures::get(std::string_view key) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return {};
    Slot& slot = found->second;
    if (!slot.pixels && !slot.failed) {
        std::string error;
        std::optional<ImagePixels> decoded = decodePng(slot.encoded, &error);
        if (decoded) {
            slot.pixels = std::make_unique<ImagePixels>(std::move(*decoded));
        } else {
            slot.failed = true;
            std::fprintf(stderr, "[SURFACE] the picture \"%.*s\" cannot be shown: %s\n", static_cast<int>(key.size()),
                key.data(), error.c_str());
        }
        slot.encoded = {};
    }
    return slot.pixels ? Entry { slot.id, slot.pixels.get() } : Entry {};
}

} // namespace zb
