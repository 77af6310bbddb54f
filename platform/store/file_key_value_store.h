#pragma once

#include "platform/store/key_value_store.h"

#include <filesystem>

namespace zb {

// One file per key in a directory. A value is written to a temporary file in the same directory, flushed to disk
// and renamed over the old file, so a crash or a full disk at any moment leaves either the old value or the new
// one, never a mix. The directory is made on the first write if missing. When it cannot be made or written, set()
// returns false and the failure is logged once; the game goes on without persistence.
//
// A write that is killed half-way leaves its temporary file behind. Each write locks its own temporary file for as
// long as it exists, so the next write can tell a dead writer's leftover (old, unlocked) from one still in progress
// and removes only those. A replaced value keeps its file's permission bits. A value whose file is a symbolic link
// (a store kept in a dotfiles folder) is written where the link leads, replaced atomically there, and the link stays.
//
// Every write holds an advisory lock on ".lock" in the directory, and update() holds it across its read and write,
// so programs sharing the directory take their turns.
class FileKeyValueStore : public KeyValueStore
{
public:
    explicit FileKeyValueStore(std::filesystem::path directory);

    // $XDG_CONFIG_HOME/zenoblast when that is an absolute path, else $HOME/.config/zenoblast; empty when neither
    // is known.
    static std::filesystem::path defaultDirectory();

    std::optional<std::string> get(std::string_view key) const override;
    StoredText read(std::string_view key) const override;
    bool set(std::string_view key, std::string_view value) override;
    std::vector<std::string> keys() const override;
    UpdateResult update(std::string_view key, const Change& change) override;

    const std::filesystem::path& directory() const { return m_directory; }

protected:
    // Seams for fault-injection tests; the program never overrides them.
    virtual bool writeBytes(int fd, std::string_view bytes);
    virtual bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

private:
    int lockDirectory(); // a descriptor holding the lock, or -1 when the directory cannot have one
    bool writeLocked(std::string_view key, std::string_view value);
    void removeLeftovers() const;
    bool fail(std::string_view what, const std::filesystem::path& path, int error);

    std::filesystem::path m_directory;
    bool m_failureLogged = false;
};

} // namespace zb
