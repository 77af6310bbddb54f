#pragma once

#include "platform/surface/key_value_store.h"

namespace zb {

// The page's store: the browser's localStorage for the page's origin. Keys are checked as every store checks them;
// a browser that refuses storage (private mode, full quota) reads as empty and refuses writes.
class LocalStorageKeyValueStore final : public KeyValueStore
{
public:
    std::optional<std::string> get(std::string_view key) const override;
    bool set(std::string_view key, std::string_view value) override;
    std::vector<std::string> keys() const override; // only keys this store would accept
};

} // namespace zb
