/*
 * Reads, removes and lists the entries of the string-keyed map behind Values; number() widens each
 * numeric type it accepts to double.
 */
#include "platform/surface/values.h"

namespace zb {

std::optional<double> Values::number(std::string_view key) const
{
    if (const auto* value = get<double>(key))
        return *value;
    if (const auto* value = get<float>(key))
        return *value;
    if (const auto* value = get<int>(key))
        return *value;
    // An empty optional<double> yields nullopt here, the same as a missing key.
    if (const auto* value = get<std::optional<double>>(key))
        return *value;
    return std::nullopt;
}

bool Values::erase(std::string_view key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

// Keys come out in the map's sorted order.
std::vector<std::string> Values::keys() const
{
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        out.push_back(entry.first);
    return out;
}

} // namespace zb
