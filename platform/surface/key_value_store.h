#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

// The per-user store of short texts that outlive the program (best score, display mode). Keys come from outside
// (the command line, a browser origin's storage, hand-edited files), so every store accepts only keys made of
// [A-Za-z0-9._-], not starting with '.', at most kMaxStoreKeyLength long; anything else is refused.
struct StoredText
{
    enum class State {
        Absent, // never written
        Present,
        Unreadable, // there, but it could not be read (permissions, not a file, an I/O error, a refused key)
    };
    State state = State::Absent;
    std::string text; // when Present
};

class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;

    // nullopt for a missing key, a refused key or an unreadable value.
    virtual std::optional<std::string> get(std::string_view key) const = 0;

    // Tells a value never written from one that exists but cannot be read, for callers that must not overwrite what
    // they could not see (a better stored score). Stores with no unreadable state answer from get().
    virtual StoredText read(std::string_view key) const;

    // False when the key is refused or the value could not be stored; the old value is then unchanged.
    virtual bool set(std::string_view key, std::string_view value) = 0;

    // Every stored key, sorted.
    virtual std::vector<std::string> keys() const = 0;
};

inline constexpr std::size_t kMaxStoreKeyLength = 200;

bool isValidStoreKey(std::string_view key);

// A store that forgets everything at exit: for tests and runs with no persistent place.
class MemoryKeyValueStore final : public KeyValueStore
{
public:
    std::optional<std::string> get(std::string_view key) const override;
    bool set(std::string_view key, std::string_view value) override;
    std::vector<std::string> keys() const override;

private:
    std::map<std::string, std::string, std::less<>> m_values;
};

} // namespace zb
