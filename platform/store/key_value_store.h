#pragma once

#include <functional>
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
        Unreadable, // there, but it could not be read (permissions, not a file, an I/O error, a refused key, too long)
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

    // Read, decide and write as one step: `change` sees the value as it is and answers the new one, or nullopt to
    // leave it. No other update of this store, in this program or another one sharing it, comes between the read
    // and the write, so two games ending together cannot both compare against the same old best and the lower one
    // win. Stores only this program can reach need no lock and use this plain version.
    enum class UpdateResult { Unchanged, Written, Failed };
    using Change = std::function<std::optional<std::string>(const StoredText& current)>;
    virtual UpdateResult update(std::string_view key, const Change& change);
};

inline constexpr std::size_t kMaxStoreKeyLength = 200;
// The longest value any store reads or writes. Our values are a few bytes; a longer one was not written by us, is
// read as Unreadable (so it is kept, never overwritten by a worse score) and costs no more than this to notice.
inline constexpr std::size_t kMaxStoreValueSize = 64 * 1024;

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
