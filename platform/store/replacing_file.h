#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zb {

// Writes the new contents of a file so that a failure at any point (a full disk, a kill) leaves the old file
// whole: a regular file, or one not there yet, is written to a temporary file beside it and renamed over it only
// once every byte is written and flushed. The replaced file keeps its permission bits; a new one gets 0666 less the
// umask, as any file the program creates. A device or pipe (/dev/stdout, /dev/full) is written in place, since
// renaming over it would replace the device itself.
class ReplacingFile
{
public:
    ReplacingFile() = default;
    ~ReplacingFile(); // an uncommitted temporary file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(const std::filesystem::path& target);
    bool write(std::string_view bytes);
    bool commit(); // flushes, closes and puts the new contents in place

    // Why the last call failed: "cannot write PATH: reason".
    const std::string& error() const { return m_error; }

private:
    bool fail(std::string_view what, int cause);
    void abandon();

    std::filesystem::path m_target;
    std::string m_temp; // empty when writing in place
    int m_fd = -1;
    std::string m_error;
};

// The whole contents at once. False with the reason in *error.
bool replaceFileContents(const std::filesystem::path& target, std::string_view bytes, std::string* error);

// The permission bits a newly created file gets: 0666 less the process's umask, read without changing it.
unsigned newFileMode();

} // namespace zb
