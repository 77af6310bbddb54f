#include "web/local_storage_store.h"

#include <algorithm>
#include <cstdlib>
#include <emscripten.h>
#include <memory>
#include <sstream>

namespace {

// Each answers a string on the wasm heap (freed by the caller) or null when storage is refused or the key missing.
// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(char*, zb_local_storage_get, (const char* key), {
    try {
        const value = window.localStorage.getItem(UTF8ToString(key));
        if (value === null)
            return 0;
        const size = lengthBytesUTF8(value) + 1;
        const text = _malloc(size);
        stringToUTF8(value, text, size);
        return text;
    } catch (e) {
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
    if (!isValidStoreKey(key))
        return std::nullopt;
    const std::unique_ptr<char, FreeText> value(zb_local_storage_get(std::string(key).c_str()));
    if (!value)
        return std::nullopt;
    return std::string(value.get());
}

bool LocalStorageKeyValueStore::set(std::string_view key, std::string_view value)
{
    if (!isValidStoreKey(key))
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
