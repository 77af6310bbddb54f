#pragma once

#include "platform/store/file_key_value_store.h"

#include <functional>
#include <string_view>
#include <utility>

namespace zb::test {

// A file store whose first write is held up after the value was read and decided on (a slow disk's fsync): the
// moment another game ending at the same time must not slip into.
class SlowWritingStore final : public FileKeyValueStore
{
public:
    using FileKeyValueStore::FileKeyValueStore;
    std::function<void()> whileWriting; // runs once, in the middle of the next write

protected:
    bool writeBytes(int fd, std::string_view bytes) override
    {
        if (whileWriting)
            std::exchange(whileWriting, nullptr)();
        return FileKeyValueStore::writeBytes(fd, bytes);
    }
};

} // namespace zb::test
