#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zb {

// A string-keyed bag of values of any type: a scene's start data ({"demo": true}) and the game registry. Lookups
// are exact on the stored type: get<double> does not find an int.
class Values
{
public:
    Values() = default;
    Values(std::initializer_list<std::pair<const std::string, std::any>> entries)
        : m_entries(entries)
    {
    }

    template <typename T> void set(std::string_view key, T&& value)
    {
        m_entries.insert_or_assign(std::string(key), std::any(std::forward<T>(value)));
    }

    // The stored value if it has exactly type T, else null.
    template <typename T> const T* get(std::string_view key) const
    {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <typename T> T* get(std::string_view key)
    {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    // The stored value of type T, or fallback when absent or of another type.
    template <typename T> T getOr(std::string_view key, T fallback) const
    {
        const T* value = get<T>(key);
        return value ? *value : fallback;
    }

    // A stored T* (the registry keeps shared objects as plain pointers), or null when absent or of another type.
    template <typename T> T* pointer(std::string_view key) const
    {
        T* const* value = get<T*>(key);
        return value ? *value : nullptr;
    }

    // A number stored as double, float, int or std::optional<double>; nullopt when absent, empty or not a number.
    std::optional<double> number(std::string_view key) const;

    // True only for a stored bool true: a missing key or another type counts as false.
    bool isTrue(std::string_view key) const { return getOr<bool>(key, false); }

    bool has(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }
    bool erase(std::string_view key);
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }
    std::vector<std::string> keys() const;

private:
    std::map<std::string, std::any, std::less<>> m_entries;
};

// The surface's shared registry: the one piece of state that outlives scene starts. Which keys exist is the
// game's business; scenes read it every time they need a value, so a later write is seen at the next read.
using Registry = Values;

} // namespace zb
