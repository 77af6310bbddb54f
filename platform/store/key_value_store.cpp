#include "platform/store/key_value_store.h"

#include <algorithm>

namespace zb {

bool isValidStoreKey(std::string_view key)
{
    // A key becomes a file name in the file store, so anything that could leave the directory or name a hidden
    // or temporary file (".", "..", "a/b", ".x") is refused in every store alike.
    if (key.empty() || key.size() > kMaxStoreKeyLength || key.front() == '.')
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

StoredText KeyValueStore::read(std::string_view key) const
{
    if (!isValidStoreKey(key))
        return { StoredText::State::Unreadable, {} };
    std::optional<std::string> value = get(key);
    if (!value)
        return {};
    return { StoredText::State::Present, std::move(*value) };
}

KeyValueStore::UpdateResult KeyValueStore::update(std::string_view key, const Change& change)
{
    std::optional<std::string> next = change(read(key));
    if (!next)
        return UpdateResult::Unchanged;
    return set(key, *next) ? UpdateResult::Written : UpdateResult::Failed;
}

std::optional<std::string> MemoryKeyValueStore::get(std::string_view key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool MemoryKeyValueStore::set(std::string_view key, std::string_view value)
{
    if (!isValidStoreKey(key) || value.size() > kMaxStoreValueSize)
        return false;
    m_values.insert_or_assign(std::string(key), std::string(value));
    return true;
}

std::vector<std::string> MemoryKeyValueStore::keys() const
{
    std::vector<std::string> out;
    out.reserve(m_values.size());
    for (const auto& entry : m_values)
        out.push_back(entry.first);
    return out;
}

} // namespace zb
