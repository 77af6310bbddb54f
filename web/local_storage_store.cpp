#include "web/local_storage_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <emscripten.h>
#include <memory>
#include <sstream>

namespace {

// Each answers a string on the wasm heap (freed by the caller) or null when storage is refused or the key missing.
// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off

// Null for a missing key; also null, with *unreadable set, when the browser refused the read (an exception) or the
// value is longer than maxBytes, which is then never copied.
EM_JS(char*, zb_local_storage_get, (const char* key, int maxBytes, int* unreadable), {
    HEAP32[unreadable >> 2] = 0;
    try {
        const value = window.localStorage.getItem(UTF8ToString(key));
        if (value === null)
            return 0;
        const size = lengthBytesUTF8(value) + 1;
        if (size - 1 > maxBytes) {
            HEAP32[unreadable >> 2] = 1;
            return 0;
        }
        const text = _malloc(size);
        stringToUTF8(value, text, size);
        return text;
    } catch (e) {
        HEAP32[unreadable >> 2] = 1;
        return 0;
    }
});

EM_JS(int, zb_local_storage_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

// Every key, one a line; keys containing a line break are not ours and are left out.
EM_JS(char*, zb_local_storage_keys, (), {
    try {
        const keys = [];
        for (let i = 0; i < window.localStorage.length; ++i) {
            const key = window.localStorage.key(i);
            if (key !== null && key.indexOf('\n') < 0)
                keys.push(key);
        }
        const joined = keys.join('\n');
        const size = lengthBytesUTF8(joined) + 1;
        const text = _malloc(size);
        stringToUTF8(joined, text, size);
        return text;
    } catch (e) {
        return 0;
    }
});
// clang-format on

struct FreeText
{
    void operator()(char* text) const { std::free(text); }
};

} // namespace

namespace zb {

std::optional<std::string> LocalStorageKeyValueStore::get(std::string_view key) const
{
    StoredText stored = read(key);
    if (stored.state != StoredText::State::Present)
        return std::nullopt;
    return std::move(stored.text);
}

StoredText LocalStorageKeyValueStore::read(std::string_view key) const
{
    if (!isValidStoreKey(key))
        return { StoredText::State::Unreadable, {} };
    int unreadable = 0;
    const std::unique_ptr<char, FreeText> value(
        zb_local_storage_get(std::string(key).c_str(), static_cast<int>(kMaxStoreValueSize), &unreadable));
    if (unreadable) {
        std::printf(
            "[STORE] cannot read \"%.*s\" from the browser's storage\n", static_cast<int>(key.size()), key.data());
        return { StoredText::State::Unreadable, {} };
    }
    if (!value)
        return {};
    return { StoredText::State::Present, std::string(value.get()) };
}

bool LocalStorageKeyValueStore::set(std::string_view key, std::string_view value)
{
    if (!isValidStoreKey(key) || value.size() > kMaxStoreValueSize)
        return false;
    return zb_local_storage_set(std::string(key).c_str(), std::string(value).c_str()) != 0;
}

std::vector<std::string> LocalStorageKeyValueStore::keys() const
{
    std::vector<std::string> keys;
    const std::unique_ptr<char, FreeText> joined(zb_local_storage_keys());
    if (!joined)
        return keys;
    std::istringstream lines(joined.get());
    for (std::string key; std::getline(lines, key);)
        if (isValidStoreKey(key))
            keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace zb
