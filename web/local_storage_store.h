#pragma once

#include "platform/store/key_value_store.h"

namespace zb {

// The page's store: the browser's localStorage for the page's origin. Keys are checked as every store checks them;
// a browser that refuses writes (private mode, full quota) has them fail. A read the browser refuses (an exception)
// or a value over kMaxStoreValueSize is Unreadable, not absent, so a better stored score is never overwritten
// because it could not be seen. Tabs of one page run one at a time, so update() needs no lock here.
class LocalStorageKeyValueStore final : public KeyValueStore
{
public:
    std::optional<std::string> get(std::string_view key) const override;
    StoredText read(std::string_view key) const override;
    bool set(std::string_view key, std::string_view value) override;
    std::vector<std::string> keys() const override; // only keys this store would accept
};

} // namespace zb
